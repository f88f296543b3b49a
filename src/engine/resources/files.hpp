// Reading and writing whole files safely: only regular files are read, never more than a bound
// (so a FIFO, a device or a symlink to /dev/zero is refused at once instead of blocking or
// filling memory), every write is checked down to the close, and a path asked for from
// outside can be confined below a folder.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine::files {

// The whole file, or nullopt with `error` saying why: missing, not a regular file, larger
// than `maxBytes`, or unreadable.
std::optional<std::string> readRegular(const std::filesystem::path& file, std::size_t maxBytes,
                                       std::string& error);

// Writes `bytes` to `file` (made or emptied), never through a symlink and never into a FIFO
// or socket; false with `error` when any step, the last write or the close included, fails.
bool writeChecked(const std::filesystem::path& file, std::string_view bytes, std::string& error);

// `requested` (relative to `folder`, or absolute) with every symlink that exists resolved,
// when it lies below `folder`; nullopt when it would lead out of it.
std::optional<std::filesystem::path> below(const std::filesystem::path& folder,
                                           const std::filesystem::path& requested);

}  // namespace engine::files
