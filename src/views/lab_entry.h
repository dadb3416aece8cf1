// "Передать показания": a laboratory value typed on the economic-function page, applied on the
// engine thread to the function found by its identity.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "control/economic_function.h"
#include "views/roles.h"

namespace velmora {
class Station;
}

namespace velmora::views {

// Said when the value field holds no digit (emptied, a lone "-"): such a text would read as 0 and
// move the bias by a sample nobody took.
inline constexpr std::string_view kLabNoValueText = "Не введено значение анализа: показания не переданы!";

// The date, time and value texts in the order of the page's fields, checked against the archive
// of the function's processor and its limits; nothing when the role may not enter lab values, the
// value holds no digit (kLabNoValueText goes to the operator) or the function is no longer loaded.
// Refusals go to the operator as the lab value entry says.
std::optional<LabResult> EnterLabValue(Station& st, std::uint64_t ef_id, std::string_view date,
                                       std::string_view time, std::string_view value, Role role);

}  // namespace velmora::views
