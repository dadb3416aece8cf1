// The operator's changes from grids and headers, checked again at the moment they are applied.
#include "views/operator_edits.h"

#include <algorithm>

#include "engine/operator_requests.h"
#include "history/audit_log.h"
#include "model/coded_values.h"
#include "model/number_text.h"

namespace velmora::views {
namespace {

// Lowers byte by byte with std::tolower, so only single-byte letters change; it serves the mode
// names, which are plain ASCII ("Active", "Inactive", "Standby").
std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Lower case of the two scripts the captions use (ASCII and the Cyrillic of "Макс. шаг вверх" ...).
std::string LowerCaption(std::string_view caption) {
  // Walks the UTF-8 bytes, treating a 0xD0 lead byte and the byte after it as one Cyrillic
  // capital; every other byte goes through std::tolower on its own.
  std::string out;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(caption[i]);
    if (c == 0xD0 && i + 1 < caption.size()) {
      const unsigned char d = static_cast<unsigned char>(caption[i + 1]);
      // In UTF-8, А..П and а..п share the lead byte 0xD0, so only the second byte moves up by
      // 0x20, and both bytes are consumed.
      if (d >= 0x90 && d <= 0x9F) {  // А..П -> а..п
        out += static_cast<char>(0xD0);
        out += static_cast<char>(d + 0x20);
        ++i;
        continue;
      }
      // Р..Я are under lead 0xD0 but р..я are under 0xD1, so the lead byte changes and the second
      // byte moves down by 0x20.
      if (d >= 0xA0 && d <= 0xAF) {  // Р..Я -> р..я
        out += static_cast<char>(0xD1);
        out += static_cast<char>(d - 0x20);
        ++i;
        continue;
      }
    }
    out += static_cast<char>(std::tolower(c));
  }
  return out;
}

// Lists are returned by value, so a caller may change its copy without touching these.
const std::vector<std::string> kAllModes = {"Active", "Inactive", "Standby"};
const std::vector<std::string> kQuietModes = {"Inactive", "Standby"};

}  // namespace

// ---- lists ----

std::vector<std::string> AppModeItems(const TApp& app) {
  // Only an Inactive application loses "Active"; Active and Standby applications get all three
  // entries.
  return app.ActMode == kModeInactive ? kQuietModes : kAllModes;
}

std::vector<std::string> ProcessorModeItems(const TApp& app, const TProcessor& proc) {
  // The application's mode is checked first: unless the application is Active, the processor's own
  // mode is never looked at.
  if (app.ActMode != kModeActive) return kQuietModes;
  return proc.ActMode == kModeInactive ? kQuietModes : kAllModes;
}

std::vector<std::string> SetOrVariableModeItems() { return {"Active", "Inactive"}; }

std::vector<std::string> EssentialItems() { return {"Нет", "Да"}; }

// Compares case-insensitively against ModeText of the requested mode. For example, Standby against
// {"Inactive", "Standby"} gives 1; a mode whose text is not in the list gives -1.
int SelectedModeItem(const std::vector<std::string>& items, std::uint8_t req_mode) {
  const std::string wanted = Lower(ModeText(req_mode));
  for (std::size_t i = 0; i < items.size(); ++i)
    if (Lower(items[i]) == wanted) return static_cast<int>(i);
  return -1;
}

// Case-insensitive: "ACTIVE" and "active" both give kModeActive.
std::optional<std::uint8_t> ModeOfItem(std::string_view text) {
  const std::string t = Lower(text);
  if (t == "active") return kModeActive;
  if (t == "inactive") return kModeInactive;
  if (t == "standby") return kModeStandby;
  return std::nullopt;
}

// ---- modes and essential flags ----

Status ApplyAppMode(TApp& app, std::string_view item, ModeSource source, Role role, TUserLog* log) {
  // Order of checks: the permission first (Refused), then the text (unknown text gives Unchanged),
  // then equality with the current requested mode, not the active one. Only a real change reaches
  // RequestAppMode, which is told whether the header or a grid asked.
  if (!PermissionsOf(role).applicationMode) return Status::Refused;
  const auto mode = ModeOfItem(item);
  if (!mode || *mode == app.ReqMode) return Status::Unchanged;
  RequestAppMode(app, *mode, log, source == ModeSource::Grid ? RequestSource::Grid : RequestSource::Header);
  return Status::Done;
}

Status ApplyProcessorMode(const TApp& app, TProcessor& proc, std::string_view item, ModeSource source,
                          Role role, TUserLog* log) {
  // Same checks as the application's; the processor's ReqMode is compared and the request carries
  // the application.
  if (!PermissionsOf(role).processorMode) return Status::Refused;
  const auto mode = ModeOfItem(item);
  if (!mode || *mode == proc.ReqMode) return Status::Unchanged;
  RequestProcessorMode(app, proc, *mode, log,
                       source == ModeSource::Grid ? RequestSource::Grid : RequestSource::Header);
  return Status::Done;
}

Status ApplySetMode(const TApp& app, const TProcessor& proc, TVarSet& set, std::string_view item,
                    ModeSource source, Role role, TUserLog* log) {
  // Same order of checks, against the set's ReqMode.
  if (!PermissionsOf(role).variableSetMode) return Status::Refused;
  const auto mode = ModeOfItem(item);
  if (!mode || *mode == set.ReqMode) return Status::Unchanged;
  RequestVarSetMode(app, proc, set, *mode, log,
                    source == ModeSource::Grid ? RequestSource::Grid : RequestSource::Header);
  return Status::Done;
}

Status ApplyVariableMode(const TApp& app, const TProcessor& proc, TVar& var, std::string_view item, Role role,
                         TUserLog* log) {
  // Has no header source; the request carries no RequestSource.
  if (!PermissionsOf(role).variableMode) return Status::Refused;
  const auto mode = ModeOfItem(item);
  if (!mode || *mode == var.ReqMode) return Status::Unchanged;
  RequestVariableMode(app, proc, var, *mode, log);
  return Status::Done;
}

Status ApplySetEssential(TVarSet& set, int entry, Role role) {
  // An entry other than 0 or 1 changes nothing; a valid entry is written and reported Done even
  // when VSEssential already held it, and no audit entry is written.
  if (!PermissionsOf(role).essentialFlags) return Status::Refused;
  if (entry != 0 && entry != 1) return Status::Unchanged;
  set.VSEssential = static_cast<std::uint8_t>(entry);
  return Status::Done;
}

Status ApplyVariableEssential(const TApp& app, const TProcessor& proc, TVarSet& set, int member, int entry,
                              Role role, TUserLog* log) {
  if (!PermissionsOf(role).essentialFlags) return Status::Refused;
  // The member index is checked against the Essential flags, not against the set's variables,
  // before any access.
  if ((entry != 0 && entry != 1) || member < 0 || member >= static_cast<int>(set.Essential.size()))
    return Status::Unchanged;
  const bool old = set.Essential[static_cast<std::size_t>(member)];
  // Picking the flag already stored gives Unchanged with nothing recorded.
  if (old == (entry == 1)) return Status::Unchanged;
  set.Essential[static_cast<std::size_t>(member)] = entry == 1;
  // The flag is stored first; the audit entry is written only when a log exists and the member
  // also falls within the set's variables.
  if (log && member < set.VarN()) {
    const int n = set.VarID[static_cast<std::size_t>(member)];
    // VarID holds a 1-based variable number; outside 1..PVN the entry is recorded with an empty
    // variable name.
    const std::string name = n >= 1 && n <= proc.PVN() ? proc.var(n).name : std::string();
    log->LogVariableChange(log_event::PVAttributeChange, app.name, entry == 1 ? "1" : "0", old ? "1" : "0",
                           "Значимость", name, proc.name);
  }
  return Status::Done;
}

// ---- the number editor ----

std::optional<NumberField> NumberFieldOfColumn(std::string_view caption) {
  // Both sides are lowered with the same function, so "ll" and "LL", or "уставка" and "Уставка",
  // give the same field.
  const std::string c = LowerCaption(caption);
  if (c == "ll") return NumberField::LL;
  if (c == "hl") return NumberField::HL;
  if (c == LowerCaption("Уставка")) return NumberField::Setpoint;
  if (c == LowerCaption("Макс. шаг вверх")) return NumberField::MaxMoveUp;
  if (c == LowerCaption("Макс. шаг вниз")) return NumberField::MaxMoveDown;
  if (c == LowerCaption("Мин. шаг")) return NumberField::MinMove;
  return std::nullopt;
}

std::string_view NumberFieldCaption(NumberField field) {
  switch (field) {
    case NumberField::LL:
      return "LL";
    case NumberField::HL:
      return "HL";
    case NumberField::Setpoint:
      return "Уставка";
    case NumberField::MaxMoveUp:
      return "Макс. шаг вверх";
    case NumberField::MaxMoveDown:
      return "Макс. шаг вниз";
    case NumberField::MinMove:
      return "Мин. шаг";
  }
  // Reached only for a value outside the six enumerators.
  return {};
}

bool IsMoveLimit(NumberField field) {
  return field == NumberField::MaxMoveUp || field == NumberField::MaxMoveDown ||
         field == NumberField::MinMove;
}

bool NumberKeyAccepted(std::string_view text, char32_t key, std::size_t limit) {
  const bool allowed = (key >= U'0' && key <= U'9') || key == U',' || key == U'-';
  // The limit never drops below six. With limit 3 a five-character text still takes a digit and a
  // six-character one does not; a preset of nine characters passed as limit 9 can grow back to
  // nine. The length is measured in bytes.
  return allowed && text.size() < std::max(limit, kNumberEditorLength);
}

// Order matters: an Inactive set closes every field, then the move limits depend only on the
// moveLimits permission (a CV's too), and only then do the LL, HL and setpoint rules apply.
bool NumberEditorOpens(const TVarSet& set, const TVar& var, NumberField field, Role role) {
  const Permissions p = PermissionsOf(role);
  if (set.ActMode == kModeInactive) return false;
  if (IsMoveLimit(field)) return p.moveLimits;
  if (!p.limitsAndSetpoint) return false;
  // A non-CV variable opens all three of LL, HL and setpoint once the role allows them.
  if (var.role != kCV) return true;
  if (field == NumberField::Setpoint) return var.OptimizationDirect == kOptSV;
  return var.OptimizationDirect == kOptLim;
}

namespace {

// Returns a reference to the chosen member, so a const TVar yields a read-only double and a TVar
// yields one ApplyNumber can write through.
template <class Var>
auto& FieldOf(Var& var, NumberField field) {
  switch (field) {
    case NumberField::LL:
      return var.ControlMin;
    case NumberField::HL:
      return var.ControlMax;
    case NumberField::Setpoint:
      return var.SV;
    case NumberField::MaxMoveUp:
      return var.MaxMoveUp;
    case NumberField::MaxMoveDown:
      return var.MaxMoveDown;
    case NumberField::MinMove:
      return var.MinMove;
  }
  // Reached only for a value outside the enumerators; it falls back to the setpoint.
  return var.SV;
}

bool HasDigit(std::string_view text) {
  // Only ASCII digits count, so "-" or "," alone has none.
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

double NumberFieldValue(const TVar& var, NumberField field) { return FieldOf(var, field); }

std::string NumberEditorText(const TVar& var, NumberField field) {
  // The same exact text is used for the preset and for the audit entry's old and new values.
  return RealToExactText(FieldOf(var, field));
}

Status ApplyNumber(const TApp& app, const TProcessor& proc, const TVarSet& set, TVar& var, NumberField field,
                   std::string_view text, Role role, TUserLog* log) {
  // The opening checks are repeated, because the role, the set's mode or a CV's optimisation
  // direction may have changed since the editor opened.
  if (!NumberEditorOpens(set, var, field, role)) return Status::Refused;
  // Text without a digit is rejected before it is parsed, so an emptied editor never stores a
  // value.
  if (!HasDigit(text)) return Status::Unchanged;
  double& value = FieldOf(var, field);
  const double typed = TextToReal(text);
  // The same number again (an untouched preset, "60" for 60) is no change: nothing stored or recorded.
  if (typed == value) return Status::Unchanged;
  // The old text is taken before the write so that the audit entry can carry both values.
  const std::string old_text = RealToExactText(value);
  value = typed;
  if (log)
    log->LogVariableChange(log_event::PVAttributeChange, app.name, RealToExactText(value), old_text,
                           NumberFieldCaption(field), var.name, proc.name);
  return Status::Done;
}

// ---- the economic-function settings ----

namespace {

// What every change of a function's settings asks of the next cycles.
void AskForNewPlan(TContext& ctx, TApp& app, TProcessor& proc) {
  // All three flags are set together on every successful settings change.
  app.NeedsInit = true;
  ctx.FirstCalc = true;
  proc.OptFirstRun = true;
}

}  // namespace

Status ApplyEFDirection(TContext& ctx, TApp& app, TProcessor& proc, TEF& ef, int position, Role role) {
  if (!PermissionsOf(role).economicFunctionSettings) return Status::Refused;
  // Accepted positions run from kOptNone to kOptMax inclusive; anything outside that range, or the
  // current direction, gives Unchanged without asking for a new plan.
  if (position < kOptNone || position > kOptMax || position == ef.OptimizationDirect)
    return Status::Unchanged;
  ef.OptimizationDirect = static_cast<std::uint8_t>(position);
  AskForNewPlan(ctx, app, proc);
  return Status::Done;
}

Status ApplyEFSwitch(TContext& ctx, TApp& app, TProcessor& proc, TEF& ef, bool on, Role role) {
  if (!PermissionsOf(role).economicFunctionSettings) return Status::Refused;
  // Switching to the state already held asks for nothing.
  if (ef.DirectionInUse == on) return Status::Unchanged;
  ef.DirectionInUse = on;
  AskForNewPlan(ctx, app, proc);
  return Status::Done;
}

Status ApplyEFMode(TContext& ctx, TApp& app, TProcessor& proc, TEF& ef, std::string_view item, Role role) {
  if (!PermissionsOf(role).economicFunctionSettings) return Status::Refused;
  const auto mode = ModeOfItem(item);
  // Standby is not accepted for a function; it gives Unchanged, as does an unknown text or the
  // current requested mode.
  if (!mode || *mode == kModeStandby || *mode == ef.ReqMode) return Status::Unchanged;
  ef.ReqMode = *mode;
  AskForNewPlan(ctx, app, proc);
  return Status::Done;
}

}  // namespace velmora::views
