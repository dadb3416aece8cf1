// Lab values checked against the processor's own process archive.
#pragma once

#include "control/lab_ports.h"

namespace velmora {

// LabArchive over getArchiveParam: the archived cell as a number, none when the archive has no
// such value or the cell is not a finite number.
class ArchiveLabValues final : public LabArchive {
 public:
  std::optional<double> ValueAt(const TProcessor& proc, std::string_view date, std::string_view time,
                                std::string_view column) override;
};

}  // namespace velmora
