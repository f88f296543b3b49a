// Where the running program's binary really is, so that the game can find the files installed
// beside it, whatever the working folder and through any symbolic link to the binary.
#pragma once

#include <filesystem>

namespace engine {

// The folder holding this process's binary: from /proc/self/exe, else from SDL's base path,
// else from argv[0] (made absolute against the working folder).
std::filesystem::path executableFolder(const char* argv0);

}  // namespace engine
