// libFuzzer target: a skeleton file (with the atlas it refers to, see fuzz_input.hpp) of any
// shape is read or refused with a reason, never out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  fuzzing::parseBoth(std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (error.rfind("<", 0) == 0) std::abort();  // refused without saying why
  return 0;
}
