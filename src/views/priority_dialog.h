// The priority dialog of a model input or output: its title, its preset and "Изменить".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/application_record.h"
#include "model/outcome.h"
#include "views/roles.h"

namespace velmora {
class TUserLog;
}

namespace velmora::views {

inline constexpr std::string_view kPriorityLabel = "Приоритет переменной при управлении";

struct PriorityDialog {
  std::uint64_t processor = 0;
  std::int32_t varOrder = 0;  // the variable, found again by its Order
  std::string name;
  std::string title;  // an input's name, or "Приоритет: " + an output's name
  std::string text;   // the variable's priority
};

PriorityDialog OpenPriorityDialog(const TProcessor& proc, const TVar& var, bool output);

// "Изменить": an empty field stores nothing; any other text must be a whole number (the strict
// integer parser), else the old priority stays and the message says why. A stored change is
// recorded as ProcTunPriorityChanged.
Outcome ApplyPriority(const TApp& app, TProcessor& proc, const PriorityDialog& dialog, std::string_view text,
                      Role role, TUserLog* log);

}  // namespace velmora::views
