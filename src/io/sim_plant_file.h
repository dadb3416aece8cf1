// Reading .plant files, the definitions of the built-in plant simulator.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "io/sim_plant.h"

namespace velmora {

// A plant file that cannot be read or used; the text names the file and, where there is one, the line.
class PlantFileError : public std::runtime_error {
 public:
  explicit PlantFileError(const std::string& text) : std::runtime_error(text) {}
};

// Parses a plant definition; `label` names it in messages ("unit.plant line 12: ...").
// The text is UTF-8, or Windows-1251 when it is not valid UTF-8.
SimPlantDef ParsePlantText(std::string_view text, std::string_view label);

// Reads and parses a plant file.
SimPlantDef LoadPlantFile(const std::filesystem::path& path);

}  // namespace velmora
