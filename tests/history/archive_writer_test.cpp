// Tests of the archive writer: header columns, cell formats, whole-row appends, rewrite and migration.
#include "history/archive_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <string_view>

#include "archive_fixture.h"
#include "history/archive_cells.h"
#include "history/archive_columns.h"
#include "history/archive_reader.h"
#include "model/catalogue.h"
#include "model/project_file_fields.h"
#include "model/variable_record.h"

namespace velmora {
namespace {

using namespace testing_archive;

// Uses the shared fixture as it stands.
class ArchiveWriterTest : public ArchiveTest {};

// SystemTime, then 36 processor columns (names 1..36), then 93 per variable (37..129); the header
// ends with ';', so every name, the last too, is followed by a separator.
TEST_F(ArchiveWriterTest, BareProcessorWithOnePovHasProcessorAndVariableColumns) {
  TProcessor& p = MakeProc("Unit1", {kPOV});
  const auto names = Cells(BuildHeader(p.archive));
  ASSERT_EQ(names.size(), 1u + 36u + 93u);
  EXPECT_EQ(names[0], "SystemTime");
  EXPECT_EQ(names[1], "Unit1.name");
  EXPECT_EQ(names[36], "Unit1.CurPOVN");
  EXPECT_EQ(names[37], "Unit1.PV1.Name");
  EXPECT_EQ(names[129], "Unit1.PV1.WDAction");
  EXPECT_EQ(BuildHeader(p.archive).back(), ';');
}

// The variable's columns against its catalogue, so that a field added to one is not forgotten in
// the other: every column is a catalogue key (any case) or one of the archive's own names, and every
// catalogue key is archived or listed as not archived.
std::string Lower(std::string_view text) {
  // The copy is lowered byte by byte; the cast to unsigned char keeps tolower defined for bytes
  // above 127.
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

TEST(ArchiveColumnsTest, VariableColumnsAndTheCatalogueAgree) {
  // Archive names of fields the catalogue names otherwise or not at all.
  const std::set<std::string> archive_only = {"oldprocvalue", "oldcalcvalue", "averagea", "kalmanspeed"};
  // Catalogue keys the archive leaves out (OldValue and Kalman are archived under the names above).
  const std::set<std::string> not_archived = {"value",  "oldvalue", "fv",      "validhl",           "validll",
                                              "kalman", "average",  "penalty", "optimizationdirect"};
  // Keys are lowered on both sides so that a difference of case alone never fails the test.
  std::set<std::string> catalogue;
  for (const CatalogueRow& row : Catalogue()) catalogue.insert(Lower(row.Key));
  std::set<std::string> archived;
  for (std::string_view key : archive::kPVKeys) {
    const std::string k = Lower(key);
    archived.insert(k);
    EXPECT_TRUE(catalogue.count(k) > 0 || archive_only.count(k) > 0) << key << " is in no catalogue row";
  }
  // The reverse direction: every catalogue key must be archived or be one of the not_archived
  // list.
  for (const std::string& k : catalogue)
    EXPECT_TRUE(archived.count(k) > 0 || not_archived.count(k) > 0) << k << " is neither archived nor listed";
  // Both lists are checked for stale entries, so a name left in them after its field is gone or
  // renamed fails too.
  for (const std::string& k : not_archived) EXPECT_EQ(catalogue.count(k), 1u) << k;
  for (const std::string& k : archive_only) EXPECT_EQ(archived.count(k), 1u) << k;
}

// Attribute access knows every catalogue key (the project file is written and read through it)
// but three, which have no field behind them and are written as "null".
TEST(ArchiveColumnsTest, AttributeAccessKnowsEveryCatalogueKey) {
  // On a default TVar, GetAttrText answers "null" for exactly these keys; a key missing from the
  // accessor would also answer "null" and fail here.
  const std::set<std::string> without_field = {"FV", "Trajectory", "RemoteLocalStatus"};
  const TVar v;
  for (const CatalogueRow& row : Catalogue()) {
    const bool known = GetAttrText(v, row.Key) != "null";
    EXPECT_EQ(known, without_field.count(std::string(row.Key)) == 0) << row.Key;
  }
}

// The other records have no catalogue: their project-file keys and archive columns are held
// against each other, every key on one side and not the other listed with the reason it may be.
struct RecordKeys {
  // One record type: its name for the trace, its stored and archived keys, and the keys allowed on
  // one side only.
  std::string record;
  std::vector<std::string_view> file;
  std::vector<std::string_view> archive;
  std::set<std::string> fileOnly;     // stored, not archived
  std::set<std::string> archiveOnly;  // archived, not stored (counts, run-time state)
};

// Takes each field's key in the field list's order.
template <class R>
std::vector<std::string_view> FileKeys(const std::vector<project_file::Field<R>>& fields) {
  std::vector<std::string_view> keys;
  for (const auto& f : fields) keys.push_back(f.key);
  return keys;
}

// Copies the array into a vector so records whose key arrays differ in length fit one RecordKeys
// type.
template <std::size_t N>
std::vector<std::string_view> ArchiveKeys(const std::array<std::string_view, N>& keys) {
  return {keys.begin(), keys.end()};
}

// Trailing spaces are dropped before lowering, since some archive names carry one (the EF name
// column ends in "name ").
std::string Trimmed(std::string_view key) {
  while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
  return Lower(key);
}

TEST(ArchiveColumnsTest, RecordKeysOfTheFileAndTheArchiveAgree) {
  // The function's "order" column is its number; a cell's formula is stored as "expression" and
  // archived as "str"; the table-import keys, the period and the flags of the next start are set-up.
  const std::vector<RecordKeys> records = {
      {"proc",
       FileKeys(project_file::ProcFields()),
       ArchiveKeys(archive::kProcKeys),
       {"order", "procperiod", "procperiodsteps", "initinnotozero", "opcrefresh", "xlsfilename", "xlsvarcoln",
        "xlsrows", "xlscols", "xlstitlerow", "xlsdatarow", "xlsid", "xlsorder", "xlstabli", "planhorizon",
        "planblocks", "planmoven", "planmoveorder", "planmoveweight"},
       {}},
      {"varset",
       FileKeys(project_file::VarSetFields()),
       ArchiveKeys(archive::kVSKeys),
       {"essential", "vsessential"},
       {}},
      {"ef",
       FileKeys(project_file::EFFields()),
       ArchiveKeys(archive::kEFKeys),
       {"typ", "expression"},
       {"order"}},
      {"tun",
       FileKeys(project_file::TunFields()),
       ArchiveKeys(archive::kTunKeys),
       {"correctoron", "kk", "mvtf", "tf"},
       {"initneeded"}},
      {"cell",
       FileKeys(project_file::CellFields()),
       ArchiveKeys(archive::kCellKeys),
       {"expression", "kfunction"},
       {"str", "output"}},
      {"server", FileKeys(project_file::ServerFields()), ArchiveKeys(archive::kServerKeys), {}, {}},
      {"link",
       FileKeys(project_file::LinkFields()),
       ArchiveKeys(archive::kLinkKeys),
       {"inputattr", "inputvarid", "inputvarorder"},
       {}},
      {"wdlink", FileKeys(project_file::WDLinkFields()), ArchiveKeys(archive::kWDKeys), {}, {}},
  };
  // SCOPED_TRACE names the record in every failure; the four loops mirror the variable check:
  // stored keys archived or listed, archived keys stored or listed, and neither list holding a key
  // that is on both sides or on neither.
  for (const RecordKeys& r : records) {
    SCOPED_TRACE(r.record);
    std::set<std::string> file, archived;
    for (std::string_view k : r.file) file.insert(Trimmed(k));
    for (std::string_view k : r.archive) archived.insert(Trimmed(k));
    for (const std::string& k : file)
      EXPECT_TRUE(archived.count(k) > 0 || r.fileOnly.count(k) > 0)
          << k << " is stored but neither archived nor listed";
    for (const std::string& k : archived)
      EXPECT_TRUE(file.count(k) > 0 || r.archiveOnly.count(k) > 0)
          << k << " is archived but neither stored nor listed";
    for (const std::string& k : r.fileOnly)
      EXPECT_TRUE(file.count(k) > 0 && archived.count(k) == 0) << "stale: " << k;
    for (const std::string& k : r.archiveOnly)
      EXPECT_TRUE(archived.count(k) > 0 && file.count(k) == 0) << "stale: " << k;
  }
}

// The EF name column keeps its trailing space; after ResizeModel(..., 2, 3) the last
// transfer-function column is i2-o3 and none starts with i3.
TEST_F(ArchiveWriterTest, ElementColumnNames) {
  TProcessor& p = MakeProc("Unit1", {kPOV});
  AddEF(p, 1);
  ResizeModel(AddModel(p, 1), 2, 3);
  const std::string header = BuildHeader(p.archive);
  EXPECT_NE(header.find(";Unit1.EF1.name ;Unit1.EF1.comment;"), std::string::npos);
  EXPECT_NE(header.find(";Unit1.Tun1.TF(i2-o3).num;"), std::string::npos);
  EXPECT_EQ(header.find("TF(i3-"), std::string::npos);
}

// Roles go CV, MV, DV, POV and by number within a role: variables 4 and 5 (CV), 3 (MV), 2 (DV), 1
// (POV); the header places the variables' columns in that order.
TEST_F(ArchiveWriterTest, VariablesInArchiveOrderCvMvDvPov) {
  TProcessor& p = MakeProc("U", {kPOV, kDV, kMV, kCV, kCV});
  EXPECT_EQ(ArchiveVariableOrder(p), (std::vector<int>{4, 5, 3, 2, 1}));
  const ArchiveHeader h(BuildHeader(p.archive));
  EXPECT_LT(h.Find("U.PV4.Name"), h.Find("U.PV5.Name"));
  EXPECT_LT(h.Find("U.PV5.Name"), h.Find("U.PV3.Name"));
  EXPECT_LT(h.Find("U.PV2.Name"), h.Find("U.PV1.Name"));
}

// A processor with one of everything: every row has exactly the header's cells.
TEST_F(ArchiveWriterTest, RowOfARichProcessorMatchesItsHeader) {
  TProcessor& p = MakeProc("Процессор", {kCV, kMV, kDV, kPOV});
  auto& ef = AddEF(p, 1);
  ResizeTerms(ef, 3);
  auto& vs = AddVarSet(p, 1);
  AddMember(vs, 1, 1);
  ResizeModel(AddModel(p, 1), 2, 2);
  AddServer(p, 1).name = "sim:plant";
  AddLink(p, 1).Tag = "a;b";
  AddWDLink(p, 1);
  p.var(1).Trajectory = {1.5, 2.5};
  const std::string header = BuildHeader(p.archive);
  const std::string row = BuildRow(p.archive, *ParseDateTime("12.12.2026 9:05:07"));
  EXPECT_EQ(CountSeparators(row), CountSeparators(header));
  EXPECT_EQ(row.substr(0, 19), "12.12.2026/9:05:07;");
  EXPECT_TRUE(header.starts_with("SystemTime;" + Utf8ToCp1251("Процессор") + ".name;"));
}

// Members 4, 5 and 6 give a VarID list of ids each followed by a comma; the DV cell is 100 zeros;
// flags are True/False, decimals use a comma and 15 significant digits, and in a comment ';'
// becomes ',' while CR and LF each become a space.
TEST_F(ArchiveWriterTest, CellFormatsInARow) {
  TProcessor& p = MakeProc("Unit1", {kPOV});
  auto& vs = AddVarSet(p, 1);
  for (int order : {4, 5, 6}) AddMember(vs, order, order);
  p.ActMode = kModeInactive;
  TVar& v = p.var(1);
  v.limited = true;
  v.ProcValue = 12.5;
  v.SV = 1.0 / 3;
  v.comment = "a;b\r\nc";
  const ArchiveHeader h(BuildHeader(p.archive));
  const auto cells = Cells(BuildRow(p.archive, 0));
  // Find numbers columns from 1, hence the -1 to index the cells.
  auto cell = [&](const std::string& name) { return cells.at(h.Find(name) - 1); };
  EXPECT_EQ(cell("Unit1.VS1.VarID"), "4,5,6,");
  std::string hundred_zeros;
  for (int i = 0; i < 100; ++i) hundred_zeros += "0,";
  EXPECT_EQ(cell("Unit1.VS1.DV"), hundred_zeros);
  EXPECT_EQ(cell("Unit1.ActMode"), "1");
  EXPECT_EQ(cell("Unit1.PV1.limited"), "True");
  EXPECT_EQ(cell("Unit1.PV1.MoveControl"), "False");
  EXPECT_EQ(cell("Unit1.PV1.ProcValue"), "12,5");
  EXPECT_EQ(cell("Unit1.PV1.SV"), "0,333333333333333");
  EXPECT_EQ(cell("Unit1.PV1.Comment"), "a,b  c");
  EXPECT_EQ(Cells(BuildRow(p.archive, 0)).size(), static_cast<std::size_t>(h.size()));
}

// Appends under an unchanged header make no old copy.
TEST_F(ArchiveWriterTest, SaveParamAppendsWholeRowsAfterTheHeader) {
  TProcessor& p = MakeProc("Unit1", {kPOV});
  saveParam(p.archive, At(2026, 12, 12, 9, 5, 7));
  p.var(1).ProcValue = 2;
  saveParam(p.archive, At(2026, 12, 12, 9, 5, 8));
  const auto lines = Lines(p.archive.archName);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], BuildHeader(p.archive));
  EXPECT_EQ(lines[1].substr(0, 19), "12.12.2026/9:05:07;");
  EXPECT_EQ(lines[2].substr(0, 19), "12.12.2026/9:05:08;");
  EXPECT_FALSE(fs::exists(OldCopyPath(p.archive.archName)));
}

// A default processor has no archive name; saveParam writes nothing and leaves the name empty.
TEST_F(ArchiveWriterTest, UnboundArchiveWritesNothing) {
  TProcessor p;
  saveParam(p.archive, At(2026, 1, 1, 0, 0, 0));
  EXPECT_TRUE(p.archive.archName.empty());
}

TEST_F(ArchiveWriterTest, AddingAVariableMigratesKeepingOldRowsAndTheOldCopy) {
  TProcessor& p = MakeProc("Unit1", {kPOV});
  p.var(1).ProcValue = 7;
  saveParam(p.archive, At(2026, 12, 12, 9, 0, 0));
  const std::string before = ReadBytes(p.archive.archName);
  p.var(AddVariable(p)).role = kPOV;
  saveParam(p.archive, At(2026, 12, 12, 9, 0, 1));

  EXPECT_EQ(ReadBytes(OldCopyPath(p.archive.archName)), before);
  EXPECT_EQ(OldCopyPath(p.archive.archName).filename(), "Unit1_old.arc");
  const auto lines = Lines(p.archive.archName);
  ASSERT_EQ(lines.size(), 3u);
  const ArchiveHeader h(lines[0]);
  // 1 + 36 + 2 × 93 = 223 columns.
  EXPECT_EQ(h.size(), 1 + 36 + 2 * 93);
  const auto old_row = Cells(lines[1]);
  ASSERT_EQ(old_row.size(), static_cast<std::size_t>(h.size()));
  EXPECT_EQ(old_row[0], "12.12.2026/9:00:00");
  EXPECT_EQ(old_row[h.Find("Unit1.PV1.ProcValue") - 1], "7");
  EXPECT_EQ(old_row[h.Find("Unit1.PV2.ProcValue") - 1], "");
  EXPECT_EQ(old_row[h.Find("Unit1.PVN") - 1], "1");
  EXPECT_EQ(Cells(lines[2])[h.Find("Unit1.PVN") - 1], "2");
}

// As a CV, PV2 moves before the POV PV1, its value 42 follows it by name, and the header change
// leaves an old copy.
TEST_F(ArchiveWriterTest, RoleChangeMovesColumnsAndKeepsValues) {
  TProcessor& p = MakeProc("Unit1", {kMV, kPOV});
  p.var(2).ProcValue = 42;
  saveParam(p.archive, At(2026, 1, 1, 0, 0, 0));
  p.var(2).role = kCV;
  saveParam(p.archive, At(2026, 1, 1, 0, 0, 1));
  const auto lines = Lines(p.archive.archName);
  const ArchiveHeader h(lines[0]);
  EXPECT_LT(h.Find("Unit1.PV2.Name"), h.Find("Unit1.PV1.Name"));
  EXPECT_EQ(Cells(lines[1])[h.Find("Unit1.PV2.ProcValue") - 1], "42");
  EXPECT_TRUE(fs::exists(OldCopyPath(p.archive.archName)));
}

// The path is kept because the lines are read from it after init; with "Old" given as the former
// name, the cells of Old.PV1 land under New.PV1.
TEST_F(ArchiveWriterTest, ArchiveOfARenamedProcessorKeepsItsCellsWhenMigrated) {
  TProcessor& p = MakeProc("Old", {kPOV});
  p.var(1).ProcValue = 3;
  saveParam(p.archive, At(2026, 1, 1, 0, 0, 0));
  const std::string path = p.archive.archName;
  p.name = "New";
  init(p.archive, dir_, "New", p, "Old");
  saveParam(p.archive, At(2026, 1, 1, 0, 0, 1));
  const auto lines = Lines(path);
  const ArchiveHeader h(lines[0]);
  ASSERT_NE(h.Find("New.PV1.ProcValue"), 0);
  EXPECT_EQ(Cells(lines[1])[h.Find("New.PV1.ProcValue") - 1], "3");
}

// After the file is emptied the writer notices, writes the header again and then the row: two
// lines.
TEST_F(ArchiveWriterTest, FileChangedBehindTheWriterIsCheckedAgain) {
  TProcessor& p = MakeProc("Unit1", {kPOV});
  saveParam(p.archive, At(2026, 1, 1, 0, 0, 0));
  WriteBytes(p.archive.archName, "");  // emptied by someone else
  saveParam(p.archive, At(2026, 1, 1, 0, 0, 1));
  const auto lines = Lines(p.archive.archName);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], BuildHeader(p.archive));
}

// Afterwards the file is the header and one CR LF, and writed is set.
TEST_F(ArchiveWriterTest, RewriteLeavesOnlyTheHeader) {
  TProcessor& p = MakeProc("Unit1", {kPOV});
  saveParam(p.archive, At(2026, 1, 1, 0, 0, 0));
  rewriteArch(p.archive);
  EXPECT_EQ(ReadBytes(p.archive.archName), BuildHeader(p.archive) + "\r\n");
  EXPECT_TRUE(p.archive.writed);
}

// A name with "../" and "/" still puts the file in dir_; OldCopyPath adds "_old" before the file
// name's own extension, leaving the dots of directories alone.
TEST_F(ArchiveWriterTest, FileNameIsMadeSafe) {
  TProcessor p;
  init(p.archive, dir_, "../a/b", p);
  EXPECT_EQ(fs::path(p.archive.archName).parent_path(), dir_);
  EXPECT_EQ(OldCopyPath("/x/y.z/Unit1.arc"), fs::path("/x/y.z/Unit1_old.arc"));
}

TEST_F(ArchiveWriterTest, MigrationOfAFileWithBadLinesNeverCrashes) {
  TProcessor& p = MakeProc("Unit1", {kPOV});
  // The length 14 keeps the NUL byte in the text; the file ends in "x" with no line end.
  WriteBytes(p.archive.archName,
             std::string("garbage\0\x01;;\r\n", 14) + std::string(1000, ';') + "\r\n\r\nx");
  saveParam(p.archive, At(2026, 1, 1, 0, 0, 0));
  const auto lines = Lines(p.archive.archName);
  // The old first line stands as the header; the separators line and "x" are reshaped, the blank
  // line dropped, and the new row follows.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], BuildHeader(p.archive));
  EXPECT_EQ(CountSeparators(lines[1]), CountSeparators(lines[0]));
}

}  // namespace
}  // namespace velmora
