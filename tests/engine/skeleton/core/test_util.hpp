// Helpers shared by the skeleton core tests: reading fixture files.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace engine::skeleton::test {

inline std::string readFixture(const std::string& name) {
  std::ifstream in(std::string(WOMBALOO_FIXTURES) + "/figures/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace engine::skeleton::test
