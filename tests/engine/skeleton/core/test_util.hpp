// Helpers shared by the skeleton core tests: reading fixture files and parsing a fixture figure.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/skeleton/core/atlas.hpp"
#include "engine/skeleton/core/skeleton_data.hpp"

namespace engine::skeleton::test {

inline std::string readFixture(const std::string& name) {
  std::ifstream in(std::string(WOMBALOO_FIXTURES) + "/figures/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The figure of a fixture atlas and skeleton file; null (with the parser's error reported to
// the test) when either is rejected.
inline std::shared_ptr<const SkeletonData> load(const char* atlasFile, const char* jsonFile) {
  std::string error;
  auto atlas = parseAtlas(readFixture(atlasFile), error);
  EXPECT_TRUE(atlas) << error;
  if (!atlas) return nullptr;
  auto data = parseSkeletonData(readFixture(jsonFile), *atlas, error);
  EXPECT_TRUE(data) << error;
  return data;
}

}  // namespace engine::skeleton::test
