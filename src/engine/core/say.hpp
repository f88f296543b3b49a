// Lines for whoever runs the game (a message on stderr, an answer on stdout), written through C's
// stdio: the browser build then carries no iostreams, whose locale machinery alone was 30 kB of
// its WebAssembly in Brotli, fetched before the first frame. What is written is byte for byte
// what the streams wrote.
#pragma once

#include <cstdio>
#include <string_view>

namespace engine {

// `text` on stderr, as it is (stderr is unbuffered).
inline void sayError(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
}

// `text` on stdout, flushed (an answer that a program on the other end waits for).
inline void sayOut(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace engine
