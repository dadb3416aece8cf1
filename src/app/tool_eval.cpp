// velmora-tool eval: evaluates one expression text.
#include <fmt/format.h>

#include <ostream>

#include "app/tool_commands.h"
#include "control/expression.h"

namespace velmora::tool {

int Eval(const std::string& text, std::ostream& out, std::ostream& err) {
  const Evaluation r = EvaluateText(text);
  if (!r.ok) {
    err << "error\n";
    return 1;
  }
  // A negative zero compares equal to 0, so it is printed as "0"; {:.15g} gives at most 15
  // significant digits without trailing zeros, so 2.50 prints as 2.5 and 1e20 as 1e+20.
  const Extended v = r.value == 0 ? 0 : r.value;  // never "-0"
  out << fmt::format("{:.15g}", v) << '\n';
  return 0;
}

}  // namespace velmora::tool
