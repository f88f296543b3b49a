/*
 * Finds the binary's folder from sources tried in turn, stopping at the first that answers.
 */
#include "engine/platform/executable.hpp"

#include <SDL.h>

namespace engine {

std::filesystem::path executableFolder(const char* argv0) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path exe = fs::canonical("/proc/self/exe", ec);
  if (!ec) return exe.parent_path();
  if (char* base = SDL_GetBasePath()) {
    const fs::path folder(base);
    // The path above holds its own copy, so SDL's string can go.
    SDL_free(base);
    return folder.lexically_normal();
  }
  const fs::path given = argv0 ? fs::path(argv0) : fs::path();
  const fs::path absolute = fs::absolute(given, ec);
  return (ec ? given : absolute).parent_path();
}

}  // namespace engine
