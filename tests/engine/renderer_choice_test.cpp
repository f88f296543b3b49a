/*
 * Checks how the renderer is chosen from the user's preference and the name the GL driver reports,
 * and how the preference is parsed from text.
 */
#include "engine/render/renderer_choice.hpp"

#include <gtest/gtest.h>

namespace engine {
namespace {

struct ChoiceCase {
  RendererPreference preference;
  // Empty where no GL is available at all.
  std::optional<std::string> glRenderer;
  bool software;
};

TEST(RendererChoice, SoftwareWhereTheOnlyGlRunsOnTheCpu) {
  // Auto goes by the reported name, which may hold the telling word anywhere, as in the ANGLE row.
  // An explicit preference wins over it: Gpu stays off the software path even without a GL name,
  // and Software is kept on a real graphics card.
  const std::vector<ChoiceCase> cases = {
      {RendererPreference::Auto, "llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {RendererPreference::Auto, "softpipe", true},
      {RendererPreference::Auto, "Google SwiftShader", true},
      {RendererPreference::Auto, "ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device), ...)", true},
      {RendererPreference::Auto, "Software Rasterizer", true},
      {RendererPreference::Auto, std::nullopt, true},
      {RendererPreference::Auto, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {RendererPreference::Auto, "Mali-G52", false},
      {RendererPreference::Auto, "NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
      {RendererPreference::Software, "NVIDIA GeForce GTX 1060/PCIe/SSE2", true},
      {RendererPreference::Gpu, "llvmpipe (LLVM 15.0.6, 256 bits)", false},
      {RendererPreference::Gpu, std::nullopt, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(useSoftwareRenderer(c.preference, c.glRenderer), c.software)
        << (c.glRenderer ? *c.glRenderer : "no GL");
}

TEST(RendererChoice, OnlyTheThreeNamesAreAccepted) {
  EXPECT_EQ(parseRendererPreference("auto"), RendererPreference::Auto);
  EXPECT_EQ(parseRendererPreference("software"), RendererPreference::Software);
  EXPECT_EQ(parseRendererPreference("gpu"), RendererPreference::Gpu);
  // The match is exact: other case, a shortened name and empty text give nullopt, not a default.
  for (const char* bad : {"", "GPU", "opengl", "soft"})
    EXPECT_EQ(parseRendererPreference(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace engine
