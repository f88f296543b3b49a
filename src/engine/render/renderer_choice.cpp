#include "engine/render/renderer_choice.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cctype>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#if defined(__unix__) && !defined(__EMSCRIPTEN__)
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace engine {

std::optional<RendererPreference> parseRendererPreference(const std::string& name) {
  if (name == "auto") return RendererPreference::Auto;
  if (name == "software") return RendererPreference::Software;
  if (name == "gpu") return RendererPreference::Gpu;
  return std::nullopt;
}

bool isSoftwareRasteriser(const std::string& glRenderer) {
  std::string lower = glRenderer;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Mesa's CPU drivers and Google's CPU implementation of GL ES and Vulkan; "software
  // rasterizer" is how Mesa's older swrast and Apple's fallback name themselves.
  constexpr std::array kCpuRasterisers = {"llvmpipe", "softpipe", "swiftshader",
                                          "software rasterizer", "swrast"};
  return std::any_of(kCpuRasterisers.begin(), kCpuRasterisers.end(),
                     [&](const char* name) { return lower.find(name) != std::string::npos; });
}

bool useSoftwareRenderer(RendererPreference preference,
                         const std::optional<std::string>& glRenderer) {
  switch (preference) {
    case RendererPreference::Software:
      return true;
    case RendererPreference::Gpu:
      return false;
    case RendererPreference::Auto:
      break;
  }
  return !glRenderer || isSoftwareRasteriser(*glRenderer);
}

namespace {

#ifdef __EMSCRIPTEN__
// The page's WebGL renderer, asked of a canvas of its own: no window, context or canvas resizing
// of SDL's for one question at the game's start. 0 without WebGL. (Not formatted: clang-format
// would split JavaScript's `===`.)
// clang-format off
EM_JS(int, wombaloo_gl_renderer, (char* out, int size), {
  const canvas = document.createElement("canvas");
  const gl = canvas.getContext("webgl");
  if (!gl) return 0;
  stringToUTF8(String(gl.getParameter(gl.RENDERER)), out, size);
  const lose = gl.getExtension("WEBGL_lose_context");
  if (lose) lose.loseContext();
  return 1;
});
// clang-format on
#endif

std::optional<std::string> probeInThisProcess() {
#ifdef __EMSCRIPTEN__
  char name[256] = {};
  if (!wombaloo_gl_renderer(name, sizeof name)) return std::nullopt;
  return std::string(name);
#else
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return std::nullopt;
  SDL_Window* window = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  std::optional<std::string> name;
  if (window) {
    if (SDL_GLContext context = SDL_GL_CreateContext(window)) {
      using GetString = const unsigned char* (*)(unsigned int);
      constexpr unsigned int kGlRenderer = 0x1F01;  // GL_RENDERER, without GL's headers
      if (auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString")))
        if (const unsigned char* text = getString(kGlRenderer))
          name = reinterpret_cast<const char*>(text);
      SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(window);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return name;
#endif
}

}  // namespace

std::optional<std::string> probeGlRenderer() {
#if defined(__unix__) && !defined(__EMSCRIPTEN__)
  // Asked in a child process: a GL that runs on the CPU maps tens of MiB as it starts, which the
  // game's own peak memory should not carry for one question. The child answers on a pipe.
  int fds[2];
  if (pipe(fds) != 0) return probeInThisProcess();
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return probeInThisProcess();
  }
  if (child == 0) {
    close(fds[0]);
    const auto name = probeInThisProcess();
    if (name) {
      const ssize_t written = write(fds[1], name->data(), name->size());
      (void)written;
    }
    _exit(name ? 0 : 1);
  }
  close(fds[1]);
  std::string answer;
  bool complete = false;
  // A display that hangs must not hang the start: two seconds, then no GL.
  const Uint64 deadline = SDL_GetTicks64() + 2000;
  while (SDL_GetTicks64() < deadline) {
    pollfd readable{fds[0], POLLIN, 0};
    const int waitMs = static_cast<int>(deadline - SDL_GetTicks64());
    if (poll(&readable, 1, waitMs > 0 ? waitMs : 0) <= 0) break;
    char buffer[256];
    const ssize_t got = read(fds[0], buffer, sizeof buffer);
    if (got <= 0) {
      complete = got == 0;
      break;
    }
    answer.append(buffer, static_cast<std::size_t>(got));
    if (answer.size() > 4096) break;
  }
  close(fds[0]);
  if (!complete) kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  const bool answered = complete && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return answered ? std::optional<std::string>(answer) : std::nullopt;
#else
  return probeInThisProcess();
#endif
}

}  // namespace engine
