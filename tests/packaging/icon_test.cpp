// One icon everywhere: the browser's manifest shows the same picture as the desktop's menu entry
// and the window (all drawn from assets/icons/wombaloo.svg).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

std::string readSource(const std::string& relative) {
  std::ifstream in(std::string(WOMBALOO_SOURCE_DIR) + "/" + relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Icon, TheBrowserShowsTheSamePictureAsTheDesktop) {
  const std::string desktop = readSource("assets/icons/wombaloo.svg");
  ASSERT_FALSE(desktop.empty());
  EXPECT_EQ(readSource("web/icons/icon.svg"), desktop)
      << "web/icons/icon.svg should be a copy of assets/icons/wombaloo.svg";
}

}  // namespace
