// The globals through which the scenes talk to each other: the screen metrics, the chosen
// themed scene, the mini-games' level, the main-menu flag, the font and the click sounds.
// They live for the whole run; every launch starts from the same values.
#pragma once

#include <string>

namespace game {

// Content area and visible screen, in content units.
extern float ANCHO, ALTO;               // content width and height: 960 x 720
extern float ANCHOt, ALTOt;             // the visible screen
extern float LEFT, RIGHT, TOP, BOTTOM;  // the visible edges (LEFT and TOP 0 or negative)

extern bool MainMenu;      // true on the main menu and the opening screens
extern int nEscena;        // the chosen themed scene, 1 to nJuegos
extern const int nJuegos;  // the number of themed scenes: the length of their table
extern int nivel;          // the mini-games' level
extern int nPuzzles;       // pictures of the tile puzzle's scene (0 until it is first entered)
extern std::string mfont;  // the font file
extern std::string SoundButton, SoundBack;  // the click sounds
extern bool downPress;                      // a back-key press has been seen

// Puts every global back to its start value (a new run).
void resetGlobals();

}  // namespace game
