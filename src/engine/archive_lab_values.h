// Lab values checked against the processor's own process archive.
#pragma once

#include "control/lab_ports.h"

namespace velmora {

// LabArchive over the processor's archive history: the archived cell as a number, none when the
// archive has no such value or the cell is not a finite number. A segment or frame that could not be
// read on the way is named in the message list (when a notifier is given), so that a refusal as "not
// in the archive" has its reason on screen.
class ArchiveLabValues final : public LabArchive {
 public:
  explicit ArchiveLabValues(Notifier* notifier = nullptr) : notifier_(notifier) {}
  std::optional<double> ValueAt(const TProcessor& proc, std::string_view date, std::string_view time,
                                std::string_view column) override;

 private:
  Notifier* notifier_;
};

}  // namespace velmora
