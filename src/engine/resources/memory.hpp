// How the game's memory is handed back to the system. Its large blocks are decoded pictures and
// sounds (a full-screen picture is 3.5 MiB, and with the software renderer its texture is one
// too), which come and go with the scenes; the allocator is told to give each of them a mapping
// of its own, so that freeing one returns it at once instead of leaving a hole in the heap that
// smaller blocks then pin. Where the allocator is not glibc's these do nothing.
#pragma once

namespace engine::memory {

// Blocks of 128 KiB and more get a mapping of their own, always (glibc otherwise raises that
// bound to the largest block freed so far, up to 32 MiB, and keeps later pictures in the
// heap). Once per process; later calls do nothing.
void mapLargeBlocksApart();

// Returns the free pages inside the heap to the system; called when a scene's view has gone.
void returnFreedPages();

}  // namespace engine::memory
