// The economic-function term dialog: a coefficient or the constant, found again by identity.
#include "views/ef_term_dialog.h"

#include <algorithm>

#include "model/number_text.h"

namespace velmora::views {

TermDialog OpenTermDialog(const TProcessor& proc, const TEF& ef, int term) {
  TermDialog d;
  d.function = ef.id.value();
  // Any term outside 1..PVNum() opens the constant. For example, term PVNum() + 1, the model
  // grid's last row, gives term 0.
  d.term = term >= 1 && term <= ef.PVNum() ? term : 0;
  if (d.term == 0) {
    d.title = ef.name + ". Свободный член.";
    d.text = RealToExactText(ef.c);
    return d;
  }
  // The term's Order is kept so that ApplyTerm can find the term again after positions shift.
  d.termOrder = ef.PVorder[d.term - 1];
  const TVar* var = proc.vars.find(ef.PVID[d.term - 1]);
  d.title = ef.name + ". Коэффициент переменной \"" + (var ? var->name : std::string()) + "\".";
  d.text = RealToExactText(ef.K[d.term - 1]);
  return d;
}

bool TermKeyAccepted(char32_t key) {
  // Keys 8, 13 and 27 pass so that editing and closing work. Only "," is accepted as the decimal
  // sign, not ".".
  return (key >= U'0' && key <= U'9') || key == U',' || key == U'-' || key == 8 || key == 13 || key == 27;
}

Outcome ApplyTerm(TProcessor& proc, const TermDialog& d, std::string_view text, Role role) {
  // The role is checked before anything is looked up.
  if (!PermissionsOf(role).economicFunctionSettings)
    return Outcome::Refused("Нет прав на изменение функции.");
  TEF* ef = nullptr;
  // The loop does not stop early, so the last function with a matching identity is used.
  for (TEF& f : proc.efs)
    if (f.id.value() == d.function) ef = &f;
  if (!ef) return Outcome::Refused("Функция больше не существует; изменение не применено.");
  // A text such as "-" or "," alone has no digit and is refused without touching the record.
  if (std::none_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return Outcome::Refused("Введите число.");
  const double value = TextToReal(text);
  if (d.term == 0) {
    ef->c = value;
    return Outcome::Done();
  }
  // The term is found again by its variable's Order: terms may have moved meanwhile.
  for (int i = 1; i <= ef->PVNum(); ++i)
    if (ef->PVorder[i - 1] == d.termOrder) {
      ef->K[i - 1] = value;
      return Outcome::Done();
    }
  // Reached when no current term carries the stored Order.
  return Outcome::Refused("Переменная больше не входит в функцию; изменение не применено.");
}

}  // namespace velmora::views
