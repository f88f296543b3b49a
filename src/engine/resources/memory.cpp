#include "engine/resources/memory.hpp"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace engine::memory {

namespace {
constexpr int kLargeBlock = 128 << 10;
}  // namespace

void mapLargeBlocksApart() {
#if defined(__GLIBC__)
  static const bool once = [] {
    mallopt(M_MMAP_THRESHOLD, kLargeBlock);
    // Freed space at the top of the heap goes back beyond this much (fixed as well, since
    // setting the mapping bound stops glibc from moving either).
    mallopt(M_TRIM_THRESHOLD, kLargeBlock);
    return true;
  }();
  (void)once;
#endif
}

void returnFreedPages() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace engine::memory
