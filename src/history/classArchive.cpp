// The archive writer: header and row building, the whole-row append, rewrite and migration.
#include "history/classArchive.h"

#include <algorithm>
#include <span>
#include <unordered_map>

#include "history/archive_cells.h"
#include "history/archive_file.h"
#include "history/archive_reader.h"
#include "history/archive_seek.h"
#include "history/constArchive.h"
#include "model/constcnv.h"
#include "model/text_codec.h"
#include "model/u1proc.h"

namespace velmora {
namespace {

using namespace archive;

// ---- lists with a count: the first `count` entries (missing ones 0), or the empty-list slots ----

template <class T>
std::vector<T> Counted(const std::vector<T>& values, int count) {
  // Always returns exactly max(count, 0) entries, filling missing ones with T{}. For example,
  // values {5,6} give {5,6,0,0} for count 4, {5} for count 1, and an empty list for a negative
  // count.
  std::vector<T> out(static_cast<std::size_t>(std::max(count, 0)), T{});
  for (std::size_t i = 0; i < out.size() && i < values.size(); ++i) out[i] = values[i];
  return out;
}

// When the list already has the counted length it is passed as is, which avoids a copy; otherwise
// it goes through Counted. RealList and CodeList below do the same for their element types.
void IntList(std::string& out, const std::vector<int32_t>& values, int count) {
  if (static_cast<int>(values.size()) == count)
    AppendIntListCell(out, values, kEmptyListSlots);
  else
    AppendIntListCell(out, Counted(values, count), kEmptyListSlots);
}

void RealList(std::string& out, const std::vector<double>& values, int count) {
  if (static_cast<int>(values.size()) == count)
    AppendRealListCell(out, values, kEmptyListSlots);
  else
    AppendRealListCell(out, Counted(values, count), kEmptyListSlots);
}

void CodeList(std::string& out, const std::vector<uint8_t>& values, int count) {
  if (static_cast<int>(values.size()) == count)
    AppendCodeListCell(out, values, kEmptyListSlots);
  else
    AppendCodeListCell(out, Counted(values, count), kEmptyListSlots);
}

// A model's matrix of link flags or gains, row by row.
template <class T>
std::vector<T> Flatten(const MatrixStore<T>& m) {
  // Rows and columns are 1-based, stored row by row. A 2×3 matrix gives
  // (1,1),(1,2),(1,3),(2,1),(2,2),(2,3).
  std::vector<T> out;
  out.reserve(static_cast<std::size_t>(m.rows()) * m.cols());
  for (int r = 1; r <= m.rows(); ++r)
    for (int c = 1; c <= m.cols(); ++c) out.push_back(m.at(r, c));
  return out;
}

// Code writes a uint8_t as an integer cell, not as a character. These wrappers choose the cell
// kind for each field.
void Code(std::string& out, uint8_t v) { AppendIntCell(out, v); }
void Int(std::string& out, long long v) { AppendIntCell(out, v); }
void Bool(std::string& out, bool v) { AppendBoolCell(out, v); }
void Text(std::string& out, std::string_view v) { AppendTextCell(out, v); }

// ---- header ----

// The processor name as it prefixes the columns: safe for the line, in Windows-1251.
std::string ColumnPrefix(const TProcArchive& a) { return Utf8ToCp1251(SafeCellText(a.procName)); }

// Every name is element + key followed by ';', so the header has one ';'-ended name per key, in
// key order.
template <std::size_t N>
void Names(std::string& out, std::string_view element, const std::array<std::string_view, N>& keys) {
  for (std::string_view key : keys) {
    out += element;
    out += key;
    out += ';';
  }
}

// ---- row ----

void ProcessorCells(std::string& out, const TProcessor& p, char dec) {
  // These cells follow the order of kProcKeys in the header. A cell added here needs a matching
  // key there, in the same place, or every later column shifts.
  Text(out, p.name);
  Text(out, p.comment);
  Code(out, p.status);
  Code(out, p.ActMode);
  Code(out, p.ReqMode);
  Int(out, p.EFN());
  Int(out, p.VSN());
  Int(out, p.TunN());
  Int(out, p.PVN());
  Int(out, p.PVOrderN);
  AppendRealCell(out, p.VesCV, dec);
  AppendRealCell(out, p.Penalty, dec);
  AppendRealCell(out, p.KPIPr, dec);
  Bool(out, p.ReCalcOn);
  Int(out, p.ServerN());
  Int(out, p.LinkN());
  Bool(out, p.OPCmode);
  Int(out, p.WDServerID);
  Text(out, p.IsAliveTag);
  Int(out, p.isAlive);
  Text(out, p.ItIsAliveTag);
  Int(out, p.heIsAlive);
  AppendRealCell(out, p.AliveTime, dec);
  Int(out, p.WDNum());
  Code(out, p.ControlMode);
  Int(out, p.VSID);
  Int(out, p.VSOrder);
  Int(out, p.MVindex);
  Int(out, p.CVindex);
  Int(out, p.DVindex);
  Int(out, p.POVindex);
  Int(out, p.CurVSID);
  Int(out, p.CurMVN);
  Int(out, p.CurCVN);
  Int(out, p.CurDVN);
  Int(out, p.CurPOVN);
}

// The record has no order of its own for a function: its number stands for it.
void EFCells(std::string& out, const TEF& ef, int number, char dec) {
  // The function's PVNum sets the length of all four lists, and it is also written as its own
  // cell.
  const int n = ef.PVNum();
  Text(out, ef.name);
  Text(out, ef.comment);
  Int(out, number);
  IntList(out, ef.PVID, n);
  IntList(out, ef.PVorder, n);
  RealList(out, ef.K, n);
  CodeList(out, ef.Ctrl, n);
  Code(out, ef.OptimizationDirect);
  Int(out, n);
  AppendRealCell(out, ef.c, dec);
  Int(out, ef.outputID);
  Int(out, ef.OutputOrder);
  AppendRealCell(out, ef.output, dec);
}

void VSCells(std::string& out, const TVarSet& vs, char dec) {
  // Each list is cut or zero-padded to the count written after it, so the list cells and the count
  // cells agree.
  IntList(out, vs.VarID, vs.VarN());
  IntList(out, vs.VarOrder, vs.VarN());
  IntList(out, vs.CV, vs.CVN());
  IntList(out, vs.MV, vs.MVN());
  IntList(out, vs.DV, vs.DVN());
  IntList(out, vs.POV, vs.POVN());
  Int(out, vs.VarN());
  Int(out, vs.CVN());
  Int(out, vs.MVN());
  Int(out, vs.DVN());
  Int(out, vs.POVN());
  Text(out, vs.name);
  Text(out, vs.comment);
  Int(out, vs.order);
  Code(out, vs.status);
  Code(out, vs.ActMode);
  Code(out, vs.ReqMode);
  AppendRealCell(out, vs.KPIVS, dec);
}

// The cells of one transfer function, in the order of kCellKeys.
void CellCells(std::string& out, const TTransferFunction& tf, char dec) {
  Int(out, tf.inputID);
  Int(out, tf.outputID);
  Int(out, tf.inputOrder);
  Int(out, tf.OutputOrder);
  AppendRealCell(out, tf.dispersion, dec);
  AppendRealCell(out, tf.freq, dec);
  AppendRealCell(out, tf.output, dec);
  Text(out, tf.num);
  Text(out, tf.denum);
  Text(out, tf.initial);
  Text(out, tf.expression.source);  // "str": the cell's formula
  AppendRealCell(out, tf.timeDelay, dec);
  AppendRealCell(out, tf.k, dec);
  AppendRealCell(out, tf.c, dec);
  Int(out, tf.typ);
}

// The link flags and gains are matrices; their cells hold them row by row as lists.
void TunCells(std::string& out, const TTuning& m, char dec) {
  Text(out, m.name);
  Text(out, m.comment);
  Int(out, m.order);
  // Both matrices use their own flattened size as the count, so they are never cut or padded.
  const auto ctrl = Flatten(m.Ctrl);
  CodeList(out, ctrl, static_cast<int>(ctrl.size()));
  const auto gains = Flatten(m.Kmodel);
  RealList(out, gains, static_cast<int>(gains.size()));
  RealList(out, m.T, m.MVN());
  RealList(out, m.K0, m.MVN());
  IntList(out, m.HVID, m.HVN());
  IntList(out, m.VVID, m.VVN());
  IntList(out, m.HVOrder, m.HVN());
  IntList(out, m.VVOrder, m.VVN());
  IntList(out, m.MVI, m.MVN());
  IntList(out, m.CVI, m.CVN());
  IntList(out, m.DVI, m.DVN());
  Int(out, m.HVN());
  Int(out, m.VVN());
  Int(out, m.MVN());
  Int(out, m.CVN());
  Int(out, m.DVN());
  Int(out, m.AssociatedVSID);
  Int(out, m.AssociatedVSOrder);
  Bool(out, m.IRegulatorOn);
  Bool(out, m.InitNeeded);
  // The i-over-HVN, j-over-VVN nesting must match BuildHeader's TF(i-o) name loop, or cells would
  // land under the wrong names.
  for (int i = 1; i <= m.HVN(); ++i)
    for (int j = 1; j <= m.VVN(); ++j) CellCells(out, m.cells.at(i, j), dec);
}

// The trajectory block always has its 100 slots.
void TrajectoryCell(std::string& out, const std::vector<double>& trajectory) {
  // Always kTrajectorySlots values: a shorter trajectory is padded with zeros, a longer one is
  // cut.
  if (trajectory.size() == static_cast<std::size_t>(kTrajectorySlots)) {
    AppendRealListCell(out, trajectory, kTrajectorySlots);
  } else {
    AppendRealListCell(out, Counted(trajectory, kTrajectorySlots), kTrajectorySlots);
  }
}

// One archive column of a variable: its name and the writer of its cell, side by side, so that a
// column cannot get another's cell.
struct VarColumn {
  // A column's key and its cell writer live in one entry, so the header name and the written value
  // cannot drift apart.
  std::string_view key;
  void (*write)(std::string& out, const TVar& v, char dec);
};

// The entry order is the column order. Some keys write fields with other names: "OldProcValue"
// writes OldValue, "RemoteLocalStatus" writes servicemode, and both "averageA" and "KalmanSpeed"
// write Kalman. Always go by the key.
constexpr VarColumn kVarColumns[] = {
    {"Name", [](std::string& out, const TVar& v, char) { Text(out, v.name); }},
    {"Unitstr", [](std::string& out, const TVar& v, char) { Text(out, v.unitstr); }},
    {"Comment", [](std::string& out, const TVar& v, char) { Text(out, v.comment); }},
    {"Order", [](std::string& out, const TVar& v, char) { Int(out, v.Order); }},
    {"io", [](std::string& out, const TVar& v, char) { Code(out, v.io); }},
    {"role", [](std::string& out, const TVar& v, char) { Code(out, v.role); }},
    {"EventType", [](std::string& out, const TVar& v, char) { Code(out, v.EventType); }},
    {"ProcValue", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.ProcValue, dec); }},
    {"CalcValue", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.CalcValue, dec); }},
    {"CorrValue", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.CorrValue, dec); }},
    {"InitValue", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.InitValue, dec); }},
    {"OldProcValue", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.OldValue, dec); }},
    {"OldCalcValue", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.OldCalcValue, dec); }},
    {"OldCorrValue", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.OldCorrValue, dec); }},
    {"SSvalue", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.SSvalue, dec); }},
    {"ValueStatus", [](std::string& out, const TVar& v, char) { Code(out, v.ValueStatus); }},
    {"SV", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.SV, dec); }},
    {"EV", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.EV, dec); }},
    {"limited", [](std::string& out, const TVar& v, char) { Bool(out, v.limited); }},
    {"LimitMin", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.LimitMin, dec); }},
    {"LimitMax", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.LimitMax, dec); }},
    {"TrendMin", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.TrendMin, dec); }},
    {"TrendMax", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.TrendMax, dec); }},
    {"ControlMin", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.ControlMin, dec); }},
    {"ControlMax", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.ControlMax, dec); }},
    {"move", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.move, dec); }},
    {"MaxMoveUp", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.MaxMoveUp, dec); }},
    {"MaxMoveDown", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.MaxMoveDown, dec); }},
    {"MinMove", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.MinMove, dec); }},
    {"MoveControl", [](std::string& out, const TVar& v, char) { Bool(out, v.MoveControl); }},
    {"timeLimit", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.timeLimit, dec); }},
    {"timeLimitLeft", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.timeLimitLeft, dec); }},
    {"ProcAverage", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.ProcAverage, dec); }},
    {"CalcAverage", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.CalcAverage, dec); }},
    {"CorrAverage", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.CorrAverage, dec); }},
    {"OldProcAverage", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.OldProcAverage, dec); }},
    {"OldCalcAverage", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.OldCalcAverage, dec); }},
    {"OldCorrAverage", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.OldCorrAverage, dec); }},
    {"averageTime", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.averageTime, dec); }},
    {"averageA", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.Kalman, dec); }},
    {"AlarmH", [](std::string& out, const TVar& v, char) { Bool(out, v.AlarmH); }},
    {"AlarmL", [](std::string& out, const TVar& v, char) { Bool(out, v.AlarmL); }},
    {"ActMode", [](std::string& out, const TVar& v, char) { Code(out, v.ActMode); }},
    {"ReqMode", [](std::string& out, const TVar& v, char) { Code(out, v.ReqMode); }},
    {"priority", [](std::string& out, const TVar& v, char) { Int(out, v.priority); }},
    {"priorityCV", [](std::string& out, const TVar& v, char) { Int(out, v.priorityCV); }},
    {"xfactor", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.xfactor, dec); }},
    {"tr", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.tr, dec); }},
    {"deviationHi", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.deviationHi, dec); }},
    {"deviationLow", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.deviationLow, dec); }},
    {"validateTime", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.validateTime, dec); }},
    {"LabMode", [](std::string& out, const TVar& v, char) { Bool(out, v.LabMode); }},
    {"LabPeriod", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.LabPeriod, dec); }},
    {"LabLeft", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.LabLeft, dec); }},
    {"LabLastValue", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.LabLastValue, dec); }},
    {"LabTime", [](std::string& out, const TVar& v, char) { Text(out, v.LabTime); }},
    {"CalibrationStatus", [](std::string& out, const TVar& v, char) { Code(out, v.CalibrationStatus); }},
    {"predictionValue", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.predictionValue, dec); }},
    {"predictionError", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.predictionError, dec); }},
    {"predictionRaw", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.predictionRaw, dec); }},
    {"SSdetected", [](std::string& out, const TVar& v, char) { Bool(out, v.SSdetected); }},
    {"calibrationHiLimitAction", [](std::string& out, const TVar& v, char) { Bool(out, v.calibrationHiLimitAction); }},
    {"calibrationLoLimitAction", [](std::string& out, const TVar& v, char) { Bool(out, v.calibrationLoLimitAction); }},
    {"calibrationHiLimit", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.calibrationHiLimit, dec); }},
    {"calibrationLoLimit", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.calibrationLoLimit, dec); }},
    {"innovation", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.innovation, dec); }},
    {"predictionControl", [](std::string& out, const TVar& v, char) { Bool(out, v.predictionControl); }},
    {"CalibrationMaxLimit", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.CalibrationMaxLimit, dec); }},
    {"KalmanSpeed", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.Kalman, dec); }},
    {"maxInnovationSize", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.maxInnovationSize, dec); }},
    {"AverageControl", [](std::string& out, const TVar& v, char) { Bool(out, v.AverageControl); }},
    {"HLcontrol", [](std::string& out, const TVar& v, char) { Bool(out, v.HLcontrol); }},
    {"LLcontrol", [](std::string& out, const TVar& v, char) { Bool(out, v.LLcontrol); }},
    {"LimitStatus", [](std::string& out, const TVar& v, char) { Code(out, v.LimitStatus); }},
    {"Trajectory", [](std::string& out, const TVar& v, char) { TrajectoryCell(out, v.Trajectory); }},
    {"WDStatus", [](std::string& out, const TVar& v, char) { Code(out, v.WDStatus); }},
    {"HealthStatus", [](std::string& out, const TVar& v, char) { Bool(out, v.HealthStatus); }},
    {"MVOutput", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.MVOutput, dec); }},
    {"OutputError", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.OutputError, dec); }},
    {"OutputErrorAction", [](std::string& out, const TVar& v, char) { Code(out, v.OutputErrorAction); }},
    {"varStatus", [](std::string& out, const TVar& v, char) { Code(out, v.varStatus); }},
    {"TimeFilter", [](std::string& out, const TVar& v, char) { Int(out, v.TimeFilter); }},
    {"LabHiLimit", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.LabHiLimit, dec); }},
    {"LabLoLimit", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.LabLoLimit, dec); }},
    {"LabValue", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.LabValue, dec); }},
    {"LabUpdateStatus", [](std::string& out, const TVar& v, char) { Code(out, v.LabUpdateStatus); }},
    {"CalibrationControl", [](std::string& out, const TVar& v, char) { Bool(out, v.CalibrationControl); }},
    {"RemoteLocalStatus", [](std::string& out, const TVar& v, char) { Bool(out, v.servicemode); }},
    {"LabValidationStatus", [](std::string& out, const TVar& v, char) { Code(out, v.LabValidationStatus); }},
    {"LabUpdateRequest", [](std::string& out, const TVar& v, char) { Code(out, v.LabUpdateRequest); }},
    {"FlagLimitDev", [](std::string& out, const TVar& v, char) { Bool(out, v.FlagLimitDev); }},
    {"LabUpdateTime", [](std::string& out, const TVar& v, char) { Text(out, v.LabUpdateTime); }},
    {"WDAction", [](std::string& out, const TVar& v, char) { Code(out, v.WDAction); }},
};

// The header's names (kPVKeys) are these columns', in the same order.
constexpr bool ColumnsAreTheHeaders() {
  // Checked at compile time: the count and every key must equal kPVKeys, entry by entry.
  if (std::size(kVarColumns) != kPVKeys.size()) return false;
  for (std::size_t i = 0; i < kPVKeys.size(); ++i)
    if (kVarColumns[i].key != kPVKeys[i]) return false;
  return true;
}
static_assert(ColumnsAreTheHeaders(), "kVarColumns and kPVKeys name different columns");

void VarCells(std::string& out, const TVar& v, char dec) {
  for (const VarColumn& column : kVarColumns) column.write(out, v, dec);
}

// Every builder goes through this, so an unbound archive raises ArchiveError instead of
// dereferencing null.
const TProcessor& Proc(const TProcArchive& a) {
  if (a.p == nullptr) throw ArchiveError(a.archName, "the archive is not bound to a processor");
  return *a.p;
}

std::filesystem::path PathOf(const TProcArchive& a) { return std::filesystem::path(a.archName); }

// Builds the header when the structure has changed since it was last built.
void RefreshHeader(TProcArchive& a) {
  // The header is rebuilt only when it is empty or the layout changed. A change of the processor's
  // name alone keeps the cached header; init clears it. Setting knownSize to -1 makes the next
  // append check the file's header.
  auto layout = ArchiveLayout(Proc(a));
  if (!a.header.empty() && layout == a.layout) return;
  a.header = BuildHeader(a);
  a.layout = std::move(layout);
  a.knownSize = -1;
}

// The key a column is paired by in a migration: its name after "<processor>.", or the whole name.
std::string_view PairKey(std::string_view name, std::string_view prefix) {
  // With prefix "Unit1", "Unit1.PV3.Name" gives "PV3.Name" and "Time" stays "Time". "Unit10.X"
  // also stays whole, because the character after the prefix is '0', not '.'.
  if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix && name[prefix.size()] == '.')
    return name.substr(prefix.size() + 1);
  return name;
}

}  // namespace

void init(TProcArchive& a, const std::filesystem::path& way, std::string_view procName, TProcessor& proc,
          std::string_view file_stem) {
  // Binding resets the cached header, layout, known size and row order, so the first save checks
  // the file.
  a.procName = std::string(procName);
  a.p = &proc;
  const std::string stem = file_stem.empty() ? SafeFileName(procName) : std::string(file_stem);
  a.archName = (way / (stem + std::string(kArchiveExtension))).string();
  a.inited = true;
  a.header.clear();
  a.layout.clear();
  a.knownSize = -1;
  ForgetRowOrder(a);
}

std::filesystem::path OldCopyPath(const std::filesystem::path& archName) {
  // The extension test ignores ASCII case: "UNIT1.ARC" gives "UNIT1_old.arc". A name without the
  // extension keeps all of it, so "Unit1.txt" gives "Unit1.txt_old.arc".
  std::string name = archName.filename().string();
  if (name.size() >= kArchiveExtension.size() &&
      LowerAscii(name.substr(name.size() - kArchiveExtension.size())) == kArchiveExtension)
    name.resize(name.size() - kArchiveExtension.size());
  return archName.parent_path() / (name + std::string(kOldCopySuffix));
}

std::vector<int> ArchiveVariableOrder(const TProcessor& proc) {
  std::vector<int> order;
  order.reserve(static_cast<std::size_t>(proc.PVN()));
  // Each variable has one role, so it appears once, in the first role group that matches it,
  // ordered by number.
  for (uint8_t role : {kCV, kMV, kDV, kPOV})
    for (int n = 1; n <= proc.PVN(); ++n)
      if (proc.var(n).role == role) order.push_back(n);
  // Variables with any other role follow, in number order, so every variable appears exactly once.
  for (int n = 1; n <= proc.PVN(); ++n) {
    const uint8_t r = proc.var(n).role;
    if (r != kCV && r != kMV && r != kDV && r != kPOV) order.push_back(n);
  }
  return order;
}

std::vector<int32_t> ArchiveLayout(const TProcessor& proc) {
  // Example: 1 EF, 1 VS, 1 model of 2×3, 0 servers, 1 link, 0 WDs and 2 variables with Orders 7
  // and 4 give {1,1,1,2,3,0,1,0,2,7,4}. Names are not part of the layout.
  std::vector<int32_t> layout = {proc.EFN(), proc.VSN(), proc.TunN()};
  for (const auto& m : proc.models) {
    layout.push_back(m.HVN());
    layout.push_back(m.VVN());
  }
  layout.push_back(proc.ServerN());
  layout.push_back(proc.LinkN());
  layout.push_back(proc.WDNum());
  layout.push_back(proc.PVN());
  for (int n : ArchiveVariableOrder(proc)) layout.push_back(proc.var(n).Order);
  return layout;
}

std::string BuildHeader(const TProcArchive& a) {
  const TProcessor& p = Proc(a);
  const std::string prefix = ColumnPrefix(a);
  std::string out;
  out.reserve(64 * 1024);
  // The time column comes first, matching the time cell that opens each row.
  out += kTimeColumn;
  out += ';';
  Names(out, prefix + ".", kProcKeys);
  for (int n = 1; n <= p.EFN(); ++n) Names(out, prefix + ".EF" + std::to_string(n) + ".", kEFKeys);
  for (int n = 1; n <= p.VSN(); ++n) Names(out, prefix + ".VS" + std::to_string(n) + ".", kVSKeys);
  for (int n = 1; n <= p.TunN(); ++n) {
    const std::string model = prefix + ".Tun" + std::to_string(n) + ".";
    Names(out, model, kTunKeys);
    const TTuning& m = p.models[n];
    for (int i = 1; i <= m.HVN(); ++i)
      for (int j = 1; j <= m.VVN(); ++j)
        Names(out, model + "TF(i" + std::to_string(i) + "-o" + std::to_string(j) + ").", kCellKeys);
  }
  for (int n = 1; n <= p.ServerN(); ++n)
    Names(out, prefix + ".Server" + std::to_string(n) + ".", kServerKeys);
  for (int n = 1; n <= p.LinkN(); ++n) Names(out, prefix + ".Link" + std::to_string(n) + ".", kLinkKeys);
  for (int n = 1; n <= p.WDNum(); ++n) Names(out, prefix + ".WD" + std::to_string(n) + ".", kWDKeys);
  // Variable columns are named by the variable's Order, not its number, and follow
  // ArchiveVariableOrder, as the row does.
  for (int n : ArchiveVariableOrder(p))
    Names(out, prefix + ".PV" + std::to_string(p.var(n).Order) + ".", kPVKeys);
  return out;
}

// The block order must match BuildHeader: time, processor, EFs, VSs, models, servers, links, WDs,
// variables. The decimal separator comes from fs.
void AppendRow(std::string& out, const TProcArchive& a, CivilSeconds t, const FormatSettings& fs) {
  const TProcessor& p = Proc(a);
  const char dec = fs.DecimalSeparator;
  out += RowTimeText(t, fs);
  out += ';';
  ProcessorCells(out, p, dec);
  // EFs pass their number as the order cell, because the function record has no order of its own.
  for (int n = 1; n <= p.EFN(); ++n) EFCells(out, p.efs[n], n, dec);
  for (const auto& vs : p.varsets) VSCells(out, vs, dec);
  for (const auto& m : p.models) TunCells(out, m, dec);
  for (const auto& s : p.servers) {
    Text(out, s.name);
    Text(out, s.alias);
  }
  for (const auto& l : p.links) {
    Int(out, l.VarID);
    Int(out, l.VarOrder);
    Int(out, l.ServerID);
    Text(out, l.Tag);
    Code(out, l.LinkDir);
    Code(out, l.LinkHealth);
    Text(out, l.Attr);
  }
  for (const auto& w : p.wdlinks) {
    Int(out, w.VarID);
    Int(out, w.VarOrder);
    Int(out, w.ServerID);
    Text(out, w.Tag);
    Text(out, w.TagReqMode);
    Code(out, w.Action);
    Int(out, w.Value);
  }
  // Uses the same order as the header's PV names, so each variable's cells sit under its own
  // names.
  for (int n : ArchiveVariableOrder(p)) VarCells(out, p.var(n), dec);
}

std::string BuildRow(const TProcArchive& a, CivilSeconds t, const FormatSettings& fs) {
  std::string out;
  // The reservation only avoids regrowth; the row can grow beyond it.
  out.reserve(16 * 1024);
  AppendRow(out, a, t, fs);
  return out;
}

void rewriteArch(TProcArchive& a) {
  RefreshHeader(a);
  // Any earlier rows are discarded. The returned size becomes knownSize, so the next append can
  // check against it.
  a.knownSize = WriteWholeFile(PathOf(a), a.header + "\r\n");
  NoteHeaderOnly(a, a.knownSize);
  a.writed = true;
}

void CheckHeader(TProcArchive& a) {
  RefreshHeader(a);
  // The stored line is compared with the cached header as is, both in Windows-1251.
  const auto first = ReadFirstLine(PathOf(a));
  // A missing or empty first line gets a fresh header-only file.
  if (!first || first->empty()) {
    rewriteArch(a);
    return;
  }
  // Any difference, even a single name, triggers a full migration.
  if (*first != a.header) {
    MigrateArchive(a);
    return;
  }
  // The header matches, so the current size becomes the point the next append expects.
  a.knownSize = static_cast<int64_t>(std::filesystem::file_size(PathOf(a)));
  ForgetRowOrder(a);
}

void MigrateArchive(TProcArchive& a) {
  RefreshHeader(a);
  const std::filesystem::path path = PathOf(a);
  const std::filesystem::path old = OldCopyPath(path);
  // The copy is made first, and rows are read from it, so the archive itself can be replaced.
  CopyArchiveFile(path, old);

  LineReader reader(old);
  std::string_view line;
  bool too_long = false;
  std::string old_header_line;
  // A missing or too-long first line gives an empty old header. Then no column pairs, and every
  // migrated cell is empty.
  if (reader.Next(line, too_long) && !too_long) old_header_line = std::string(line);
  const ArchiveHeader old_header(old_header_line);
  const ArchiveHeader new_header(a.header);

  // Pair each new column with the first old column of the same name (after the processor name).
  const std::string old_prefix = old_header.ProcName();
  const std::string new_prefix = ColumnPrefix(a);
  std::unordered_map<std::string_view, int> old_columns;
  // Filling from the last column to the first lets earlier columns overwrite later ones, so the
  // first of several same-keyed columns wins. The keys are views into old_header, which outlives
  // the map.
  for (int i = old_header.size(); i >= 1; --i) old_columns[PairKey(old_header.name(i), old_prefix)] = i;
  // source[j-1] is the old column number for new column j, or 0 when none matches.
  std::vector<int> source(static_cast<std::size_t>(new_header.size()), 0);
  for (int j = 1; j <= new_header.size(); ++j) {
    const auto it = old_columns.find(PairKey(new_header.name(j), new_prefix));
    if (it != old_columns.end()) source[j - 1] = it->second;
  }
  // wanted holds the sorted, distinct old columns to extract, and place maps each old column to
  // its slot in cells. For source {1,0,5,5,3}, wanted is {1,3,5}, with place[1]=0, place[3]=1 and
  // place[5]=2.
  std::vector<int> wanted;
  for (int s : source)
    if (s > 0) wanted.push_back(s);
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  std::vector<int> place(static_cast<std::size_t>(old_header.size()) + 1, -1);
  for (std::size_t k = 0; k < wanted.size(); ++k) place[wanted[k]] = static_cast<int>(k);
  // The views point into the current line and are valid only until the next reader.Next.
  std::vector<std::string_view> cells(wanted.size());

  // The new file is written beside the archive and renamed over it at Commit.
  ArchiveReplacement out(path);
  out.Append(a.header);
  out.Append("\r\n");
  std::string row;
  while (reader.Next(line, too_long)) {
    if (too_long || line.empty()) continue;  // kept in the old copy
    SplitRow(line, wanted, cells);
    row.clear();
    // Every new column ends with ';', and only paired columns get a cell. With source {1,0,3}, a
    // row "a;b;c" becomes "a;;c;".
    for (int s : source) {
      if (s > 0) row += cells[place[s]];
      row += ';';
    }
    row += "\r\n";
    out.Append(row);
  }
  // Commit's size becomes knownSize, so the next save appends without rechecking.
  a.knownSize = out.Commit();
  ForgetRowOrder(a);
  a.writed = true;
}

void saveParam(TProcArchive& a, TimePoint now, const FormatSettings& fs) {
  // An unbound archive writes nothing and raises nothing.
  if (!a.inited || a.p == nullptr) return;
  RefreshHeader(a);
  std::string row;
  // A guess at the row's size from the header's; the string grows past it if needed.
  row.reserve(a.header.size() / 2 + 1024);
  const CivilSeconds t = LocalCivilSeconds(now);
  // The row is complete in memory before any file access, so a failed write never leaves a partial
  // row.
  AppendRow(row, a, t, fs);
  row += "\r\n";
  const std::filesystem::path path = PathOf(a);
  int64_t size = 0;
  // Fails when the file is not at knownSize. CheckHeader then rewrites, migrates or adopts the
  // file and sets knownSize, and the append is retried once.
  if (!AppendArchiveRow(path, row, a.knownSize, size)) {
    // The file is new, or not as this writer left it: check its header first.
    CheckHeader(a);
    if (!AppendArchiveRow(path, row, a.knownSize, size))
      throw ArchiveError(path, "the archive " + path.string() + " changed while a row was being written");
  }
  // Called with the old knownSize before it is updated, so it sees where the new row starts and
  // ends.
  NoteAppendedRow(a, a.knownSize, size, t);
  a.knownSize = size;
}

}  // namespace velmora
