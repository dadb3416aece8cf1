// The priority dialog: a strict whole number into the variable's priority.
#include "views/priority_dialog.h"

#include "history/audit_log.h"
#include "model/errors.h"
#include "model/number_text.h"

namespace velmora::views {

PriorityDialog OpenPriorityDialog(const TProcessor& proc, const TVar& var, bool output) {
  // Fields in order are processor id, the variable's Order, its name, the title and the current
  // priority as text.
  return {proc.id.value(), var.Order, var.name, output ? "Приоритет: " + var.name : var.name,
          std::to_string(var.priority)};
}

Outcome ApplyPriority(const TApp& app, TProcessor& proc, const PriorityDialog& dialog, std::string_view text,
                      Role role, TUserLog* log) {
  // The role and the variable's existence are checked before the text, so even an empty field is
  // refused for a non-Administrator or a variable that is gone.
  if (role != Role::Administrator) return Outcome::Refused("Изменять приоритет может только администратор.");
  const int n = VarNumberByOrder(proc, dialog.varOrder);
  // A result of 0 means no variable of the processor has that Order any more.
  if (n == 0)
    return Outcome::Refused("Переменная " + dialog.name + " больше не существует; приоритет не изменён.");
  // An empty field returns a default Outcome and stores nothing.
  if (text.empty()) return {};
  int32_t value = 0;
  try {
    // A text the strict parser rejects throws ConversionError, and the message quotes the text.
    value = TextToInt(text);
  } catch (const ConversionError&) {
    return Outcome::Refused("«" + std::string(text) + "» не является целым числом; приоритет не изменён.");
  }
  TVar& var = proc.var(n);
  const int32_t old = var.priority;
  // The value is written even when it is equal to the old one, but the audit entry is recorded
  // only when it actually changes.
  var.priority = value;
  if (log && old != value)
    log->LogProcessorChange(log_event::ProcTunPriorityChanged, app.name, std::to_string(value),
                            std::to_string(old), var.name, proc.name);
  return Outcome::Done();
}

}  // namespace velmora::views
