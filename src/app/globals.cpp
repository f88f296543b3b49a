/*
 * Holds the state shared across the game and can put it back for a new run. Start values stand
 * both in the definitions and in resetGlobals(), so change the two together.
 */
#include "app/globals.hpp"

namespace game {

float ANCHO = 960, ALTO = 720;
float ANCHOt = 960, ALTOt = 720;
float LEFT = 0, RIGHT = 960, TOP = 0, BOTTOM = 720;
bool MainMenu = true;
int nEscena = 4;
int nivel = 1;
int nPuzzles = 0;
std::string mfont = "font.otf";
std::string SoundButton = "mp3/button.mp3", SoundBack = "mp3/button.mp3";
bool downPress = false;

void resetGlobals() {
  ANCHO = 960, ALTO = 720;
  ANCHOt = 960, ALTOt = 720;
  LEFT = 0, RIGHT = 960, TOP = 0, BOTTOM = 720;
  MainMenu = true;
  nEscena = 4;
  nivel = 1;
  nPuzzles = 0;
  mfont = "font.otf";
  downPress = false;
}

}  // namespace game
