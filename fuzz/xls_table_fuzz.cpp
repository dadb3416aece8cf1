// Fuzzes the .xls reader as far as freexl allows: freexl opens files by name only, so each input
// is handed over as an in-memory file (/proc/self/fd of a memfd). No crash, cells valid UTF-8.
// fuzz/known/freexl_iconv_stack_underflow.xls: freexl 1.0.6 itself reads outside a stack buffer in
// its text conversion (seen by the address sanitizer only; the reader then refuses the file).
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "import/cell_text.h"
#include "import/xls_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora;
  const int fd = memfd_create("fuzz.xls", 0);
  if (fd < 0) return 0;
  if (write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    return 0;
  }
  ReadControl control;
  control.limits.maxCells = 100'000;
  try {
    const TableData t = ReadXlsTable("/proc/self/fd/" + std::to_string(fd), control);
    for (const auto& cell : t.cells)
      if (!IsValidUtf8(cell)) std::abort();
  } catch (const TableReadError&) {
  }
  close(fd);
  return 0;
}
