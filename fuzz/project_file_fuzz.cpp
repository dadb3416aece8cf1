// libFuzzer target: the project file reader on arbitrary bytes; whatever it reads writes back stably.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "model/project_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<velmora::TApp> app;
  try {
    app = velmora::ReadProjectText(bytes, "fuzz.flt");
  } catch (const velmora::ProjectFileError&) {
    return 0;
  }
  // A written project always reads again, and writing it once more gives the same bytes.
  const std::string first = velmora::WriteProjectText(*app);
  const auto again = velmora::ReadProjectText(first, "fuzz.flt");
  if (velmora::WriteProjectText(*again) != first) std::abort();
  return 0;
}
