// The two watchdog dialogs: their state and "Применить".
#include "views/watchdog_dialogs.h"

#include <regex>

#include "model/coded_values.h"
#include "model/number_text.h"
#include "model/text_codec.h"

namespace velmora::views {
namespace {

// Returns the item at position i, or an empty string when i is outside the list. A dialog whose
// server, MV or action index is -1 (nothing chosen) therefore shows an empty field text instead of
// failing.
std::string At(const std::vector<std::string>& items, int i) {
  return i >= 0 && i < static_cast<int>(items.size()) ? items[i] : std::string();
}

// Lists the names in the processor's server order, so list index k stands for server number k + 1;
// the dialogs' `server` index follows this.
std::vector<std::string> ServerNames(const TProcessor& proc) {
  std::vector<std::string> out;
  for (const auto& s : proc.servers) out.push_back(s.name);
  return out;
}

// Texts in the order of kProcessorCaptions. The server is written as its 1-based number, so index
// -1 reads "0". Open and Apply both build texts here, so old and new texts line up field by field.
std::vector<std::string> ProcessorFieldTexts(const ProcessorWatchdogDialog& d) {
  return {std::to_string(d.server + 1), d.isAliveTag, d.itIsAliveTag, d.aliveTime};
}

// Texts in the order of kMVCaptions. Server, MV and action appear by their shown names, not their
// indices, so the audit entry reads like the dialog.
std::vector<std::string> MVFieldTexts(const MVWatchdogDialog& d) {
  return {At(d.servers, d.server), At(d.mvNames, d.mv), d.tag, d.tagReqMode, At(WatchdogActionItems(), d.action)};
}

// Pairs each caption with the text at the same position, leaving the third member empty for Apply
// to fill. `texts` needs at least as many entries as `captions`.
std::vector<FieldText> Fields(const std::vector<std::string>& captions, const std::vector<std::string>& texts) {
  std::vector<FieldText> out;
  for (std::size_t i = 0; i < captions.size(); ++i) out.push_back({captions[i], texts[i], {}});
  return out;
}

const std::vector<std::string> kProcessorCaptions = {"WDServerID", "Тэг IsAliveTag", "Тэг ItIsAliveTag",
                                                     "AliveTime"};
const std::vector<std::string> kMVCaptions = {"Сервер", "Переменная", "Тэг статуса(чтение)", "Тэг статуса(запись)",
                                              "Действие"};

}  // namespace

// regex_match must cover the whole text. For example " -1,5e3 ", "1." and ".5" match, while "",
// "e3" and "1,2,3" do not.
bool IsRealText(std::string_view text) {
  static const std::regex real(R"(\s*[-+]?(\d+([.,]\d*)?|[.,]\d+)([eE][-+]?\d+)?\s*)");
  return std::regex_match(text.begin(), text.end(), real);
}

ProcessorWatchdogDialog OpenProcessorWatchdog(const TProcessor& proc) {
  ProcessorWatchdogDialog d;
  d.processor = proc.id.value();
  d.servers = ServerNames(proc);
  // The index is -1 when WDServerID lies outside 1..ServerN. For example, 0, or 3 with two
  // servers, both give -1 and show no server.
  d.server = proc.WDServerID >= 1 && proc.WDServerID <= proc.ServerN() ? proc.WDServerID - 1 : -1;
  d.isAliveTag = proc.IsAliveTag;
  d.itIsAliveTag = proc.ItIsAliveTag;
  // The exact text lets an untouched dialog write back the same AliveTime it read.
  d.aliveTime = RealToExactText(proc.AliveTime);
  d.fields = Fields(kProcessorCaptions, ProcessorFieldTexts(d));
  // The old text keeps the stored WDServerID rather than server + 1. An out-of-range 5 is
  // therefore logged as "5" although the dialog showed "0".
  d.fields[0].old_text = std::to_string(proc.WDServerID);
  return d;
}

Outcome ApplyProcessorWatchdog(const TApp& app, TProcessor& proc, const ProcessorWatchdogDialog& d, Role role,
                               TUserLog* log) {
  // Both refusals come before any field is written, so a refused Apply leaves `proc` as it was.
  if (!PermissionsOf(role).watchdogDialogs)
    return Outcome::Refused("Изменять сторож может только администратор.");
  if (!IsRealText(d.aliveTime))
    return Outcome::Refused("Active Time Limit: «" + d.aliveTime +
                            "» не является числом; ничего не сохранено.");
  // No server chosen (-1) stores WDServerID 0.
  proc.WDServerID = d.server + 1;
  proc.IsAliveTag = CutUtf8(d.isAliveTag, kLongTextLength);
  proc.ItIsAliveTag = CutUtf8(d.itIsAliveTag, kLongTextLength);
  proc.AliveTime = TextToReal(d.aliveTime);
  if (log) {
    std::vector<FieldText> fields = d.fields;
    const auto texts = ProcessorFieldTexts(d);
    for (std::size_t i = 0; i < fields.size(); ++i) fields[i].new_text = texts[i];
    LogDialogChange(*log, app.name, proc.name, "WD", fields);
  }
  return Outcome::Done();
}

const std::vector<std::string>& WatchdogActionItems() {
  static const std::vector<std::string> items = {"игнорировать", "отключить MV", "отключить контроллер"};
  return items;
}

MVWatchdogDialog OpenMVWatchdog(const TProcessor& proc, int link) {
  MVWatchdogDialog d;
  d.processor = proc.id.value();
  d.link = link;
  d.servers = ServerNames(proc);
  // `link` is 1-based. at() throws std::out_of_range for a link outside the list.
  const TWDLink& l = proc.wdlinks.at(link - 1);
  d.server = l.ServerID >= 1 && l.ServerID <= proc.ServerN() ? l.ServerID - 1 : -1;
  for (int n = 1; n <= proc.PVN(); ++n) {
    const TVar& v = proc.var(n);
    if (v.role != kMV) continue;
    // `mv` stays -1 when the link's VarID is not among the MVs, so the dialog opens with no
    // variable chosen.
    if (n == l.VarID) d.mv = static_cast<int>(d.mvIds.size());
    d.mvNames.push_back(v.name);
    d.mvIds.push_back(n);
    d.mvOrders.push_back(v.Order);
  }
  d.tag = l.Tag;
  d.tagReqMode = l.TagReqMode;
  // Only action codes 0..2, the positions in WatchdogActionItems, are kept; any other code shows
  // no action.
  d.action = l.Action < WatchdogActionItems().size() ? l.Action : -1;
  d.fields = Fields(kMVCaptions, MVFieldTexts(d));
  return d;
}

Outcome ApplyMVWatchdog(const TApp& app, TProcessor& proc, const MVWatchdogDialog& d, Role role,
                        TUserLog* log) {
  if (!PermissionsOf(role).watchdogDialogs)
    return Outcome::Refused("Изменять сторож может только администратор.");
  // The processor may have changed while the dialog was open, so the link number and the MV are
  // checked again against its current state.
  if (d.link < 1 || d.link > proc.WDNum()) return Outcome::Refused("Сторож больше не существует.");
  if (d.mv < 0 || d.mv >= static_cast<int>(d.mvOrders.size()))
    return Outcome::Refused("Необходимо выбрать переменную!");
  // Variable numbers can shift while the dialog is open, so the MV is found again by its Order. A
  // result of 0 means no variable has that Order any more.
  const int var = VarNumberByOrder(proc, d.mvOrders[d.mv]);
  if (var == 0 || proc.var(var).role != kMV)
    return Outcome::Refused("Переменная " + d.mvNames[d.mv] + " больше не MV.");
  TWDLink& l = proc.wdlinks[d.link - 1];
  l.ServerID = d.server + 1;
  l.VarID = var;
  l.VarOrder = proc.var(var).Order;
  l.Tag = CutUtf8(d.tag, kLongTextLength);
  l.TagReqMode = CutUtf8(d.tagReqMode, kLongTextLength);
  // With no action chosen (-1), the stored action stays as it was.
  if (d.action >= 0) l.Action = static_cast<uint8_t>(d.action);
  if (log) {
    std::vector<FieldText> fields = d.fields;
    const auto texts = MVFieldTexts(d);
    for (std::size_t i = 0; i < fields.size(); ++i) fields[i].new_text = texts[i];
    // The audit subject uses the current name of the variable just found.
    LogDialogChange(*log, app.name, proc.name, "WDMV " + proc.var(var).name, fields);
  }
  return Outcome::Done();
}

}  // namespace velmora::views
