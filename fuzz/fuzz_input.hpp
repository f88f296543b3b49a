// The skeleton fuzzer's input: an atlas and a skeleton file in one, the atlas text first, then
// one NUL byte, then the skeleton JSON. Without a NUL the whole input is the skeleton, read
// against an empty atlas. The regression test reads its cases the same way.
#pragma once

#include <string>
#include <string_view>

#include "engine/skeleton/core/atlas.hpp"
#include "engine/skeleton/core/skeleton_data.hpp"

namespace fuzzing {

// Parses the input as both parsers would see it; true when the skeleton was read. A parser
// that refuses the input must say why.
inline bool parseBoth(std::string_view input, std::string& error) {
  using namespace engine::skeleton;
  std::string_view atlasText, json = input;
  if (const auto nul = input.find('\0'); nul != std::string_view::npos) {
    atlasText = input.substr(0, nul);
    json = input.substr(nul + 1);
  }
  error.clear();
  auto atlas = parseAtlas(atlasText, error);
  if (!atlas) {
    if (error.empty()) error = "<atlas refused without a reason>";
    return false;
  }
  error.clear();
  auto data = parseSkeletonData(json, *atlas, error);
  if (!data && error.empty()) error = "<skeleton refused without a reason>";
  return data != nullptr;
}

}  // namespace fuzzing
