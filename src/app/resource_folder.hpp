// Finding the resource folder from where the game's binary is: beside it in a build tree, or
// where an install puts it, so that an installed game starts from any working folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace game {

// The places to look, in order, for a binary in `binaryFolder`: `resources` beside it (the build
// tree), then `../share/games/wombaloo/resources` (Debian's place for a game's data, the binary
// being in <prefix>/games) and `../share/wombaloo/resources` (an install into <prefix>/bin).
std::vector<std::filesystem::path> resourceFolderCandidates(
    const std::filesystem::path& binaryFolder);

// The first candidate that is a folder.
std::optional<std::filesystem::path> findResourceFolder(
    const std::vector<std::filesystem::path>& candidates);

// "no resource folder found; tried A, B and C (--resources DIR names one)".
std::string describeMissingResourceFolder(const std::vector<std::filesystem::path>& candidates);

}  // namespace game
