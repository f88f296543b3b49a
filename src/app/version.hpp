// The game's version: the one place it is written. The build reads it from here for the packages
// and the software-centre listing; `wombaloo --version` prints it.
#pragma once

namespace game {

inline constexpr const char* kVersion = "0.1.0";

}  // namespace game
