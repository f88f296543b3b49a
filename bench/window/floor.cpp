// The floor a frame of the game is measured against: one opaque 1280x720 picture shown 60
// times a second in a window through SDL's software renderer, painting straight into the
// window's surface, as the game does where the only GL runs on the CPU. Runs until killed.
//
//   wombaloo_floor [WxH]
#include <SDL.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  int width = 1280, height = 720;
  if (argc > 1 && std::sscanf(argv[1], "%dx%d", &width, &height) != 2) {
    std::fprintf(stderr, "usage: wombaloo_floor [WxH]\n");
    return 2;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "wombaloo_floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Window* window =
      SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
  if (!renderer) {
    std::fprintf(stderr, "wombaloo_floor: %s\n", SDL_GetError());
    return 1;
  }
  // A picture with some detail in it, fully opaque, drawn without blending.
  std::vector<Uint32> pixels(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels[static_cast<std::size_t>(y) * width + x] =
          0xff000000u | (static_cast<Uint32>(x * 255 / width) << 16) |
          (static_cast<Uint32>(y * 255 / height) << 8) | static_cast<Uint32>((x ^ y) & 0xff);
  SDL_Texture* picture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_STATIC, width, height);
  SDL_UpdateTexture(picture, nullptr, pixels.data(), width * 4);
  SDL_SetTextureBlendMode(picture, SDL_BLENDMODE_NONE);
  const double frameMs = 1000.0 / 60;
  Uint64 last = 0;
  for (bool running = true; running;) {
    for (SDL_Event e; SDL_PollEvent(&e);)
      if (e.type == SDL_QUIT) running = false;
    SDL_RenderCopy(renderer, picture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    const Uint64 now = SDL_GetTicks64();
    if (last != 0 && now - last + 1 < frameMs)
      SDL_Delay(static_cast<Uint32>(frameMs - (now - last)));
    last = SDL_GetTicks64();
  }
  SDL_Quit();
  return 0;
}
