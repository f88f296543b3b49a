// libFuzzer target: atlas text of any shape is read or refused with a reason, never out of
// bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/skeleton/core/atlas.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto atlas = engine::skeleton::parseAtlas(text, error);
  if (!atlas && error.empty()) std::abort();  // refused without saying why
  if (atlas) {
    // Look every region up again, as the skeleton reader does.
    for (const auto& r : atlas->regions)
      if (!atlas->findRegion(r.name)) std::abort();
  }
  return 0;
}
