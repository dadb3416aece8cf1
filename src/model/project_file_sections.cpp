// Key tables of the project file sections: keys in written order, value forms, counts, lists and model
// blocks.
#include <fmt/format.h>

#include <algorithm>

#include "model/project_file_fields.h"

namespace velmora::project_file {
namespace {

template <class R>
Field<R> When(Field<R> f, bool (*when)(const R&)) {
  f.when = when;
  return f;
}

template <class R>
Field<R> WriteOnly(Field<R> f) {
  f.readBack = false;
  return f;
}

// Clamps before narrowing so out-of-range text saturates instead of wrapping: -5 becomes 0 and 300
// becomes 255, where a plain cast of 300 would give 44.
uint8_t ClampByte(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// A list gated by a count: exactly count entries, those missing from the text being 0.
template <class T>
void AssignExactly(std::vector<T>& dst, const std::vector<T>& values, std::size_t count) {
  // Replaces the whole list, then sets its length to count: values {4, 7} with count 4 give {4, 7,
  // 0, 0}, and values {1, 2, 3, 4, 5} with count 3 give {1, 2, 3}.
  dst = values;
  dst.resize(count, T{});
}

// A model list: fills as many entries as the text holds and keeps the rest.
template <class T>
void FillFrom(std::vector<T>& dst, const std::vector<T>& values) {
  // Only the overlapping prefix is copied and dst keeps its size, so a length set earlier by a
  // count or resize key survives: dst {1, 1, 1, 1} and values {9, 8} give {9, 8, 1, 1}.
  const std::size_t n = std::min(dst.size(), values.size());
  std::copy_n(values.begin(), n, dst.begin());
}

// The first n entries of a list, padded with zeros to n.
std::vector<int32_t> Padded(const std::vector<int32_t>& values, int n) {
  // The min keeps the end iterator inside values when the list is shorter than n: {3, 5, 6} with n
  // = 2 gives {3, 5}, and with n = 5 gives {3, 5, 6, 0, 0}.
  std::vector<int32_t> out(values.begin(), values.begin() + std::min<std::ptrdiff_t>(n, values.size()));
  out.resize(static_cast<std::size_t>(n), 0);
  return out;
}

// ---- app

const std::vector<Field<TApp>> kAppFields{
    TextField<TApp>("name", &TApp::name, kNameLength),
    TextField<TApp>("comment", &TApp::comment, kLongTextLength),
    CustomField<TApp>(
        "ProcN",
        [](ReadContext& c, TApp&, std::string_view k, std::string_view v) {
          // The count read for ProcN is kept only in the read context, bounded by kMaxProcessors,
          // and is not stored on TApp; the writer emits a.ProcN() instead.
          c.procN = ReadCount(c, k, v, kMaxProcessors);
        },
        [](LineWriter& w, std::string_view k, const TApp& a) { w.Int(k, a.ProcN()); }),
    RealField<TApp>("timeStep", &TApp::timeStep),
    RealField<TApp>("timeCounter", &TApp::timeCounter),
    RealField<TApp>("timeSave", &TApp::timeSave),
    RealField<TApp>("CurTime", &TApp::CurTime),
    TextField<TApp>("timeUnit", &TApp::timeUnit, kNameLength),
    BoolField<TApp>("SimMode", &TApp::SimMode),
    BoolField<TApp>("GoApp", &TApp::GoApp),
    IntField<TApp>("runN", &TApp::runN),
    ByteField<TApp>("status", &TApp::status),
    ByteField<TApp>("ActMode", &TApp::ActMode),
    ByteField<TApp>("ReqMode", &TApp::ReqMode),
    CustomField<TApp>(
        "OrderN",
        [](ReadContext& c, TApp& a, std::string_view k, std::string_view v) {
          // OrderN goes both into the app record and into the context, and hasOrderN records that
          // the key was present, so later reading steps can tell a missing OrderN from a zero.
          a.OrderN = c.orderN = ReadInt(c, k, v);
          c.hasOrderN = true;
        },
        [](LineWriter& w, std::string_view k, const TApp& a) { w.Int(k, a.OrderN); }),
    BoolField<TApp>("PacketGo", &TApp::PacketGo),
};

// ---- proc

constexpr std::array<int, kSectionKinds> kSectionLimits{kMaxVarSets, kMaxServers, kMaxLinks,     kMaxWDLinks,
                                                        kMaxEFs,     kMaxModels,  kMaxVariables, 1};

// Stores the announced entry count of section kind K in c.expected, bounded by kSectionLimits[K];
// since kSectionLimits is indexed by SectionKind, its entries must stay in the enum's order.
template <SectionKind K>
void ReadExpected(ReadContext& c, TProcessor&, std::string_view k, std::string_view v) {
  c.expected[K] = ReadCount(c, k, v, kSectionLimits[K]);
}

// HasXLSfile is set by the XLSfileName reader, so it is that key, not a flag key of its own, that
// turns the other XLS keys on.
bool HasXLS(const TProcessor& p) { return p.HasXLSfile; }
// The three XLS lists need both a file and a positive column count, so a file with XLSvarColN = 0
// writes no empty lists.
bool HasXLSColumns(const TProcessor& p) { return p.HasXLSfile && p.XLSvarColN() > 0; }
// A horizon of 0 counts as unset, and PlanBlocks is compared against kDefaultPlanBlocks rather
// than 0.
bool HasPlanHorizon(const TProcessor& p) { return p.PlanHorizon != 0; }
bool HasPlanBlocks(const TProcessor& p) { return p.PlanBlocks != kDefaultPlanBlocks; }
bool HasPlanMoves(const TProcessor& p) { return p.PlanMoveN() > 0; }

// The member pointer in the template argument lets one reader and writer serve XLSID, XLSOrder and
// XLStablI; the reader sizes the list by the current XLSvarColN, so that key has to have been read
// before these lists, and the table writes it earlier.
template <std::vector<int32_t> TProcessor::*List>
Field<TProcessor> XLSList(std::string_view key) {
  return When(CustomField<TProcessor>(
                  key,
                  [](ReadContext& c, TProcessor& p, std::string_view k, std::string_view v) {
                    // With XLSvarColN = 3 and the text "5 6", the list becomes {5, 6, 0}.
                    AssignExactly(p.*List, ReadIntList(c, k, v, p.XLSvarColN(), "XLSvarColN"),
                                  static_cast<std::size_t>(p.XLSvarColN()));
                  },
                  [](LineWriter& w, std::string_view k, const TProcessor& p) { w.IntList(k, p.*List); }),
              HasXLSColumns);
}

// Entries are in written order; the count keys VSN through PVN and WDNum store their values in
// c.expected instead of the processor, and the writer reports the sizes the processor holds.
const std::vector<Field<TProcessor>> kProcFields{
    TextField<TProcessor>("name", &TProcessor::name, kNameLength),
    TextField<TProcessor>("comment", &TProcessor::comment, kLongTextLength),
    ByteField<TProcessor>("status", &TProcessor::status),
    ByteField<TProcessor>("ActMode", &TProcessor::ActMode),
    ByteField<TProcessor>("ReqMode", &TProcessor::ReqMode),
    RealField<TProcessor>("ProcPeriod", &TProcessor::ProcPeriod),
    IntField<TProcessor>("ProcPeriodSteps", &TProcessor::ProcPeriodSteps),
    RealField<TProcessor>("VesCV", &TProcessor::VesCV),
    RealField<TProcessor>("KPIPr", &TProcessor::KPIPr),
    IntField<TProcessor>("PVOrderN", &TProcessor::PVOrderN),
    CustomField<TProcessor>(
        "VSN", ReadExpected<kVarSetSection>,
        [](LineWriter& w, std::string_view k, const TProcessor& p) { w.Int(k, p.VSN()); }),
    CustomField<TProcessor>(
        "ServerN", ReadExpected<kServerSection>,
        [](LineWriter& w, std::string_view k, const TProcessor& p) { w.Int(k, p.ServerN()); }),
    CustomField<TProcessor>(
        "LinkN", ReadExpected<kLinkSection>,
        [](LineWriter& w, std::string_view k, const TProcessor& p) { w.Int(k, p.LinkN()); }),
    CustomField<TProcessor>(
        "EFN", ReadExpected<kEFSection>,
        [](LineWriter& w, std::string_view k, const TProcessor& p) { w.Int(k, p.EFN()); }),
    CustomField<TProcessor>(
        "TunN", ReadExpected<kTunSection>,
        [](LineWriter& w, std::string_view k, const TProcessor& p) { w.Int(k, p.TunN()); }),
    CustomField<TProcessor>(
        "PVN", ReadExpected<kPVSection>,
        [](LineWriter& w, std::string_view k, const TProcessor& p) { w.Int(k, p.PVN()); }),
    BoolField<TProcessor>("InitInnoToZero", &TProcessor::InitInnoToZero),
    BoolField<TProcessor>("ReCalcOn", &TProcessor::ReCalcOn),
    WriteOnly(BoolField<TProcessor>("OPCmode", &TProcessor::OPCmode)),
    BoolField<TProcessor>("OPCrefresh", &TProcessor::OPCrefresh),
    CustomField<TProcessor>(
        "ControlMode",
        [](ReadContext& c, TProcessor& p, std::string_view k, std::string_view v) {
          // 0 prediction, 1 the search, 2 the steady-state program, 3 the dynamic move plan; a mode
          // this build does not know runs the search.
          const uint8_t mode = ReadByte(c, k, v);
          // A mode of 7 is stored as 1, and the writer emits the stored value, so such a file is
          // written back with 1.
          p.ControlMode = mode <= 3 ? mode : 1;
        },
        [](LineWriter& w, std::string_view k, const TProcessor& p) { w.Int(k, p.ControlMode); }),
    WriteOnly(IntField<TProcessor>("isAlive", &TProcessor::isAlive)),
    WriteOnly(IntField<TProcessor>("heIsAlive", &TProcessor::heIsAlive)),
    IntField<TProcessor>("VSID", &TProcessor::VSID),
    IntField<TProcessor>("VSOrder", &TProcessor::VSOrder),
    RealField<TProcessor>("Penalty", &TProcessor::Penalty),
    IntField<TProcessor>("MVindex", &TProcessor::MVindex),
    IntField<TProcessor>("CVindex", &TProcessor::CVindex),
    IntField<TProcessor>("DVindex", &TProcessor::DVindex),
    IntField<TProcessor>("POVindex", &TProcessor::POVindex),
    IntField<TProcessor>("CurVSID", &TProcessor::CurVSID),
    IntField<TProcessor>("CurMVN", &TProcessor::CurMVN),
    IntField<TProcessor>("CurCVN", &TProcessor::CurCVN),
    IntField<TProcessor>("CurDVN", &TProcessor::CurDVN),
    IntField<TProcessor>("CurPOVN", &TProcessor::CurPOVN),
    CustomField<TProcessor>(
        "WDNum", ReadExpected<kWDLinkSection>,
        [](LineWriter& w, std::string_view k, const TProcessor& p) { w.Int(k, p.WDNum()); }),
    IntField<TProcessor>("Order", &TProcessor::Order),
    TextField<TProcessor>("IsAliveTag", &TProcessor::IsAliveTag, kLongTextLength),
    TextField<TProcessor>("ItIsAliveTag", &TProcessor::ItIsAliveTag, kLongTextLength),
    IntField<TProcessor>("WDServerID", &TProcessor::WDServerID),
    RealField<TProcessor>("AliveTime", &TProcessor::AliveTime),
    When(CustomField<TProcessor>(
             "XLSfileName",
             [](ReadContext&, TProcessor& p, std::string_view, std::string_view v) {
               // Besides the name, reading this key sets HasXLSfile, which is what later gates the
               // remaining XLS keys on writing.
               p.XLSfileName = ReadText(v, kLongTextLength);
               p.HasXLSfile = true;
             },
             [](LineWriter& w, std::string_view k, const TProcessor& p) {
               w.Text(k, p.XLSfileName, kLongTextLength);
             }),
         HasXLS),
    When(CustomField<TProcessor>(
             "XLSvarColN",
             [](ReadContext& c, TProcessor& p, std::string_view k, std::string_view v) {
               // The column count is bounded by kMaxXLSColumns and set through SetXLSColumnCount,
               // and XLSList reads it back through XLSvarColN() to size the three column lists.
               SetXLSColumnCount(p, ReadCount(c, k, v, kMaxXLSColumns));
             },
             [](LineWriter& w, std::string_view k, const TProcessor& p) { w.Int(k, p.XLSvarColN()); }),
         HasXLS),
    When(IntField<TProcessor>("XLSrows", &TProcessor::XLSrows), HasXLS),
    When(IntField<TProcessor>("XLScols", &TProcessor::XLScols), HasXLS),
    When(IntField<TProcessor>("XLStitlerow", &TProcessor::XLStitlerow), HasXLS),
    When(IntField<TProcessor>("XLSDataRow", &TProcessor::XLSDataRow), HasXLS),
    XLSList<&TProcessor::XLSID>("XLSID"),
    XLSList<&TProcessor::XLSOrder>("XLSOrder"),
    XLSList<&TProcessor::XLStablI>("XLStablI"),
    // The move plan's settings, written only when they differ from the defaults.
    When(IntField<TProcessor>("PlanHorizon", &TProcessor::PlanHorizon), HasPlanHorizon),
    When(IntField<TProcessor>("PlanBlocks", &TProcessor::PlanBlocks), HasPlanBlocks),
    When(CustomField<TProcessor>(
             "PlanMoveN",
             [](ReadContext& c, TProcessor& p, std::string_view k, std::string_view v) {
               // Both plan lists are resized together so their lengths match PlanMoveN; entries
               // already present are kept.
               const auto n = static_cast<std::size_t>(ReadCount(c, k, v, kMaxVariables));
               // Growing from 2 to 4 entries appends two orders of 0 and two weights of
               // kDefaultMoveSuppression.
               p.PlanMoveOrder.resize(n, 0);
               p.PlanMoveWeight.resize(n, kDefaultMoveSuppression);
             },
             [](LineWriter& w, std::string_view k, const TProcessor& p) { w.Int(k, p.PlanMoveN()); }),
         HasPlanMoves),
    When(CustomField<TProcessor>(
             "PlanMoveOrder",
             [](ReadContext& c, TProcessor& p, std::string_view k, std::string_view v) {
               // The move order list is forced to exactly PlanMoveN entries, with missing entries
               // set to 0.
               AssignExactly(p.PlanMoveOrder, ReadIntList(c, k, v, p.PlanMoveN(), "PlanMoveN"),
                             static_cast<std::size_t>(p.PlanMoveN()));
             },
             [](LineWriter& w, std::string_view k, const TProcessor& p) { w.IntList(k, p.PlanMoveOrder); }),
         HasPlanMoves),
    When(CustomField<TProcessor>(
             "PlanMoveWeight",
             [](ReadContext& c, TProcessor& p, std::string_view k, std::string_view v) {
               // Weights are padded with kDefaultMoveSuppression instead of 0, so they cannot go
               // through AssignExactly: PlanMoveN = 3 and the text "0.5" give {0.5, d, d}, where d
               // is that default.
               std::vector<double> w = ReadRealList(c, k, v, p.PlanMoveN(), "PlanMoveN");
               w.resize(static_cast<std::size_t>(p.PlanMoveN()), kDefaultMoveSuppression);
               p.PlanMoveWeight = std::move(w);
             },
             [](LineWriter& w, std::string_view k, const TProcessor& p) { w.RealList(k, p.PlanMoveWeight); }),
         HasPlanMoves),
};

// ---- varset

template <std::vector<int32_t> TVarSet::*List>
Field<TVarSet> RoleCount(std::string_view key) {
  // Reading a role count such as CVN resizes its list, with new entries 0, so the count key has to
  // precede its list; the writer emits the list size, so the written count and list agree.
  return CustomField<TVarSet>(
      key,
      [](ReadContext& c, TVarSet& s, std::string_view k, std::string_view v) {
        (s.*List).resize(static_cast<std::size_t>(ReadCount(c, k, v, kMaxSetMembers)), 0);
      },
      [](LineWriter& w, std::string_view k, const TVarSet& s) {
        w.Int(k, static_cast<long long>((s.*List).size()));
      });
}

// A role list (CV, MV, DV, POV) gated by its count (CVN, ...).
template <std::vector<int32_t> TVarSet::*List>
Field<TVarSet> RoleList(std::string_view key) {
  // The expected length is the list's current size, set by its count key, and k + "N" names that
  // count, so "CV" reports against "CVN"; the unary plus turns the captureless gate lambda into
  // the plain function pointer that When takes.
  return When(
      CustomField<TVarSet>(
          key,
          [](ReadContext& c, TVarSet& s, std::string_view k, std::string_view v) {
            // n is taken before the assignment so the list keeps the length its count gave it:
            // with CVN = 2, the list ends with two entries whether the text has one value or
            // three.
            const auto n = (s.*List).size();
            AssignExactly(s.*List, ReadIntList(c, k, v, static_cast<int>(n), std::string(k) + "N"), n);
          },
          [](LineWriter& w, std::string_view k, const TVarSet& s) { w.IntList(k, s.*List); }),
      +[](const TVarSet& s) { return !(s.*List).empty(); });
}

// Same as RoleList, but the length comes from VarN, and the list is written only while the set has
// members.
template <std::vector<int32_t> TVarSet::*List>
Field<TVarSet> MemberList(std::string_view key) {
  return When(
      CustomField<TVarSet>(
          key,
          [](ReadContext& c, TVarSet& s, std::string_view k, std::string_view v) {
            AssignExactly(s.*List, ReadIntList(c, k, v, s.VarN(), "VarN"),
                          static_cast<std::size_t>(s.VarN()));
          },
          [](LineWriter& w, std::string_view k, const TVarSet& s) { w.IntList(k, s.*List); }),
      +[](const TVarSet& s) { return s.VarN() > 0; });
}

// Entries are in written order; VarN and the four role counts come before the lists whose lengths
// they fix.
const std::vector<Field<TVarSet>> kVarSetFields{
    TextField<TVarSet>("name", &TVarSet::name, kNameLength),
    TextField<TVarSet>("comment", &TVarSet::comment, kLongTextLength),
    CustomField<TVarSet>(
        "VarN",
        [](ReadContext& c, TVarSet& s, std::string_view k, std::string_view v) {
          // The member count is bounded by kMaxSetMembers and applied through ResizeMembers, and
          // MemberList and Essential read it back through VarN().
          ResizeMembers(s, ReadCount(c, k, v, kMaxSetMembers));
        },
        [](LineWriter& w, std::string_view k, const TVarSet& s) { w.Int(k, s.VarN()); }),
    RoleCount<&TVarSet::CV>("CVN"),
    RoleCount<&TVarSet::MV>("MVN"),
    RoleCount<&TVarSet::DV>("DVN"),
    RoleCount<&TVarSet::POV>("POVN"),
    IntField<TVarSet>("order", &TVarSet::order),
    ByteField<TVarSet>("status", &TVarSet::status),
    ByteField<TVarSet>("ActMode", &TVarSet::ActMode),
    ByteField<TVarSet>("ReqMode", &TVarSet::ReqMode),
    RealField<TVarSet>("KPIVS", &TVarSet::KPIVS),
    ByteField<TVarSet>("VSEssential", &TVarSet::VSEssential),
    MemberList<&TVarSet::VarID>("VarID"),
    MemberList<&TVarSet::VarOrder>("VarOrder"),
    When(
        CustomField<TVarSet>(
            "Essential",
            [](ReadContext& c, TVarSet& s, std::string_view k, std::string_view v) {
              const auto values = ReadIntList(c, k, v, s.VarN(), "VarN");
              // Every entry is reset to false before the values are applied, so entries the text
              // leaves out end up false.
              s.Essential.assign(static_cast<std::size_t>(s.VarN()), false);
              // Any nonzero value counts as true: VarN = 3 and the text "2 0" give {true, false,
              // false}.
              for (std::size_t i = 0; i < values.size(); ++i) s.Essential[i] = values[i] != 0;
            },
            [](LineWriter& w, std::string_view k, const TVarSet& s) {
              // The flags are written back as 0 and 1, so a value such as 2 read from the text is
              // written back as 1.
              w.IntList(k, std::vector<int32_t>(s.Essential.begin(), s.Essential.end()));
            }),
        +[](const TVarSet& s) { return s.VarN() > 0; }),
    RoleList<&TVarSet::CV>("CV"),
    RoleList<&TVarSet::MV>("MV"),
    RoleList<&TVarSet::DV>("DV"),
    RoleList<&TVarSet::POV>("POV"),
};

// ---- server, link, wdlink

const std::vector<Field<TServerEntry>> kServerFields{
    TextField<TServerEntry>("name", &TServerEntry::name, kLongTextLength),
    TextField<TServerEntry>("alias", &TServerEntry::alias, kLongTextLength),
};

// Links are flat records of plain keys, with no counts or lists depending on other keys.
const std::vector<Field<TVarLink>> kLinkFields{
    TextField<TVarLink>("Tag", &TVarLink::Tag, kLongTextLength),
    IntField<TVarLink>("VarID", &TVarLink::VarID),
    IntField<TVarLink>("VarOrder", &TVarLink::VarOrder),
    IntField<TVarLink>("ServerID", &TVarLink::ServerID),
    ByteField<TVarLink>("LinkDir", &TVarLink::LinkDir),
    ByteField<TVarLink>("LinkHealth", &TVarLink::LinkHealth),
    TextField<TVarLink>("Attr", &TVarLink::Attr, kNameLength),
    IntField<TVarLink>("InputVarID", &TVarLink::InputVarID),
    IntField<TVarLink>("InputVarOrder", &TVarLink::InputVarOrder),
    TextField<TVarLink>("InputAttr", &TVarLink::InputAttr, kNameLength),
};

// Watchdog links are likewise flat records, each key mapping straight onto one member.
const std::vector<Field<TWDLink>> kWDLinkFields{
    TextField<TWDLink>("Tag", &TWDLink::Tag, kLongTextLength),
    TextField<TWDLink>("TagReqMode", &TWDLink::TagReqMode, kLongTextLength),
    IntField<TWDLink>("VarID", &TWDLink::VarID),
    IntField<TWDLink>("VarOrder", &TWDLink::VarOrder),
    IntField<TWDLink>("ServerID", &TWDLink::ServerID),
    ByteField<TWDLink>("Action", &TWDLink::Action),
    IntField<TWDLink>("Value", &TWDLink::Value),
};

// ---- ef

bool HasTerms(const TEF& ef) { return ef.PVNum() > 0; }

// Integer term lists sized by PVNum and written only when the function has at least one term.
template <std::vector<int32_t> TEF::*List>
Field<TEF> TermIntList(std::string_view key) {
  return When(CustomField<TEF>(
                  key,
                  [](ReadContext& c, TEF& ef, std::string_view k, std::string_view v) {
                    AssignExactly(ef.*List, ReadIntList(c, k, v, ef.PVNum(), "PVNum"),
                                  static_cast<std::size_t>(ef.PVNum()));
                  },
                  [](LineWriter& w, std::string_view k, const TEF& ef) { w.IntList(k, ef.*List); }),
              HasTerms);
}

// Entries are in written order; PVNum precedes PVID, PVorder, K and Ctrl, whose lengths it fixes.
const std::vector<Field<TEF>> kEFFields{
    TextField<TEF>("name", &TEF::name, kNameLength),
    TextField<TEF>("comment", &TEF::comment, kLongTextLength),
    IntField<TEF>("outputID", &TEF::outputID),
    IntField<TEF>("OutputOrder", &TEF::OutputOrder),
    RealField<TEF>("output", &TEF::output),
    RealField<TEF>("c", &TEF::c),
    CustomField<TEF>(
        "PVNum",
        [](ReadContext& c, TEF& ef, std::string_view k, std::string_view v) {
          // The term count is bounded by kMaxEFTerms and applied through ResizeTerms, and the term
          // lists read it back through PVNum().
          ResizeTerms(ef, ReadCount(c, k, v, kMaxEFTerms));
        },
        [](LineWriter& w, std::string_view k, const TEF& ef) { w.Int(k, ef.PVNum()); }),
    ByteField<TEF>("OptimizationDirect", &TEF::OptimizationDirect),
    ByteField<TEF>("typ", &TEF::typ),
    CustomField<TEF>(
        "expression",
        [](ReadContext&, TEF& ef, std::string_view, std::string_view v) {
          // Only the source text of the expression is read and written here, capped at
          // kLongTextLength.
          ef.expression.source = ReadText(v, kLongTextLength);
        },
        [](LineWriter& w, std::string_view k, const TEF& ef) {
          w.Text(k, ef.expression.source, kLongTextLength);
        }),
    TermIntList<&TEF::PVID>("PVID"),
    TermIntList<&TEF::PVorder>("PVorder"),
    When(CustomField<TEF>(
             "K",
             [](ReadContext& c, TEF& ef, std::string_view k, std::string_view v) {
               // The coefficients are forced to exactly PVNum entries, with missing ones 0.0.
               AssignExactly(ef.K, ReadRealList(c, k, v, ef.PVNum(), "PVNum"),
                             static_cast<std::size_t>(ef.PVNum()));
             },
             [](LineWriter& w, std::string_view k, const TEF& ef) { w.RealList(k, ef.K); }),
         HasTerms),
    When(CustomField<TEF>(
             "Ctrl",
             [](ReadContext& c, TEF& ef, std::string_view k, std::string_view v) {
               const auto values = ReadIntList(c, k, v, ef.PVNum(), "PVNum");
               // Zeroing first means terms the text leaves out end up 0.
               ef.Ctrl.assign(static_cast<std::size_t>(ef.PVNum()), 0);
               // Values are saturated into a byte: PVNum = 3 and the text "1 300" give {1, 255,
               // 0}.
               for (std::size_t i = 0; i < values.size(); ++i) ef.Ctrl[i] = ClampByte(values[i]);
             },
             [](LineWriter& w, std::string_view k, const TEF& ef) {
               w.IntList(k, std::vector<int32_t>(ef.Ctrl.begin(), ef.Ctrl.end()));
             }),
         HasTerms),
};

// ---- model cells

Field<TTransferFunction> CellExpression() {
  // The expression key used by both cell tables, reading and writing only its source text.
  return CustomField<TTransferFunction>(
      "expression",
      [](ReadContext&, TTransferFunction& cell, std::string_view, std::string_view v) {
        cell.expression.source = ReadText(v, kLongTextLength);
      },
      [](LineWriter& w, std::string_view k, const TTransferFunction& cell) {
        w.Text(k, cell.expression.source, kLongTextLength);
      });
}

// The keys of a cell block; the MV filter blocks leave out KFunction.
std::vector<Field<TTransferFunction>> CellFields(bool with_kfunction) {
  using TF = TTransferFunction;
  // Written order of a cell block; KFunction, when present, comes after denum and before initial
  // and expression.
  std::vector<Field<TF>> f{
      IntField<TF>("inputID", &TF::inputID),
      IntField<TF>("outputID", &TF::outputID),
      IntField<TF>("inputOrder", &TF::inputOrder),
      IntField<TF>("OutputOrder", &TF::OutputOrder),
      RealField<TF>("dispersion", &TF::dispersion),
      RealField<TF>("freq", &TF::freq),
      RealField<TF>("timeDelay", &TF::timeDelay),
      RealField<TF>("k", &TF::k),
      RealField<TF>("c", &TF::c),
      IntField<TF>("typ", &TF::typ),
      TextField<TF>("num", &TF::num, kLongTextLength),
      TextField<TF>("denum", &TF::denum, kLongTextLength),
  };
  // Only TF blocks carry KFunction; MVTF blocks leave it out.
  if (with_kfunction) f.push_back(BoolField<TF>("KFunction", &TF::KFunction));
  f.push_back(TextField<TF>("initial", &TF::initial, kLongTextLength));
  f.push_back(CellExpression());
  return f;
}

// Both cell tables are built once at static initialisation, the MV one without KFunction.
const std::vector<Field<TTransferFunction>> kMVTFFields = CellFields(false);
const std::vector<Field<TTransferFunction>> kTFFields = CellFields(true);

// Reads one cell block up to its "**" line; false when the section closed inside it.
bool ReadCellBlock(ReadContext& c, const std::vector<Field<TTransferFunction>>& fields,
                   TTransferFunction& cell) {
  // Lines are read until the "**" terminator; lines with an empty key are skipped, and any other
  // key is applied to the cell through the table.
  RawLine line;
  while (c.NextInSection(line)) {
    if (line.key == "**") return true;
    if (!line.key.empty()) ApplyLine(fields, c, cell, line);
  }
  // Running out of section lines inside a block returns false, so the caller stops filling the
  // remaining blocks.
  return false;
}

// ---- tun

bool HasCells(const TTuning& m) { return m.HVN() > 0 && m.VVN() > 0; }

// The row lines after a Ctrl or Kmodel line: as many lines as its value says, whatever their keys,
// each a list of up to VVN entries filling row r.
template <class SetRow>
void ReadRows(ReadContext& c, const TTuning& m, std::string_view k, std::string_view v, SetRow set_row) {
  // The count on the Ctrl or Kmodel line is the number of row lines that follow.
  const int32_t rows = ReadInt(c, k, v);
  // A negative count is reported as a failure; the loop below then reads no rows.
  if (rows < 0) c.Fail(fmt::format("{}={}: a count cannot be negative", k, rows));
  // With HVN = 2 and a count of 3, rows 1 and 2 are applied, and the third line is still consumed
  // but ignored, so it is not mistaken for the next key.
  if (rows > m.HVN())
    c.Warn(fmt::format("{}={} announces {} rows, but the model has HVN={}; the extra rows are ignored", k,
                       rows, rows, m.HVN()));
  RawLine line;
  for (int r = 1; r <= rows; ++r) {
    // If the section ends early, the remaining rows keep their previous values.
    if (!c.NextInSection(line)) return;
    // The row key, such as "Ctrl row 2", names the row in messages; the line's own key is not
    // checked.
    if (r <= m.HVN()) set_row(r, fmt::format("{} row {}", k, r), line.value);
  }
}

// Rows picks HVN or VVN as the expected length, and FillFrom keeps the length that ResizeModel
// set, so surplus text values are dropped and missing ones leave old entries in place.
template <std::vector<int32_t> TTuning::*List, bool Rows>
Field<TTuning> ModelIntList(std::string_view key) {
  return When(CustomField<TTuning>(
                  key,
                  [](ReadContext& c, TTuning& m, std::string_view k, std::string_view v) {
                    FillFrom(m.*List, ReadIntList(c, k, v, Rows ? m.HVN() : m.VVN(), Rows ? "HVN" : "VVN"));
                  },
                  [](LineWriter& w, std::string_view k, const TTuning& m) { w.IntList(k, m.*List); }),
              HasCells);
}

// The real-valued twin of ModelIntList: T is sized by HVN, while K0 and KK are sized by VVN.
template <std::vector<double> TTuning::*List, bool Rows>
Field<TTuning> ModelRealList(std::string_view key) {
  return When(CustomField<TTuning>(
                  key,
                  [](ReadContext& c, TTuning& m, std::string_view k, std::string_view v) {
                    FillFrom(m.*List, ReadRealList(c, k, v, Rows ? m.HVN() : m.VVN(), Rows ? "HVN" : "VVN"));
                  },
                  [](LineWriter& w, std::string_view k, const TTuning& m) { w.RealList(k, m.*List); }),
              HasCells);
}

// MVI, CVI and DVI: written padded to their row or column count, read into their MVN, CVN, DVN entries.
enum class IndexSpan { Rows, Cols, Larger };

// With HVN = 3 and VVN = 5, Rows gives 3, Cols gives 5 and Larger gives 5.
int SpanOf(const TTuning& m, IndexSpan s) {
  return s == IndexSpan::Rows ? m.HVN() : s == IndexSpan::Cols ? m.VVN() : std::max(m.HVN(), m.VVN());
}

template <std::vector<int32_t> TTuning::*List, IndexSpan Span>
Field<TTuning> IndexList(std::string_view key) {
  return When(CustomField<TTuning>(
                  key,
                  [](ReadContext& c, TTuning& m, std::string_view k, std::string_view v) {
                    // The span's name is passed as the count's name, matching the length taken
                    // from SpanOf.
                    const char* span_key = Span == IndexSpan::Rows   ? "HVN"
                                           : Span == IndexSpan::Cols ? "VVN"
                                                                     : "max(HVN, VVN)";
                    // The list keeps the length its count key gave it, so of the span's values
                    // only the first MVN, CVN or DVN are taken.
                    FillFrom(m.*List, ReadIntList(c, k, v, SpanOf(m, Span), span_key));
                  },
                  [](LineWriter& w, std::string_view k, const TTuning& m) {
                    // MVI = {4, 7} with HVN = 3 is written as "4 7 0"; on reading, only the two
                    // MVN entries are filled and the padding is dropped.
                    w.IntList(k, Padded(m.*List, SpanOf(m, Span)));
                  }),
              HasCells);
}

template <std::vector<int32_t> TTuning::*List>
Field<TTuning> IndexCount(std::string_view key) {
  // MVN, CVN and DVN resize MVI, CVI and DVI, bounded by kMaxModelRows, with new entries 0; the
  // writer emits the list size.
  return CustomField<TTuning>(
      key,
      [](ReadContext& c, TTuning& m, std::string_view k, std::string_view v) {
        (m.*List).resize(static_cast<std::size_t>(ReadCount(c, k, v, kMaxModelRows)), 0);
      },
      [](LineWriter& w, std::string_view k, const TTuning& m) {
        w.Int(k, static_cast<long long>((m.*List).size()));
      });
}

// Entries are in written order; HVN and VVN come first because every gated key below and every
// row, list and block length depends on them.
const std::vector<Field<TTuning>> kTunFields{
    TextField<TTuning>("name", &TTuning::name, kNameLength),
    TextField<TTuning>("comment", &TTuning::comment, kLongTextLength),
    CustomField<TTuning>(
        "HVN",
        [](ReadContext& c, TTuning& m, std::string_view k, std::string_view v) {
          // HVN keeps the current VVN, so reading HVN and then VVN leaves the model resized in
          // both dimensions.
          ResizeModel(m, ReadCount(c, k, v, kMaxModelRows), m.VVN());
        },
        [](LineWriter& w, std::string_view k, const TTuning& m) { w.Int(k, m.HVN()); }),
    CustomField<TTuning>(
        "VVN",
        [](ReadContext& c, TTuning& m, std::string_view k, std::string_view v) {
          // VVN keeps the HVN set by the key before it.
          ResizeModel(m, m.HVN(), ReadCount(c, k, v, kMaxModelCols));
        },
        [](LineWriter& w, std::string_view k, const TTuning& m) { w.Int(k, m.VVN()); }),
    IndexCount<&TTuning::MVI>("MVN"),
    IndexCount<&TTuning::CVI>("CVN"),
    IndexCount<&TTuning::DVI>("DVN"),
    IntField<TTuning>("AssociatedVSID", &TTuning::AssociatedVSID),
    IntField<TTuning>("AssociatedVSOrder", &TTuning::AssociatedVSOrder),
    IntField<TTuning>("order", &TTuning::order),
    BoolField<TTuning>("IRegulatorOn", &TTuning::IRegulatorOn),
    BoolField<TTuning>("CorrectorOn", &TTuning::CorrectorOn),
    When(CustomField<TTuning>(
             "Ctrl",
             [](ReadContext& c, TTuning& m, std::string_view k, std::string_view v) {
               // Each row line fills row r from column 1, the matrix being indexed from 1, and
               // each value is saturated into a byte.
               ReadRows(c, m, k, v, [&](int r, const std::string& row_key, std::string_view text) {
                 const auto values = ReadIntList(c, row_key, text, m.VVN(), "VVN");
                 for (std::size_t j = 0; j < values.size(); ++j)
                   m.Ctrl.at(r, static_cast<int>(j) + 1) = ClampByte(values[j]);
               });
             },
             [](LineWriter& w, std::string_view k, const TTuning& m) {
               // The count written is HVN, followed by one line per row keyed by its row number,
               // which the reader does not check.
               w.Int(k, m.HVN());
               std::vector<int32_t> row(static_cast<std::size_t>(m.VVN()));
               for (int r = 1; r <= m.HVN(); ++r) {
                 for (int col = 1; col <= m.VVN(); ++col) row[col - 1] = m.Ctrl.at(r, col);
                 w.IntList(IntToText(r), row);
               }
             }),
         HasCells),
    When(CustomField<TTuning>(
             "Kmodel",
             [](ReadContext& c, TTuning& m, std::string_view k, std::string_view v) {
               // Kmodel rows are read as reals into the 1-based matrix without clamping.
               ReadRows(c, m, k, v, [&](int r, const std::string& row_key, std::string_view text) {
                 const auto values = ReadRealList(c, row_key, text, m.VVN(), "VVN");
                 for (std::size_t j = 0; j < values.size(); ++j)
                   m.Kmodel.at(r, static_cast<int>(j) + 1) = values[j];
               });
             },
             [](LineWriter& w, std::string_view k, const TTuning& m) {
               // Written like Ctrl: an HVN count, then one real list of VVN values per row.
               w.Int(k, m.HVN());
               std::vector<double> row(static_cast<std::size_t>(m.VVN()));
               for (int r = 1; r <= m.HVN(); ++r) {
                 for (int col = 1; col <= m.VVN(); ++col) row[col - 1] = m.Kmodel.at(r, col);
                 w.RealList(IntToText(r), row);
               }
             }),
         HasCells),
    ModelRealList<&TTuning::T, true>("T"),
    ModelRealList<&TTuning::K0, false>("K0"),
    ModelRealList<&TTuning::KK, false>("KK"),
    ModelIntList<&TTuning::HVID, true>("HVID"),
    ModelIntList<&TTuning::VVID, false>("VVID"),
    ModelIntList<&TTuning::HVOrder, true>("HVOrder"),
    ModelIntList<&TTuning::VVOrder, false>("VVOrder"),
    IndexList<&TTuning::MVI, IndexSpan::Rows>("MVI"),
    IndexList<&TTuning::CVI, IndexSpan::Cols>("CVI"),
    IndexList<&TTuning::DVI, IndexSpan::Larger>("DVI"),
    // The blocks are counted from HVN and VVN; the value of the MVTF and TF lines is not used.
    When(CustomField<TTuning>(
             "MVTF",
             [](ReadContext& c, TTuning& m, std::string_view, std::string_view) {
               // One MVTF block per row goes into MVFilter1, indexed from 0; reading stops at the
               // first block cut off by the section's end.
               for (int r = 1; r <= m.HVN(); ++r)
                 if (!ReadCellBlock(c, kMVTFFields, m.MVFilter1[r - 1])) return;
             },
             [](LineWriter& w, std::string_view k, const TTuning& m) {
               // Each block's keys are followed by a "**" line, the terminator ReadCellBlock waits
               // for.
               w.Int(k, m.HVN());
               for (int r = 1; r <= m.HVN(); ++r) {
                 WriteFields(kMVTFFields, w, m.MVFilter1[r - 1]);
                 w.Line("**", "end MVTF");
               }
             }),
         HasCells),
    When(CustomField<TTuning>(
             "TF",
             [](ReadContext& c, TTuning& m, std::string_view, std::string_view) {
               // Blocks are read row by row, columns inside each row, so with HVN = 2 and VVN = 2
               // the order is (1,1), (1,2), (2,1), (2,2).
               for (int r = 1; r <= m.HVN(); ++r)
                 for (int col = 1; col <= m.VVN(); ++col)
                   if (!ReadCellBlock(c, kTFFields, m.cells.at(r, col))) return;
             },
             [](LineWriter& w, std::string_view k, const TTuning& m) {
               // Blocks are written in the same row-major order the reader expects, each closed by
               // "**".
               w.Int(k, m.HVN());
               for (int r = 1; r <= m.HVN(); ++r)
                 for (int col = 1; col <= m.VVN(); ++col) {
                   WriteFields(kTFFields, w, m.cells.at(r, col));
                   w.Line("**", "end TF");
                 }
             }),
         HasCells),
};

}  // namespace

// Each accessor returns a reference to a table built once at static initialisation.
const std::vector<Field<TApp>>& AppFields() { return kAppFields; }
const std::vector<Field<TProcessor>>& ProcFields() { return kProcFields; }
const std::vector<Field<TVarSet>>& VarSetFields() { return kVarSetFields; }
const std::vector<Field<TServerEntry>>& ServerFields() { return kServerFields; }
const std::vector<Field<TVarLink>>& LinkFields() { return kLinkFields; }
const std::vector<Field<TWDLink>>& WDLinkFields() { return kWDLinkFields; }
const std::vector<Field<TEF>>& EFFields() { return kEFFields; }
const std::vector<Field<TTuning>>& TunFields() { return kTunFields; }
// Returns the TF cell table, the one with KFunction, not the MV filter table.
const std::vector<Field<TTransferFunction>>& CellFields() { return kTFFields; }

}  // namespace velmora::project_file
