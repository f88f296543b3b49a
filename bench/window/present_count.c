/* Counts the frames a program shows, from outside it: preloaded (LD_PRELOAD) into the game or
 * the floor program, it wraps SDL_RenderPresent and keeps the count in the first 8 bytes of the
 * file named by WOMBALOO_PRESENT_COUNT, a shared mapping that the measuring script reads while
 * the program runs. No system call per frame, so the count costs nothing worth measuring. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

typedef struct SDL_Renderer SDL_Renderer;

static volatile uint64_t* count;

__attribute__((constructor)) static void open_count(void) {
  const char* file = getenv("WOMBALOO_PRESENT_COUNT");
  if (!file) return;
  int fd = open(file, O_RDWR | O_CREAT, 0644);
  if (fd < 0) return;
  if (ftruncate(fd, sizeof(uint64_t)) == 0) {
    void* map = mmap(NULL, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map != MAP_FAILED) count = map;
  }
  close(fd);
}

void SDL_RenderPresent(SDL_Renderer* renderer) {
  static void (*present)(SDL_Renderer*);
  if (!present) {
    /* POSIX's way round ISO C's ban on turning an object pointer into a function pointer. */
    void* symbol = dlsym(RTLD_NEXT, "SDL_RenderPresent");
    memcpy(&present, &symbol, sizeof present);
  }
  present(renderer);
  if (count) __atomic_add_fetch(count, 1, __ATOMIC_RELAXED);
}
