/* FreeType's options in the browser build: its usual ones, less what the game's two fonts
   (static OpenType fonts with CFF outlines, a cmap table and no bitmaps, colours or variations)
   never use. Every byte of the WebAssembly comes before the first frame. */
#include <freetype/config/ftoption.h>

#undef FT_CONFIG_OPTION_USE_LZW               /* compressed PCF fonts */
#undef FT_CONFIG_OPTION_USE_ZLIB              /* WOFF and gzip-compressed fonts */
#undef FT_CONFIG_OPTION_ADOBE_GLYPH_LIST      /* Unicode from glyph names: the fonts have a cmap */
#undef FT_CONFIG_OPTION_MAC_FONTS             /* Mac resource forks */
#undef FT_CONFIG_OPTION_GUESSING_EMBEDDED_RFORK
#undef FT_CONFIG_OPTION_SVG                   /* OT-SVG colour glyphs */
#undef TT_CONFIG_OPTION_EMBEDDED_BITMAPS      /* bitmap strikes */
#undef TT_CONFIG_OPTION_COLOR_LAYERS          /* COLR and CPAL */
#undef TT_CONFIG_OPTION_BYTECODE_INTERPRETER  /* TrueType hinting */
#undef TT_CONFIG_OPTION_GX_VAR_SUPPORT        /* variable fonts */
#undef TT_CONFIG_OPTION_BDF                   /* BDF properties */
