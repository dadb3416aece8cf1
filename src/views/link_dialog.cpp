// The link dialog's state and "Применить".
#include "views/link_dialog.h"

#include "model/coded_values.h"
#include "model/text_codec.h"

namespace velmora::views {
namespace {

// The captions pair by index with the five texts of LinkFieldTexts, so both orders must stay the
// same.
const std::vector<std::string> kCaptions = {"Переменная", "Источник", "Атрибут", "Адрес", "Направление передачи"};

// Entry i-1 stands for variable number i, which is why the dialog turns a 1-based variable number
// into a list index with -1 and back with +1.
std::vector<std::string> VariableTexts(const TProcessor& proc) {
  std::vector<std::string> out;
  for (const TVar& v : proc.vars) out.push_back(v.name + "(" + RoleText(v.role) + ")");
  return out;
}

// Any index outside the list, including -1 for "none chosen", gives an empty text instead of
// failing.
std::string At(const std::vector<std::string>& items, int i) {
  return i >= 0 && i < static_cast<int>(items.size()) ? items[i] : std::string();
}

// Turns the 0-based combo index into the 1-based processor number that find takes.
const TProcessor* SourceProcessor(const TApp& app, int index) {
  return app.processors.find(index + 1);
}

}  // namespace

const std::vector<std::string>& LinkAttributeItems() {
  static const std::vector<std::string> items = {"Value",   "CorrValue", "SSValue", "ControlMin", "ControlMax",
                                                 "Innovation", "LabValue", "LabTime", "ReqMode", "ActMode"};
  return items;
}

std::string_view DirectionLabel(bool write) {
  return write ? "передать значение в ОРС-тэг" : "читать значение из ОРС-тэга";
}

LinkDialog OpenLinkDialog(const TApp& app, const TProcessor& proc, int link) {
  LinkDialog d;
  d.processor = proc.id.value();
  d.link = link;
  d.variables = VariableTexts(proc);
  for (const auto& s : proc.servers) d.servers.push_back(s.alias);
  for (const TProcessor& p : app.processors) d.processors.push_back(p.name);
  const TVarLink& l = proc.links.at(link - 1);
  // LinkDir 2 marks a link between processors and opens page 1; any other value opens the OPC
  // page, where 0 means write.
  if (l.LinkDir == 2) {
    d.page = 1;
    // For processor links ServerID holds the source processor's Order, as ApplyLinkDialog stores
    // it; the last match wins, and no match leaves -1.
    for (int i = 1; i <= app.processors.size(); ++i)
      if (app.processors[i].Order == l.ServerID) d.sourceProcessor = i - 1;
    if (const TProcessor* src = SourceProcessor(app, d.sourceProcessor)) {
      d.sourceVariables = VariableTexts(*src);
      if (src->vars.valid(l.InputVarID)) d.sourceVariable = l.InputVarID - 1;
    }
    if (proc.vars.valid(l.VarID)) d.receiving = l.VarID - 1;
    d.procAttr = l.Attr;
  } else {
    if (proc.vars.valid(l.VarID)) d.variable = l.VarID - 1;
    // A server number outside 1..ServerN leaves the server unselected.
    if (l.ServerID >= 1 && l.ServerID <= proc.ServerN()) d.server = l.ServerID - 1;
    d.tag = l.Tag;
    d.write = l.LinkDir == 0;
    d.attr = l.Attr;
  }
  // These opening texts become the old values of the audit entry; ApplyLinkDialog adds the new
  // ones.
  const auto texts = LinkFieldTexts(d);
  for (std::size_t i = 0; i < kCaptions.size(); ++i) d.fields.push_back({kCaptions[i], texts[i], {}});
  return d;
}

void SwapDirection(LinkDialog& dialog) { dialog.write = !dialog.write; }

// The old variable choice is dropped because its index belongs to the previous source's list.
void ChooseSourceProcessor(const TApp& app, LinkDialog& dialog, int index) {
  dialog.sourceProcessor = index;
  dialog.sourceVariables.clear();
  dialog.sourceVariable = -1;
  if (const TProcessor* src = SourceProcessor(app, index)) dialog.sourceVariables = VariableTexts(*src);
}

std::vector<std::string> LinkFieldTexts(const LinkDialog& d) {
  if (d.page == 0)
    return {At(d.variables, d.variable), At(d.servers, d.server), d.attr, d.tag,
            d.write ? "на запись" : "на чтение"};
  const std::string receiving = At(d.variables, d.receiving);
  // The address shown is the receiving variable's text with ".Value"; the direction text is fixed
  // for this page.
  return {receiving, "Процессор:" + At(d.processors, d.sourceProcessor), d.procAttr, receiving + ".Value",
          "Чтение из переменной"};
}

// Checks run in the order role, link, variable, server or source, attribute; every refusal returns
// before the link is written, because only the copy `next` is changed until the end.
Outcome ApplyLinkDialog(const TApp& app, TProcessor& proc, const LinkDialog& d, Role role, TUserLog* log) {
  if (role != Role::Administrator) return Outcome::Refused("Изменять связи может только администратор.");
  if (d.link < 1 || d.link > proc.LinkN()) return Outcome::Refused("Связь больше не существует.");
  // The chosen index is 0-based, so -1 for none becomes 0 and fails valid().
  const int var_number = (d.page == 0 ? d.variable : d.receiving) + 1;
  if (!proc.vars.valid(var_number)) return Outcome::Refused("Необходимо выбрать переменную!");
  const TVar& var = proc.var(var_number);
  const std::string& attr = d.page == 0 ? d.attr : d.procAttr;
  // Starting from the stored link keeps every field this page does not set, such as InputVarID on
  // the OPC page.
  TVarLink next = proc.links[d.link - 1];
  if (d.page == 0) {
    if (d.server < 0 || d.server >= proc.ServerN()) return Outcome::Refused("Необходимо выбрать источник!");
  } else {
    const TProcessor* src = SourceProcessor(app, d.sourceProcessor);
    if (!src || !src->vars.valid(d.sourceVariable + 1))
      return Outcome::Refused("Необходимо выбрать переменную!");
    // The source is stored by its Order and its variable by number and Order; the input attribute
    // is always "Value".
    next.ServerID = src->Order;
    next.InputVarID = d.sourceVariable + 1;
    next.InputVarOrder = src->var(d.sourceVariable + 1).Order;
    next.InputAttr = "Value";
    next.LinkDir = 2;
  }
  // GetAttrText gives "null" when the variable has no attribute under this key, which is how a
  // typed key is checked.
  if (GetAttrText(var, attr) == "null")
    return Outcome::Refused("Параметр " + attr + " в списке параметров для " + var.name + " отсутствует!");
  next.VarID = var_number;
  next.VarOrder = var.Order;
  // The attribute and the tag are stored cut to kNameLength and kLongTextLength.
  next.Attr = CutUtf8(attr, kNameLength);
  if (d.page == 0) {
    next.ServerID = d.server + 1;
    next.Tag = CutUtf8(d.tag, kLongTextLength);
    next.LinkDir = d.write ? 0 : 1;
  }
  proc.links[d.link - 1] = next;
  if (log) {
    std::vector<FieldText> fields = d.fields;
    const auto texts = LinkFieldTexts(d);
    // New texts come from the dialog as applied and pair with the opening texts field by field for
    // the audit entry.
    for (std::size_t i = 0; i < fields.size() && i < texts.size(); ++i) fields[i].new_text = texts[i];
    LogDialogChange(*log, app.name, proc.name, "Связь " + texts[0], fields);
  }
  return Outcome::Done();
}

}  // namespace velmora::views
