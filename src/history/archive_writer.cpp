// The archive writer: header and row building, the whole-row append, rewrite and migration.
#include "history/archive_writer.h"

#include <algorithm>
#include <span>
#include <unordered_map>

#include "history/archive_cells.h"
#include "history/archive_columns.h"
#include "history/archive_file.h"
#include "history/archive_reader.h"
#include "history/archive_rollover.h"
#include "history/archive_row_order.h"
#include "history/archive_seek.h"
#include "model/coded_values.h"
#include "model/processor_record.h"
#include "model/text_codec.h"

namespace velmora {
namespace {

using namespace archive;

// ---- lists with a count: the first `count` entries (missing ones 0), or the empty-list slots ----

template <class T>
std::vector<T> Counted(const std::vector<T>& values, int count) {
  // A negative count gives an empty list; shorter input is padded with T{}, longer input
  // truncated. Example: {4, 5} with count 3 gives {4, 5, 0}.
  std::vector<T> out(static_cast<std::size_t>(std::max(count, 0)), T{});
  for (std::size_t i = 0; i < out.size() && i < values.size(); ++i) out[i] = values[i];
  return out;
}

void IntList(std::string& out, const std::vector<int32_t>& values, int count) {
  // When the size already matches, the values go out as they are, without the Counted copy.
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
  std::vector<T> out;
  // Rows and columns are 1-based; the output is row by row. Example: a 2x3 matrix gives a11, a12,
  // a13, a21, a22, a23.
  out.reserve(static_cast<std::size_t>(m.rows()) * m.cols());
  for (int r = 1; r <= m.rows(); ++r)
    for (int c = 1; c <= m.cols(); ++c) out.push_back(m.at(r, c));
  return out;
}

void Code(std::string& out, uint8_t v) { AppendIntCell(out, v); }
void Int(std::string& out, long long v) { AppendIntCell(out, v); }
void Bool(std::string& out, bool v) { AppendBoolCell(out, v); }
void Text(std::string& out, std::string_view v) { AppendTextCell(out, v); }

// ---- header ----

// The processor name as it prefixes the columns: safe for the line, in Windows-1251.
std::string ColumnPrefix(const TProcArchive& a) { return Utf8ToCp1251(SafeCellText(a.procName)); }

// Appends element + key + ";" for each key, the last one included. Example: element "P.VS1." with
// keys {"CV", "MV"} gives "P.VS1.CV;P.VS1.MV;".
template <std::size_t N>
void Names(std::string& out, std::string_view element, const std::array<std::string_view, N>& keys) {
  for (std::string_view key : keys) {
    out += element;
    out += key;
    out += ';';
  }
}

// ---- row ----

// One archive column of a record: its name and the writer of its cell side by side, so that a
// column cannot get another's cell. Every table is checked against its group's keys at compile time.
template <class Record>
struct ColumnOf {
  // The column's name after its group prefix; it must equal the group's key at the same position.
  std::string_view key;
  // Appends this column's cell for the record; dec is the decimal separator, used only by the
  // real-valued writers.
  void (*write)(std::string& out, const Record& r, char dec);
};

// Needs the same count and the same keys in the same order. Used in static_asserts, so a column
// added, dropped or moved in one list but not the other stops the build.
template <class Record, std::size_t N, std::size_t M>
constexpr bool SameKeys(const ColumnOf<Record> (&columns)[N], const std::array<std::string_view, M>& keys) {
  if (N != M) return false;
  for (std::size_t i = 0; i < N; ++i)
    if (columns[i].key != keys[i]) return false;
  return true;
}

template <class Record, std::size_t N>
void WriteCells(std::string& out, const ColumnOf<Record> (&columns)[N], const Record& r, char dec) {
  // Cells are written in the table's order, which the static_assert ties to the header's key
  // order.
  for (const ColumnOf<Record>& column : columns) column.write(out, r, dec);
}

// The processor's own columns. The row writes them right after the time cell, matching the
// header's first group.
constexpr ColumnOf<TProcessor> kProcColumns[] = {
    {"name", [](std::string& out, const TProcessor& p, char) { Text(out, p.name); }},
    {"comment", [](std::string& out, const TProcessor& p, char) { Text(out, p.comment); }},
    {"status", [](std::string& out, const TProcessor& p, char) { Code(out, p.status); }},
    {"ActMode", [](std::string& out, const TProcessor& p, char) { Code(out, p.ActMode); }},
    {"ReqMode", [](std::string& out, const TProcessor& p, char) { Code(out, p.ReqMode); }},
    {"EFN", [](std::string& out, const TProcessor& p, char) { Int(out, p.EFN()); }},
    {"VSN", [](std::string& out, const TProcessor& p, char) { Int(out, p.VSN()); }},
    {"TunN", [](std::string& out, const TProcessor& p, char) { Int(out, p.TunN()); }},
    {"PVN", [](std::string& out, const TProcessor& p, char) { Int(out, p.PVN()); }},
    {"PVOrderN", [](std::string& out, const TProcessor& p, char) { Int(out, p.PVOrderN); }},
    {"VesCV", [](std::string& out, const TProcessor& p, char dec) { AppendRealCell(out, p.VesCV, dec); }},
    {"Penalty", [](std::string& out, const TProcessor& p, char dec) { AppendRealCell(out, p.Penalty, dec); }},
    {"KPIPr", [](std::string& out, const TProcessor& p, char dec) { AppendRealCell(out, p.KPIPr, dec); }},
    {"ReCalcOn", [](std::string& out, const TProcessor& p, char) { Bool(out, p.ReCalcOn); }},
    {"ServerN", [](std::string& out, const TProcessor& p, char) { Int(out, p.ServerN()); }},
    {"LinkN", [](std::string& out, const TProcessor& p, char) { Int(out, p.LinkN()); }},
    {"OPCmode", [](std::string& out, const TProcessor& p, char) { Bool(out, p.OPCmode); }},
    {"WDServerID", [](std::string& out, const TProcessor& p, char) { Int(out, p.WDServerID); }},
    {"IsAliveTag", [](std::string& out, const TProcessor& p, char) { Text(out, p.IsAliveTag); }},
    {"isAlive", [](std::string& out, const TProcessor& p, char) { Int(out, p.isAlive); }},
    {"ItIsAliveTag", [](std::string& out, const TProcessor& p, char) { Text(out, p.ItIsAliveTag); }},
    {"heIsAlive", [](std::string& out, const TProcessor& p, char) { Int(out, p.heIsAlive); }},
    {"AliveTime",
     [](std::string& out, const TProcessor& p, char dec) { AppendRealCell(out, p.AliveTime, dec); }},
    {"WDNum", [](std::string& out, const TProcessor& p, char) { Int(out, p.WDNum()); }},
    {"ControlMode", [](std::string& out, const TProcessor& p, char) { Code(out, p.ControlMode); }},
    {"VSID", [](std::string& out, const TProcessor& p, char) { Int(out, p.VSID); }},
    {"VSOrder", [](std::string& out, const TProcessor& p, char) { Int(out, p.VSOrder); }},
    {"MVindex", [](std::string& out, const TProcessor& p, char) { Int(out, p.MVindex); }},
    {"CVindex", [](std::string& out, const TProcessor& p, char) { Int(out, p.CVindex); }},
    {"DVindex", [](std::string& out, const TProcessor& p, char) { Int(out, p.DVindex); }},
    {"POVindex", [](std::string& out, const TProcessor& p, char) { Int(out, p.POVindex); }},
    {"CurVSID", [](std::string& out, const TProcessor& p, char) { Int(out, p.CurVSID); }},
    {"CurMVN", [](std::string& out, const TProcessor& p, char) { Int(out, p.CurMVN); }},
    {"CurCVN", [](std::string& out, const TProcessor& p, char) { Int(out, p.CurCVN); }},
    {"CurDVN", [](std::string& out, const TProcessor& p, char) { Int(out, p.CurDVN); }},
    {"CurPOVN", [](std::string& out, const TProcessor& p, char) { Int(out, p.CurPOVN); }},
};
// Without this check a table out of step with kProcKeys would shift every later cell under the
// wrong column name.
static_assert(SameKeys(kProcColumns, kProcKeys), "kProcColumns and kProcKeys name different columns");

// The record has no order of its own for a function: its number stands for it.
struct NumberedEF {
  // Refers to the function in the processor; each NumberedEF is a temporary that lives for one
  // WriteCells call.
  const TEF& ef;
  // The function's 1-based index, written as its "order" cell.
  int number;
};

// The keys, the "name " with its trailing blank included, must match kEFKeys exactly. PVID,
// PVorder, K and Ctrl are each padded or cut to PVNum.
constexpr ColumnOf<NumberedEF> kEFColumns[] = {
    {"name ", [](std::string& out, const NumberedEF& e, char) { Text(out, e.ef.name); }},
    {"comment", [](std::string& out, const NumberedEF& e, char) { Text(out, e.ef.comment); }},
    {"order", [](std::string& out, const NumberedEF& e, char) { Int(out, e.number); }},
    {"PVID", [](std::string& out, const NumberedEF& e, char) { IntList(out, e.ef.PVID, e.ef.PVNum()); }},
    {"PVorder",
     [](std::string& out, const NumberedEF& e, char) { IntList(out, e.ef.PVorder, e.ef.PVNum()); }},
    {"K", [](std::string& out, const NumberedEF& e, char) { RealList(out, e.ef.K, e.ef.PVNum()); }},
    {"Ctrl", [](std::string& out, const NumberedEF& e, char) { CodeList(out, e.ef.Ctrl, e.ef.PVNum()); }},
    {"OptimizationDirect",
     [](std::string& out, const NumberedEF& e, char) { Code(out, e.ef.OptimizationDirect); }},
    {"PVNum", [](std::string& out, const NumberedEF& e, char) { Int(out, e.ef.PVNum()); }},
    {"c", [](std::string& out, const NumberedEF& e, char dec) { AppendRealCell(out, e.ef.c, dec); }},
    {"OutputID", [](std::string& out, const NumberedEF& e, char) { Int(out, e.ef.outputID); }},
    {"outputOrder", [](std::string& out, const NumberedEF& e, char) { Int(out, e.ef.OutputOrder); }},
    {"output",
     [](std::string& out, const NumberedEF& e, char dec) { AppendRealCell(out, e.ef.output, dec); }},
};
static_assert(SameKeys(kEFColumns, kEFKeys), "kEFColumns and kEFKeys name different columns");

// Each id list is sized by its own count: VarID and VarOrder by VarN, CV by CVN, MV by MVN, and so
// on.
constexpr ColumnOf<TVarSet> kVSColumns[] = {
    {"VarID", [](std::string& out, const TVarSet& vs, char) { IntList(out, vs.VarID, vs.VarN()); }},
    {"VarOrder", [](std::string& out, const TVarSet& vs, char) { IntList(out, vs.VarOrder, vs.VarN()); }},
    {"CV", [](std::string& out, const TVarSet& vs, char) { IntList(out, vs.CV, vs.CVN()); }},
    {"MV", [](std::string& out, const TVarSet& vs, char) { IntList(out, vs.MV, vs.MVN()); }},
    {"DV", [](std::string& out, const TVarSet& vs, char) { IntList(out, vs.DV, vs.DVN()); }},
    {"POV", [](std::string& out, const TVarSet& vs, char) { IntList(out, vs.POV, vs.POVN()); }},
    {"VarN", [](std::string& out, const TVarSet& vs, char) { Int(out, vs.VarN()); }},
    {"CVN", [](std::string& out, const TVarSet& vs, char) { Int(out, vs.CVN()); }},
    {"MVN", [](std::string& out, const TVarSet& vs, char) { Int(out, vs.MVN()); }},
    {"DVN", [](std::string& out, const TVarSet& vs, char) { Int(out, vs.DVN()); }},
    {"POVN", [](std::string& out, const TVarSet& vs, char) { Int(out, vs.POVN()); }},
    {"name", [](std::string& out, const TVarSet& vs, char) { Text(out, vs.name); }},
    {"comment", [](std::string& out, const TVarSet& vs, char) { Text(out, vs.comment); }},
    {"order", [](std::string& out, const TVarSet& vs, char) { Int(out, vs.order); }},
    {"status", [](std::string& out, const TVarSet& vs, char) { Code(out, vs.status); }},
    {"ActMode", [](std::string& out, const TVarSet& vs, char) { Code(out, vs.ActMode); }},
    {"ReqMode", [](std::string& out, const TVarSet& vs, char) { Code(out, vs.ReqMode); }},
    {"KPIVS", [](std::string& out, const TVarSet& vs, char dec) { AppendRealCell(out, vs.KPIVS, dec); }},
};
static_assert(SameKeys(kVSColumns, kVSKeys), "kVSColumns and kVSKeys name different columns");

// One transfer function of a model's matrix; the "str" cell holds the source text of its
// expression.
constexpr ColumnOf<TTransferFunction> kCellColumns[] = {
    {"inputID", [](std::string& out, const TTransferFunction& tf, char) { Int(out, tf.inputID); }},
    {"outputID", [](std::string& out, const TTransferFunction& tf, char) { Int(out, tf.outputID); }},
    {"inputOrder", [](std::string& out, const TTransferFunction& tf, char) { Int(out, tf.inputOrder); }},
    {"OutputOrder", [](std::string& out, const TTransferFunction& tf, char) { Int(out, tf.OutputOrder); }},
    {"dispersion", [](std::string& out, const TTransferFunction& tf,
                      char dec) { AppendRealCell(out, tf.dispersion, dec); }},
    {"freq",
     [](std::string& out, const TTransferFunction& tf, char dec) { AppendRealCell(out, tf.freq, dec); }},
    {"output",
     [](std::string& out, const TTransferFunction& tf, char dec) { AppendRealCell(out, tf.output, dec); }},
    {"num", [](std::string& out, const TTransferFunction& tf, char) { Text(out, tf.num); }},
    {"denum", [](std::string& out, const TTransferFunction& tf, char) { Text(out, tf.denum); }},
    {"initial", [](std::string& out, const TTransferFunction& tf, char) { Text(out, tf.initial); }},
    {"str", [](std::string& out, const TTransferFunction& tf, char) { Text(out, tf.expression.source); }},
    {"timeDelay",
     [](std::string& out, const TTransferFunction& tf, char dec) { AppendRealCell(out, tf.timeDelay, dec); }},
    {"k", [](std::string& out, const TTransferFunction& tf, char dec) { AppendRealCell(out, tf.k, dec); }},
    {"c", [](std::string& out, const TTransferFunction& tf, char dec) { AppendRealCell(out, tf.c, dec); }},
    {"typ", [](std::string& out, const TTransferFunction& tf, char) { Int(out, tf.typ); }},
};
static_assert(SameKeys(kCellColumns, kCellKeys), "kCellColumns and kCellKeys name different columns");

// The link flags and gains are matrices; their cells hold them row by row as lists.
void FlagMatrix(std::string& out, const TTuning& m) {
  // The count is the flattened size itself, so the list is written whole, never padded or cut.
  const auto ctrl = Flatten(m.Ctrl);
  CodeList(out, ctrl, static_cast<int>(ctrl.size()));
}
void GainMatrix(std::string& out, const TTuning& m) {
  const auto gains = Flatten(m.Kmodel);
  RealList(out, gains, static_cast<int>(gains.size()));
}

// A model's own columns. T and K0 are sized by MVN; HVID and HVOrder by HVN; VVID and VVOrder by
// VVN.
constexpr ColumnOf<TTuning> kTunColumns[] = {
    {"name", [](std::string& out, const TTuning& m, char) { Text(out, m.name); }},
    {"comment", [](std::string& out, const TTuning& m, char) { Text(out, m.comment); }},
    {"order", [](std::string& out, const TTuning& m, char) { Int(out, m.order); }},
    {"Ctrl", [](std::string& out, const TTuning& m, char) { FlagMatrix(out, m); }},
    {"Kmodel", [](std::string& out, const TTuning& m, char) { GainMatrix(out, m); }},
    {"T", [](std::string& out, const TTuning& m, char) { RealList(out, m.T, m.MVN()); }},
    {"K0", [](std::string& out, const TTuning& m, char) { RealList(out, m.K0, m.MVN()); }},
    {"HVID", [](std::string& out, const TTuning& m, char) { IntList(out, m.HVID, m.HVN()); }},
    {"VVID", [](std::string& out, const TTuning& m, char) { IntList(out, m.VVID, m.VVN()); }},
    {"HVOrder", [](std::string& out, const TTuning& m, char) { IntList(out, m.HVOrder, m.HVN()); }},
    {"VVOrder", [](std::string& out, const TTuning& m, char) { IntList(out, m.VVOrder, m.VVN()); }},
    {"MVI", [](std::string& out, const TTuning& m, char) { IntList(out, m.MVI, m.MVN()); }},
    {"CVI", [](std::string& out, const TTuning& m, char) { IntList(out, m.CVI, m.CVN()); }},
    {"DVI", [](std::string& out, const TTuning& m, char) { IntList(out, m.DVI, m.DVN()); }},
    {"HVN", [](std::string& out, const TTuning& m, char) { Int(out, m.HVN()); }},
    {"VVN", [](std::string& out, const TTuning& m, char) { Int(out, m.VVN()); }},
    {"MVN", [](std::string& out, const TTuning& m, char) { Int(out, m.MVN()); }},
    {"CVN", [](std::string& out, const TTuning& m, char) { Int(out, m.CVN()); }},
    {"DVN", [](std::string& out, const TTuning& m, char) { Int(out, m.DVN()); }},
    {"AssociatedVSID", [](std::string& out, const TTuning& m, char) { Int(out, m.AssociatedVSID); }},
    {"AssociatedVSOrder", [](std::string& out, const TTuning& m, char) { Int(out, m.AssociatedVSOrder); }},
    {"IRegulatorOn", [](std::string& out, const TTuning& m, char) { Bool(out, m.IRegulatorOn); }},
    {"InitNeeded", [](std::string& out, const TTuning& m, char) { Bool(out, m.InitNeeded); }},
};
static_assert(SameKeys(kTunColumns, kTunKeys), "kTunColumns and kTunKeys name different columns");

// A model's own columns, then its cells row by row.
void TunCells(std::string& out, const TTuning& m, char dec) {
  // After the model's columns come its HVN x VVN cells, input i outer and output j inner, the same
  // order as the TF(i-o) names BuildHeader writes.
  WriteCells(out, kTunColumns, m, dec);
  for (int i = 1; i <= m.HVN(); ++i)
    for (int j = 1; j <= m.VVN(); ++j) WriteCells(out, kCellColumns, m.cells.at(i, j), dec);
}

constexpr ColumnOf<TServerEntry> kServerColumns[] = {
    {"Name", [](std::string& out, const TServerEntry& s, char) { Text(out, s.name); }},
    {"Alias", [](std::string& out, const TServerEntry& s, char) { Text(out, s.alias); }},
};
static_assert(SameKeys(kServerColumns, kServerKeys), "kServerColumns and kServerKeys name different columns");

constexpr ColumnOf<TVarLink> kLinkColumns[] = {
    {"VarID", [](std::string& out, const TVarLink& l, char) { Int(out, l.VarID); }},
    {"VarOrder", [](std::string& out, const TVarLink& l, char) { Int(out, l.VarOrder); }},
    {"ServerID", [](std::string& out, const TVarLink& l, char) { Int(out, l.ServerID); }},
    {"Tag", [](std::string& out, const TVarLink& l, char) { Text(out, l.Tag); }},
    {"LinkDir", [](std::string& out, const TVarLink& l, char) { Code(out, l.LinkDir); }},
    {"LinkHealth", [](std::string& out, const TVarLink& l, char) { Code(out, l.LinkHealth); }},
    {"Attr", [](std::string& out, const TVarLink& l, char) { Text(out, l.Attr); }},
};
static_assert(SameKeys(kLinkColumns, kLinkKeys), "kLinkColumns and kLinkKeys name different columns");

constexpr ColumnOf<TWDLink> kWDColumns[] = {
    {"VarID", [](std::string& out, const TWDLink& w, char) { Int(out, w.VarID); }},
    {"VarOrder", [](std::string& out, const TWDLink& w, char) { Int(out, w.VarOrder); }},
    {"ServerID", [](std::string& out, const TWDLink& w, char) { Int(out, w.ServerID); }},
    {"Tag", [](std::string& out, const TWDLink& w, char) { Text(out, w.Tag); }},
    {"TagReqMode", [](std::string& out, const TWDLink& w, char) { Text(out, w.TagReqMode); }},
    {"Action", [](std::string& out, const TWDLink& w, char) { Code(out, w.Action); }},
    {"Value", [](std::string& out, const TWDLink& w, char) { Int(out, w.Value); }},
};
static_assert(SameKeys(kWDColumns, kWDKeys), "kWDColumns and kWDKeys name different columns");

// The trajectory block always has its 100 slots.
void TrajectoryCell(std::string& out, const std::vector<double>& trajectory) {
  if (trajectory.size() == static_cast<std::size_t>(kTrajectorySlots)) {
    AppendRealListCell(out, trajectory, kTrajectorySlots);
  } else {
    AppendRealListCell(out, Counted(trajectory, kTrajectorySlots), kTrajectorySlots);
  }
}

// One variable's columns. The key is the column's name in the file; the field a writer reads can
// carry another name.
constexpr ColumnOf<TVar> kVarColumns[] = {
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
    {"OldCalcValue",
     [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.OldCalcValue, dec); }},
    {"OldCorrValue",
     [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.OldCorrValue, dec); }},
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
    {"MaxMoveDown",
     [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.MaxMoveDown, dec); }},
    {"MinMove", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.MinMove, dec); }},
    {"MoveControl", [](std::string& out, const TVar& v, char) { Bool(out, v.MoveControl); }},
    {"timeLimit", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.timeLimit, dec); }},
    {"timeLimitLeft",
     [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.timeLimitLeft, dec); }},
    {"ProcAverage",
     [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.ProcAverage, dec); }},
    {"CalcAverage",
     [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.CalcAverage, dec); }},
    {"CorrAverage",
     [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.CorrAverage, dec); }},
    {"OldProcAverage",
     [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.OldProcAverage, dec); }},
    {"OldCalcAverage",
     [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.OldCalcAverage, dec); }},
    {"OldCorrAverage",
     [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.OldCorrAverage, dec); }},
    {"averageTime",
     [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.averageTime, dec); }},
    {"averageA", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.Kalman, dec); }},
    {"AlarmH", [](std::string& out, const TVar& v, char) { Bool(out, v.AlarmH); }},
    {"AlarmL", [](std::string& out, const TVar& v, char) { Bool(out, v.AlarmL); }},
    {"ActMode", [](std::string& out, const TVar& v, char) { Code(out, v.ActMode); }},
    {"ReqMode", [](std::string& out, const TVar& v, char) { Code(out, v.ReqMode); }},
    {"priority", [](std::string& out, const TVar& v, char) { Int(out, v.priority); }},
    {"priorityCV", [](std::string& out, const TVar& v, char) { Int(out, v.priorityCV); }},
    {"xfactor", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.xfactor, dec); }},
    {"tr", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.tr, dec); }},
    {"deviationHi",
     [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.deviationHi, dec); }},
    {"deviationLow",
     [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.deviationLow, dec); }},
    {"validateTime",
     [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.validateTime, dec); }},
    {"LabMode", [](std::string& out, const TVar& v, char) { Bool(out, v.LabMode); }},
    {"LabPeriod", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.LabPeriod, dec); }},
    {"LabLeft", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.LabLeft, dec); }},
    {"LabLastValue",
     [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.LabLastValue, dec); }},
    {"LabTime", [](std::string& out, const TVar& v, char) { Text(out, v.LabTime); }},
    {"CalibrationStatus", [](std::string& out, const TVar& v, char) { Code(out, v.CalibrationStatus); }},
    {"predictionValue",
     [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.predictionValue, dec); }},
    {"predictionError",
     [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.predictionError, dec); }},
    {"predictionRaw",
     [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.predictionRaw, dec); }},
    {"SSdetected", [](std::string& out, const TVar& v, char) { Bool(out, v.SSdetected); }},
    {"calibrationHiLimitAction",
     [](std::string& out, const TVar& v, char) { Bool(out, v.calibrationHiLimitAction); }},
    {"calibrationLoLimitAction",
     [](std::string& out, const TVar& v, char) { Bool(out, v.calibrationLoLimitAction); }},
    {"calibrationHiLimit",
     [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.calibrationHiLimit, dec); }},
    {"calibrationLoLimit",
     [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.calibrationLoLimit, dec); }},
    {"innovation", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.innovation, dec); }},
    {"predictionControl", [](std::string& out, const TVar& v, char) { Bool(out, v.predictionControl); }},
    {"CalibrationMaxLimit",
     [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.CalibrationMaxLimit, dec); }},
    {"KalmanSpeed", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.Kalman, dec); }},
    {"maxInnovationSize",
     [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.maxInnovationSize, dec); }},
    {"AverageControl", [](std::string& out, const TVar& v, char) { Bool(out, v.AverageControl); }},
    {"HLcontrol", [](std::string& out, const TVar& v, char) { Bool(out, v.HLcontrol); }},
    {"LLcontrol", [](std::string& out, const TVar& v, char) { Bool(out, v.LLcontrol); }},
    {"LimitStatus", [](std::string& out, const TVar& v, char) { Code(out, v.LimitStatus); }},
    {"Trajectory", [](std::string& out, const TVar& v, char) { TrajectoryCell(out, v.Trajectory); }},
    {"WDStatus", [](std::string& out, const TVar& v, char) { Code(out, v.WDStatus); }},
    {"HealthStatus", [](std::string& out, const TVar& v, char) { Bool(out, v.HealthStatus); }},
    {"MVOutput", [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.MVOutput, dec); }},
    {"OutputError",
     [](std::string& out, const TVar& v, char dec) { AppendRealCell(out, v.OutputError, dec); }},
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

static_assert(SameKeys(kVarColumns, kPVKeys), "kVarColumns and kPVKeys name different columns");

const TProcessor& Proc(const TProcArchive& a) {
  // Every header and row needs the processor; an unbound archive throws with its file name.
  if (a.p == nullptr) throw ArchiveError(a.archName, "the archive is not bound to a processor");
  return *a.p;
}

std::filesystem::path PathOf(const TProcArchive& a) { return std::filesystem::path(a.archName); }

// Builds the header when the structure has changed since it was last built.
void RefreshHeader(TProcArchive& a) {
  // The layout holds everything the column names depend on except the processor name; init clears
  // the header, so a new name is picked up there.
  auto layout = ArchiveLayout(Proc(a));
  // An unchanged layout keeps the header already built, so a tick does not rebuild it.
  if (!a.header.empty() && layout == a.layout) return;
  a.header = BuildHeader(a);
  a.layout = std::move(layout);
  // After a rebuild the file's size is marked unknown, since the header in the file may no longer
  // be the one just built.
  a.knownSize = -1;
}

// Takes what the row-order file knows of the file this writer appends to, or asks for a check off the
// tick, so that the writer can keep the order current from here on. A file that cannot be read is
// left to the look-ups, which report it.
void LearnRowOrder(TProcArchive& a) {
  try {
    ArchiveSeeker seeker(PathOf(a));
    // kOffTick leaves the order check for the file to run off the tick; saveParam takes its result
    // once TakeFinished reports it.
    CheckRowOrder(a, seeker, OrderCheck::kOffTick);
  } catch (const ArchiveError&) {
  }
}

// The key a column is paired by in a migration: its name after "<processor>.", or the whole name.
std::string_view PairKey(std::string_view name, std::string_view prefix) {
  // Strips "<prefix>." only when a "." follows the prefix. Example: "Unit1.VS2.CVN" with prefix
  // "Unit1" gives "VS2.CVN"; "Unit10.VSN" and the time column stay whole.
  if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix && name[prefix.size()] == '.')
    return name.substr(prefix.size() + 1);
  return name;
}

}  // namespace

void init(TProcArchive& a, const std::filesystem::path& way, std::string_view procName, TProcessor& proc,
          std::string_view file_stem) {
  a.procName = std::string(procName);
  a.p = &proc;
  // An empty file_stem makes the stem from the processor name.
  const std::string stem = file_stem.empty() ? SafeFileName(procName) : std::string(file_stem);
  a.archName = (way / (stem + std::string(kArchiveExtension))).string();
  a.inited = true;
  // Clearing the header and layout makes the next RefreshHeader build both for this processor; the
  // file itself is not touched.
  a.header.clear();
  a.layout.clear();
  a.knownSize = -1;
  ForgetRowOrder(a);
}

std::filesystem::path OldCopyPath(const std::filesystem::path& archName) {
  std::string name = archName.filename().string();
  // The ".arc" ending is compared without regard to case and removed before the suffix is added; a
  // name without it keeps its whole name.
  if (name.size() >= kArchiveExtension.size() &&
      LowerAscii(name.substr(name.size() - kArchiveExtension.size())) == kArchiveExtension)
    name.resize(name.size() - kArchiveExtension.size());
  return archName.parent_path() / (name + std::string(kOldCopySuffix));
}

std::vector<int> ArchiveVariableOrder(const TProcessor& proc) {
  std::vector<int> order;
  order.reserve(static_cast<std::size_t>(proc.PVN()));
  // CVs first, then MVs, DVs and POVs, each in index order; after them every variable of another
  // role. Example: roles MV, CV, other, CV for 1..4 give 2, 4, 1, 3.
  for (uint8_t role : {kCV, kMV, kDV, kPOV})
    for (int n = 1; n <= proc.PVN(); ++n)
      if (proc.var(n).role == role) order.push_back(n);
  for (int n = 1; n <= proc.PVN(); ++n) {
    const uint8_t r = proc.var(n).role;
    if (r != kCV && r != kMV && r != kDV && r != kPOV) order.push_back(n);
  }
  return order;
}

std::vector<int32_t> ArchiveLayout(const TProcessor& proc) {
  // Two lists built from equal processors compare equal; RefreshHeader rebuilds the header
  // whenever they differ.
  std::vector<int32_t> layout = {proc.EFN(), proc.VSN(), proc.TunN()};
  for (const auto& m : proc.models) {
    layout.push_back(m.HVN());
    layout.push_back(m.VVN());
  }
  layout.push_back(proc.ServerN());
  layout.push_back(proc.LinkN());
  layout.push_back(proc.WDNum());
  layout.push_back(proc.PVN());
  // Variables enter by their Order, the number their PV column names carry, not by their index.
  for (int n : ArchiveVariableOrder(proc)) layout.push_back(proc.var(n).Order);
  return layout;
}

std::string BuildHeader(const TProcArchive& a) {
  const TProcessor& p = Proc(a);
  const std::string prefix = ColumnPrefix(a);
  std::string out;
  // Room reserved up front; the header still grows past it when it needs more.
  out.reserve(64 * 1024);
  out += kTimeColumn;
  out += ';';
  // The group order (processor, functions, sets, models with their cells, servers, links,
  // watchdogs, variables) must be the same as AppendRow's, cell for cell.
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
  for (int n : ArchiveVariableOrder(p))
    Names(out, prefix + ".PV" + std::to_string(p.var(n).Order) + ".", kPVKeys);
  return out;
}

void AppendRow(std::string& out, const TProcArchive& a, CivilSeconds t, const FormatSettings& fs) {
  const TProcessor& p = Proc(a);
  const char dec = fs.DecimalSeparator;
  // The first cell is the row's time as date "/" time, in the same settings as the cells' decimal
  // separator.
  out += RowTimeText(t, fs);
  out += ';';
  WriteCells(out, kProcColumns, p, dec);
  // The function's 1-based index goes in as its order.
  for (int n = 1; n <= p.EFN(); ++n) WriteCells(out, kEFColumns, NumberedEF{p.efs[n], n}, dec);
  for (const auto& vs : p.varsets) WriteCells(out, kVSColumns, vs, dec);
  for (const auto& m : p.models) TunCells(out, m, dec);
  for (const auto& s : p.servers) WriteCells(out, kServerColumns, s, dec);
  for (const auto& l : p.links) WriteCells(out, kLinkColumns, l, dec);
  for (const auto& w : p.wdlinks) WriteCells(out, kWDColumns, w, dec);
  // The same variable order as the header's, so each variable's cells sit under its PV columns.
  for (int n : ArchiveVariableOrder(p)) WriteCells(out, kVarColumns, p.var(n), dec);
}

std::string BuildRow(const TProcArchive& a, CivilSeconds t, const FormatSettings& fs) {
  std::string out;
  out.reserve(16 * 1024);
  AppendRow(out, a, t, fs);
  return out;
}

void rewriteArch(TProcArchive& a) {
  RefreshHeader(a);
  // Replaces the file with the header and a CRLF line end; all rows are lost. The size written
  // becomes the known size.
  a.knownSize = WriteWholeFile(PathOf(a), a.header + "\r\n");
  // Tells the row-order bookkeeping that the file now holds only its header.
  NoteHeaderOnly(a, a.knownSize);
  a.writed = true;
}

void CheckHeader(TProcArchive& a) {
  RefreshHeader(a);
  const auto first = ReadFirstLine(PathOf(a));
  // A file with no first line, or an empty one, gets a fresh header.
  if (!first || first->empty()) {
    rewriteArch(a);
    return;
  }
  // Any other first line, an older structure or another processor's, is migrated rather than
  // dropped.
  if (*first != a.header) {
    MigrateArchive(a);
    return;
  }
  a.knownSize = static_cast<int64_t>(std::filesystem::file_size(PathOf(a)));
  // The order known for the file before is forgotten before it is learned again from the file on
  // disk.
  ForgetRowOrder(a);
  LearnRowOrder(a);
}

void MigrateArchive(TProcArchive& a) {
  RefreshHeader(a);
  const std::filesystem::path path = PathOf(a);
  const std::filesystem::path old = OldCopyPath(path);
  // The copy is made first and the rows are read from it, so the archive's old contents survive in
  // the copy whatever happens to the rewrite.
  CopyArchiveFile(path, old);

  LineReader reader(old);
  std::string_view line;
  bool too_long = false;
  std::string old_header_line;
  if (reader.Next(line, too_long) && !too_long) old_header_line = std::string(line);
  const ArchiveHeader old_header(old_header_line);
  const ArchiveHeader new_header(a.header);

  // Pair each new column with the first old column of the same name (after the processor name).
  const std::string old_prefix = old_header.ProcName();
  const std::string new_prefix = ColumnPrefix(a);
  std::unordered_map<std::string_view, int> old_columns;
  // Walking from the last column down lets each lower index overwrite a higher one, so each key
  // maps to its first old column. Example: a renamed processor still pairs "Old.VSN" with
  // "New.VSN" by the key "VSN".
  for (int i = old_header.size(); i >= 1; --i) old_columns[PairKey(old_header.name(i), old_prefix)] = i;
  std::vector<int> source(static_cast<std::size_t>(new_header.size()), 0);
  for (int j = 1; j <= new_header.size(); ++j) {
    const auto it = old_columns.find(PairKey(new_header.name(j), new_prefix));
    // A new column with no old match keeps 0 and gets an empty cell in every row.
    if (it != old_columns.end()) source[j - 1] = it->second;
  }
  std::vector<int> wanted;
  for (int s : source)
    if (s > 0) wanted.push_back(s);
  std::sort(wanted.begin(), wanted.end());
  // Sorted and without repeats, as SplitRow wants; place maps each old column to its slot in
  // cells.
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  std::vector<int> place(static_cast<std::size_t>(old_header.size()) + 1, -1);
  for (std::size_t k = 0; k < wanted.size(); ++k) place[wanted[k]] = static_cast<int>(k);
  std::vector<std::string_view> cells(wanted.size());

  ArchiveReplacement out(path);
  out.Append(a.header);
  out.Append("\r\n");
  std::string row;
  while (reader.Next(line, too_long)) {
    if (too_long || line.empty()) continue;  // kept in the old copy
    SplitRow(line, wanted, cells);
    row.clear();
    // Each migrated row has exactly one cell, then ";", per new column, in the new header's order.
    for (int s : source) {
      if (s > 0) row += cells[place[s]];
      row += ';';
    }
    row += "\r\n";
    out.Append(row);
  }
  // The rewritten file's size from Commit becomes the known size for the next append.
  a.knownSize = out.Commit();
  ForgetRowOrder(a);
  a.writed = true;
}

void saveParam(TProcArchive& a, TimePoint now, const FormatSettings& fs) {
  // An archive not yet set up, or not bound to a processor, is skipped without error.
  if (!a.inited || a.p == nullptr) return;
  RefreshHeader(a);
  std::string row;
  row.reserve(a.header.size() / 2 + 1024);
  const CivilSeconds t = LocalCivilSeconds(now);
  // The rollover runs before the row is built, so a row whose time falls due goes to the new live
  // file.
  if (RollOverDue(a, t)) RollOver(a);
  AppendRow(row, a, t, fs);
  row += "\r\n";
  const std::filesystem::path path = PathOf(a);
  int64_t size = 0;
  // The append is given the size this writer last knew; a false result sends the file through
  // CheckHeader before one more try.
  if (!AppendArchiveRow(path, row, a.knownSize, size)) {
    // The file is new, or not as this writer left it: check its header first.
    CheckHeader(a);
    // CheckHeader may have rewritten or migrated the file, so this second try works from the size
    // it set.
    if (!AppendArchiveRow(path, row, a.knownSize, size))
      throw ArchiveError(path, "the archive " + path.string() + " changed while a row was being written");
  }
  // Gets the size before and after the row and the row's time, to keep the row-order bookkeeping
  // current.
  NoteAppendedRow(a, a.knownSize, size, t);
  a.knownSize = size;
  // A check of the file's order ended off the tick: take its answer, so the writer keeps it current.
  if (a.order.orderedSize != size && !a.order.outOfOrder && row_order_checks::TakeFinished(path))
    LearnRowOrder(a);
}

}  // namespace velmora
