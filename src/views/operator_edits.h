// What the operator changes from the grids and headers: the requested-mode and essential lists, the
// number editor's key filter, and one command per change that checks the role again, writes the
// record and records the audit entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/application_record.h"
#include "model/outcome.h"
#include "views/roles.h"

namespace velmora {
class TUserLog;
}

namespace velmora::views {

// ---- requested-mode and essential lists ----

// An application's list: Active or Standby offer "Active", "Inactive", "Standby"; Inactive offers
// "Inactive", "Standby".
std::vector<std::string> AppModeItems(const TApp& app);
// A processor's list: in an Active application an Inactive processor is offered "Inactive",
// "Standby", any other all three; in an Inactive or Standby application every processor "Inactive",
// "Standby".
std::vector<std::string> ProcessorModeItems(const TApp& app, const TProcessor& proc);
// A variable set's and a variable's list: "Active", "Inactive".
std::vector<std::string> SetOrVariableModeItems();
// "Нет", "Да".
std::vector<std::string> EssentialItems();
// The entry equal to the mode's display text without regard to case; -1 when none is.
int SelectedModeItem(const std::vector<std::string>& items, std::uint8_t req_mode);
// "active" 0, "inactive" 1, "standby" 2 (without regard to case); nothing for any other text.
std::optional<std::uint8_t> ModeOfItem(std::string_view text);

// Where a requested mode was picked: the page header's drop-down or a grid's column; the audit
// entry's parameter is "ReqMode" or "Запрашиваемый режим".
enum class ModeSource { Header, Grid };

// ---- requested modes and essential flags ----

Status ApplyAppMode(TApp& app, std::string_view item, ModeSource source, Role role, TUserLog* log);
Status ApplyProcessorMode(const TApp& app, TProcessor& proc, std::string_view item, ModeSource source,
                          Role role, TUserLog* log);
Status ApplySetMode(const TApp& app, const TProcessor& proc, TVarSet& set, std::string_view item,
                    ModeSource source, Role role, TUserLog* log);
// A variable's requested mode from the set grids (PVAttributeChange "Запрашиваемый режим").
Status ApplyVariableMode(const TApp& app, const TProcessor& proc, TVar& var, std::string_view item, Role role,
                         TUserLog* log);
// The set essential list: VSEssential from the entry (0 "Нет", 1 "Да"); nothing recorded.
Status ApplySetEssential(TVarSet& set, int entry, Role role);
// The variable essential list: the Essential flag of member `member` (0-based) of the set; records
// PVAttributeChange "Значимость" with the old and new flag as 0 and 1.
Status ApplyVariableEssential(const TApp& app, const TProcessor& proc, TVarSet& set, int member, int entry,
                              Role role, TUserLog* log);

// ---- the number editor ----

// The fields the number editor writes, by the column it opens on.
enum class NumberField { LL, HL, Setpoint, MaxMoveUp, MaxMoveDown, MinMove };
inline constexpr std::size_t kNumberEditorLength = 6;

// The field of a column caption ("LL", "HL", "Уставка", "Макс. шаг вверх", "Макс. шаг вниз",
// "Мин. шаг", compared in lower case); nothing for any other column.
std::optional<NumberField> NumberFieldOfColumn(std::string_view caption);
// The column caption of a field: the audit entry's parameter.
std::string_view NumberFieldCaption(NumberField field);
bool IsMoveLimit(NumberField field);

// The key filter: digits, "," and "-" while the text is shorter than `limit` characters (six for
// what is typed; a longer preset may be edited within its own length).
bool NumberKeyAccepted(std::string_view text, char32_t key, std::size_t limit = kNumberEditorLength);

// Whether the number editor opens on the field of this variable: not while its set is Inactive; a
// CV's LL and HL only in LIM, its setpoint only in SV; the move limits only for an Administrator.
bool NumberEditorOpens(const TVarSet& set, const TVar& var, NumberField field, Role role);

// The field's stored value.
double NumberFieldValue(const TVar& var, NumberField field);
// The editor's preset: the field's exact value, in the shortest text that reads back to it.
std::string NumberEditorText(const TVar& var, NumberField field);

// Enter in the number editor. Checks again what opening checked (the role or the variable may have
// changed meanwhile), reads the text with the tolerant parser and stores it; records
// PVAttributeChange with the column caption and the old and new values in their exact text. A text
// without a digit (an emptied editor, a lone "-") or the value already stored changes nothing and
// records nothing.
Status ApplyNumber(const TApp& app, const TProcessor& proc, const TVarSet& set, TVar& var, NumberField field,
                   std::string_view text, Role role, TUserLog* log);

// ---- the economic-function settings ----

// "Способ оптимизации" (the list position: 0 none, 1 minimum, 2 maximum), "Оптимизация" ("Вкл" on)
// and the function's "Запрашиваемый режим" ("Active" 0, "Inactive" 1). Each also sets the
// application's needs-initialisation flag, the first-calculation flag and the optimiser's
// first-run mark of the processor.
Status ApplyEFDirection(TContext& ctx, TApp& app, TProcessor& proc, TEF& ef, int position, Role role);
Status ApplyEFSwitch(TContext& ctx, TApp& app, TProcessor& proc, TEF& ef, bool on, Role role);
Status ApplyEFMode(TContext& ctx, TApp& app, TProcessor& proc, TEF& ef, std::string_view item, Role role);

}  // namespace velmora::views
