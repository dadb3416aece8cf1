// Fuzzes the .plant file reader and the plant it starts: a file is either refused with PlantFileError
// or runs, reads and takes writes without failing in any other way.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "io/sim_plant.h"
#include "io/sim_plant_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace velmora;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  SimPlantDef def;
  try {
    def = ParsePlantText(text, "fuzz.plant");
  } catch (const PlantFileError&) {
    return 0;
  }
  const TimePoint start{};
  SimPlant plant(std::move(def), start);
  for (int s = 1; s <= 5; ++s) {
    plant.AdvanceTo(start + std::chrono::seconds(s * 7));
    for (int n = 0; n < plant.TagN(); ++n) {
      std::string value;
      uint16_t quality = 0;
      plant.Read(n, value, quality);
      plant.Write(n, text.substr(0, 16));
      plant.Write(n, value);
    }
  }
  return 0;
}
