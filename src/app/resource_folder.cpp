/*
 * Looks for the resource folder around the program's own: one function lists the places in order
 * of preference, the next takes the first that is a folder, and the last words the error from the
 * same list.
 */
#include "app/resource_folder.hpp"

namespace game {

namespace fs = std::filesystem;

std::vector<fs::path> resourceFolderCandidates(const fs::path& binaryFolder) {
  const fs::path prefix = binaryFolder / "..";
  // Normalising works on the text alone: from /usr/bin the second candidate is
  // /usr/share/games/wombaloo/resources.
  return {(binaryFolder / "resources").lexically_normal(),
          (prefix / "share/games/wombaloo/resources").lexically_normal(),
          (prefix / "share/wombaloo/resources").lexically_normal()};
}

std::optional<fs::path> findResourceFolder(const std::vector<fs::path>& candidates) {
  for (const auto& c : candidates) {
    // With an error code, a path that cannot be examined is passed over instead of throwing.
    std::error_code ec;
    if (fs::is_directory(c, ec)) return c;
  }
  return std::nullopt;
}

std::string describeMissingResourceFolder(const std::vector<fs::path>& candidates) {
  std::string text = "no resource folder found; tried ";
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    // Three candidates read as "a, b and c".
    if (i > 0) text += i + 1 == candidates.size() ? " and " : ", ";
    text += candidates[i].string();
  }
  return text + " (--resources DIR names one)";
}

}  // namespace game
