// The process archive as the laboratory-value entry asks it, and where lab messages go.
#pragma once

#include <optional>
#include <string_view>

#include "model/ports.h"
#include "model/processor_record.h"

namespace velmora {

// Implemented by the history subsystem over a processor's process archive; tests use a fake.
class LabArchive {
 public:
  virtual ~LabArchive() = default;
  // The value that column `column` of processor `proc`'s archive held at the given date and
  // time: the cell of the last row not later than that moment. `column` is named without the
  // processor's prefix, for example "PV12.ProcValue"; date and time are texts in the short date
  // and long time formats ("24.03.2026", "9:05:07"). nullopt when the column does not exist, the
  // moment is earlier than every row, there are no rows, the texts are not a date and a time, or
  // the cell is not a finite number.
  virtual std::optional<double> ValueAt(const TProcessor& proc, std::string_view date, std::string_view time,
                                        std::string_view column) = 0;
};

// What a lab value needs beyond the records: the operator's messages and the archive. Either may
// be absent: messages are then dropped, and every look-up counts as not found.
struct LabPorts {
  Notifier* notifier = nullptr;
  LabArchive* archive = nullptr;
};

}  // namespace velmora
