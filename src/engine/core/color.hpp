// Colours as four fractions (red, green, blue, opacity), each from 0 to 1.
#pragma once

namespace engine {

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  static Color rgb255(int red, int green, int blue, float alpha = 1) {
    return {red / 255.0f, green / 255.0f, blue / 255.0f, alpha};
  }
};

}  // namespace engine
