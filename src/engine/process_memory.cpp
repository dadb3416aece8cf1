// How the station's process keeps its heap.
#include "engine/process_memory.h"

#include <malloc.h>

namespace velmora {

void KeepFreedMemoryForReuse() {
  constexpr int kHeapBlockLimit = 32 << 20;
  constexpr int kKeptFreeMemory = 64 << 20;
  ::mallopt(M_MMAP_THRESHOLD, kHeapBlockLimit);
  ::mallopt(M_TRIM_THRESHOLD, kKeptFreeMemory);
}

}  // namespace velmora
