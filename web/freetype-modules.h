/* FreeType's modules in the browser build: the game draws its text from two OpenType fonts
   with CFF outlines (font.otf and title.otf), so only the CFF driver, the SFNT tables it sits
   in, their PostScript helpers and the anti-aliased renderer are linked in (the text is always
   drawn blended: no monochrome renderer, no TrueType bytecode). */
FT_USE_MODULE( FT_Driver_ClassRec, cff_driver_class )
FT_USE_MODULE( FT_Module_Class, psaux_module_class )
FT_USE_MODULE( FT_Module_Class, psnames_module_class )
FT_USE_MODULE( FT_Module_Class, pshinter_module_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
/* EOF */
