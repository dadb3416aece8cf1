// How the station's process keeps its heap: freed memory is kept for reuse instead of being handed
// back to the system at once.
#pragma once

namespace velmora {

// Blocks up to 32 MB come from the heap and up to 64 MB of freed memory stay in the process, so that
// reloading trends, archives and projects reuses pages instead of faulting fresh ones each time (a
// page fault costs microseconds under a hypervisor). Call once at start, before any thread starts.
void KeepFreedMemoryForReuse();

}  // namespace velmora
