// Tests of a processor's archive commands as the console runs them on the engine thread: the role
// checked again, the processor found by identity, and what each leaves in the archive.
#include "views/archive_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/station.h"
#include "history/archive_takeover.h"
#include "history/archive_writer.h"
#include "model/date_text.h"
#include "model/number_text.h"
#include "support/example_station.h"
#include "views/lab_entry.h"

namespace velmora::views {
namespace {

namespace fs = std::filesystem;

// Counts the lines of a file; a file that cannot be opened counts 0.
int LineCount(const fs::path& file) {
  std::ifstream in(file);
  int n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

class ArchiveCommandsTest : public ::testing::Test, protected test::ExampleStation {
 protected:
  // The example station writes three rows, so the archive holds a header plus data rows.
  ArchiveCommandsTest() : ExampleStation("archcmd") {
    for (int i = 0; i < 3; ++i) saveParam(proc_->archive, clock_.now(), DefaultFormat());
  }

  fs::path Archive() const { return proc_->archive.archName; }
};

TEST_F(ArchiveCommandsTest, OperatorAndVanishedProcessorsAreRefused) {
  // The count taken before the refused commands, to show that none of them touched the archive.
  const int lines = LineCount(Archive());
  ASSERT_GT(lines, 1);
  // Clearing, loading and exporting all need more than the operator role, and a refused command
  // returns before doing anything.
  EXPECT_EQ(ClearProcessorArchive(*station_, Id(), Role::Operator), ArchiveCommandOutcome::Refused);
  EXPECT_EQ(LoadArchiveFile(*station_, Id(), Archive(), Role::Operator), ArchiveCommandOutcome::Refused);
  EXPECT_EQ(
      ExportProcessorArchive(*station_, Id(), {}, (dir_ / "out").string(), 1, std::nullopt, Role::Operator),
      ArchiveCommandOutcome::Refused);
  // An id that matches no processor gives Gone; the administrator role is used so the role cannot
  // be the reason.
  EXPECT_EQ(ClearProcessorArchive(*station_, Id() + 100000, Role::Administrator),
            ArchiveCommandOutcome::Gone);
  EXPECT_EQ(LineCount(Archive()), lines);
  // A refused export leaves no file behind.
  EXPECT_FALSE(fs::exists(dir_ / "out.arc"));
}

TEST_F(ArchiveCommandsTest, ClearLeavesTheHeader) {
  // Clearing removes the data rows and keeps the header line.
  EXPECT_EQ(ClearProcessorArchive(*station_, Id(), Role::Administrator), ArchiveCommandOutcome::Done);
  EXPECT_EQ(LineCount(Archive()), 1);
}

TEST_F(ArchiveCommandsTest, WrongFileTypeIsSaid) {
  std::ofstream(dir_ / "x.txt") << "text\n";
  // A file that is not an archive gives NotDone and reports the load error through the notifier.
  EXPECT_EQ(LoadArchiveFile(*station_, Id(), dir_ / "x.txt", Role::Administrator),
            ArchiveCommandOutcome::NotDone);
  ASSERT_FALSE(notifier_.messages.empty());
  EXPECT_EQ(notifier_.messages.back(), "Ошибка загрузки архива!");
}

TEST_F(ArchiveCommandsTest, ExportGetsItsExtensionAndKeepsEveryRow) {
  // A target without an extension gets ".arc", and no period means every row, header included, is
  // exported.
  EXPECT_EQ(ExportProcessorArchive(*station_, Id(), {}, (dir_ / "result").string(), 1, std::nullopt,
                                   Role::Administrator),
            ArchiveCommandOutcome::Done);
  ASSERT_TRUE(fs::exists(dir_ / "result.arc"));
  EXPECT_EQ(LineCount(dir_ / "result.arc"), LineCount(Archive()));
}

// The lab entry finds its function by identity; a value outside the output's lab limits is refused.
TEST_F(ArchiveCommandsTest, LabEntryFindsItsFunction) {
  ASSERT_GE(proc_->EFN(), 1);
  TEF& ef = proc_->efs[1];
  // An id that matches no function gives no result at all.
  EXPECT_FALSE(
      EnterLabValue(*station_, ef.id.value() + 100000, "01.01.2020", "12:00:00", "1", Role::Operator));
  ASSERT_GE(ef.outputID, 1);
  const TVar& out = proc_->var(ef.outputID);
  // Twice the upper lab limit plus one lies above that limit for the positive limit of the example
  // station, so the value is refused as out of limits; the operator role may enter lab values.
  const auto r = EnterLabValue(*station_, ef.id.value(), "01.01.2020", "12:00:00",
                               RealToText(out.LabHiLimit * 2 + 1), Role::Operator);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->outcome, LabOutcome::OutOfLimits);
}

// The Lab output's function: a sample at an archived moment moves the bias; a value field without a
// digit reads as nothing and is refused with its message instead of entering 0.
TEST_F(ArchiveCommandsTest, LabEntryAppliesASampleAndRefusesAnEmptyValue) {
  TEF* lab = nullptr;
  // Picks the function whose output is of the Lab kind; a later match replaces an earlier one.
  for (TEF& ef : proc_->efs)
    if (ef.outputID >= 1 && proc_->var(ef.outputID).io == kKindLab) lab = &ef;
  ASSERT_NE(lab, nullptr);
  TVar& out = proc_->var(lab->outputID);
  // Wide limits and a maximum innovation of 100 let the 1.5 step below through.
  out.LabHiLimit = 1000;
  out.LabLoLimit = -1000;
  out.maxInnovationSize = 100;
  // The moment from the fixture clock is taken as the date and time of the sample.
  const std::string date = FormatDate(clock_.now()), time = FormatTime(clock_.now());
  const double before = out.innovation;
  const std::string time_before = out.LabTime;

  // Texts without a digit must not read as 0: each gives exactly one message and changes neither
  // the bias nor the time of the last analysis.
  for (const char* empty : {"", "-", " ,", "--"}) {
    notifier_.messages.clear();
    EXPECT_FALSE(EnterLabValue(*station_, lab->id.value(), date, time, empty, Role::Operator)) << empty;
    ASSERT_EQ(notifier_.messages.size(), 1u) << empty;
    EXPECT_EQ(notifier_.messages.back(), kLabNoValueText);
    EXPECT_EQ(out.innovation, before);
    EXPECT_EQ(out.LabTime, time_before);
  }

  const double archived = out.ProcValue;  // the rows were written with the loaded values
  // A lab value 1.5 above the archived value moves the bias up by 1.5 and records the date and
  // time of the sample.
  const auto r =
      EnterLabValue(*station_, lab->id.value(), date, time, RealToText(archived + 1.5), Role::Operator);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->outcome, LabOutcome::Applied);
  EXPECT_NEAR(out.innovation, before + 1.5, 1e-3);
  EXPECT_EQ(out.LabTime, date + " " + time);
}

TEST(ExportPeriodTest, FromTheWindowsFields) {
  // From 14:00 to 10:00 on the next day is 20 hours, 72000 seconds.
  const auto p = ExportPeriodOf("10.12.2026", "14:00:00", "11.12.2026", "10:00:00");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->end - p->start, 20 * 3600);
  // An end before the start, or a date that does not exist, gives no period.
  EXPECT_FALSE(ExportPeriodOf("11.12.2026", "10:00:00", "10.12.2026", "14:00:00")) << "end before start";
  EXPECT_FALSE(ExportPeriodOf("32.12.2026", "10:00:00", "10.12.2027", "14:00:00")) << "no such date";
}

}  // namespace
}  // namespace velmora::views
