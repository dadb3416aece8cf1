// The coefficient dialog of an economic function's term or constant: title, preset, key filter, "OK".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/application_record.h"
#include "model/outcome.h"
#include "views/roles.h"

namespace velmora::views {

struct TermDialog {
  std::uint64_t function = 0;  // the economic function's identity
  int term = 0;                // 1-based term; 0 for the constant ("Свободный член")
  std::int32_t termOrder = 0;  // the term variable's Order, to find the term again
  std::string title;
  std::string text;  // the coefficient in the real text form
};

// On a term row: "<function>. Коэффициент переменной "<variable>".". term 0 (the last row):
// "<function>. Свободный член.".
TermDialog OpenTermDialog(const TProcessor& proc, const TEF& ef, int term);

// The key filter of the field: digits, ",", "-", Backspace (8), Enter (13) and Escape (27).
bool TermKeyAccepted(char32_t key);

// "OK": the field read with the tolerant parser (a text without a digit stores nothing and says
// so) into the coefficient or the constant, used from the function's next calculation. Refused
// when the function or its term is gone.
Outcome ApplyTerm(TProcessor& proc, const TermDialog& dialog, std::string_view text, Role role);

}  // namespace velmora::views
