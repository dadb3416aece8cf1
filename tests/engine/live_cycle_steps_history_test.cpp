// Tests of the history stages of the running station: archive rows and trend samples every cycle.
#include <gtest/gtest.h>

#include "engine/archive_lab_values.h"
#include "engine/live_cycle_steps.h"
#include "engine/station.h"
#include "engine/tick.h"
#include "history/archive_fixture.h"
#include "history/archive_query.h"
#include "history/archive_rollover.h"
#include "history/archive_segment.h"
#include "trends/trend_page_ops.h"

namespace velmora {
namespace {

using namespace testing_archive;

// Builds a station with application "A" and processor "P", which holds one POV. The processor's
// archive is initialised in the test directory before any tick, so every cycle has a file to
// append to.
class PlantHistoryTest : public ArchiveTest {
 protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    st_ = std::make_unique<Station>(StationSetup{clock_, notifier_, prompt_, dir_});
    TContext& ctx_ = st_->ctx;
    TApp& app = ctx_.apps[CreateApplication(ctx_)];
    app.name = "A";
    app.ActMode = app.ReqMode = kModeActive;
    proc_ = &AddProcessor(app, 1);
    proc_->name = "P";
    proc_->var(AddVariable(*proc_)).role = kPOV;
    ctx_.FirstCalc = false;
    init(proc_->archive, dir_, "P", *proc_);
  }
  // Returns the messages of the station log's rows, in the order they were logged.
  std::vector<std::string> Logged() const {
    std::vector<std::string> out;
    for (const auto& row : st_->log.Rows()) out.push_back(row.message);
    return out;
  }

  // The clock starts at nine o'clock and each test advances it one second per tick, so rows are
  // stamped 9:00:00, 9:00:01 and so on.
  ManualClock clock_{At(2026, 12, 12, 9, 0, 0)};
  RecordingNotifier notifier_;
  FixedPrompt prompt_;
  std::unique_ptr<Station> st_;
  TProcessor* proc_ = nullptr;
};

TEST_F(PlantHistoryTest, EveryCycleAppendsARowAndSamplesTheTrends) {
  addTrend(proc_->trends.pages[7], &proc_->var(1), "", "", "ProcValue", 0);
  for (int i = 0; i < 3; ++i) {
    proc_->var(1).ProcValue = i;
    st_->Tick();
    clock_.Advance(std::chrono::seconds(1));
  }
  EXPECT_TRUE(Logged().empty()) << ::testing::PrintToString(Logged());
  // The four lines are the header line plus one row for each of the three ticks. The row at
  // 9:00:01 comes from the second tick, where ProcValue was 1.
  EXPECT_EQ(Lines(proc_->archive.archName).size(), 4u);
  EXPECT_EQ(getArchiveParam(proc_->archive, "12.12.2026", "9:00:01", "PV1.ProcValue"), "1");
  ASSERT_TRUE(proc_->trends.pages[7].variables[1]->series);
  EXPECT_EQ(proc_->trends.pages[7].variables[1]->series->points.size(), 3u);
}

// Lab values are checked against the processor's own archive: the cell valid at a past moment.
TEST_F(PlantHistoryTest, LabLookUpReadsTheArchive) {
  // The ticks archive 10, 10.5 and 11 at 9:00:00, 9:00:01 and 9:00:02.
  for (int i = 0; i < 3; ++i) {
    proc_->var(1).ProcValue = 10 + i * 0.5;
    st_->Tick();
    clock_.Advance(std::chrono::seconds(1));
  }
  ArchiveLabValues labs;
  EXPECT_EQ(labs.ValueAt(*proc_, "12.12.2026", "9:00:01", "PV1.ProcValue"), 10.5);
  // After the last row, the last value still holds. Before the first row, or for an attribute that
  // is not a number or a variable that does not exist, no value is given.
  EXPECT_EQ(labs.ValueAt(*proc_, "12.12.2026", "9:00:09", "PV1.ProcValue"), 11.0);  // after the last row
  EXPECT_EQ(labs.ValueAt(*proc_, "12.12.2026", "8:59:59", "PV1.ProcValue"), std::nullopt);
  EXPECT_EQ(labs.ValueAt(*proc_, "12.12.2026", "9:00:01", "PV1.Name"), std::nullopt);  // not a number
  EXPECT_EQ(labs.ValueAt(*proc_, "12.12.2026", "9:00:01", "PV9.ProcValue"), std::nullopt);
}

// A look-up whose row lies in a segment that cannot be read is refused, and the message list names the
// segment and the rows it lost.
TEST_F(PlantHistoryTest, ALabLookUpInADamagedSegmentNamesIt) {
  for (int i = 0; i < 3; ++i) {
    st_->Tick();
    clock_.Advance(std::chrono::seconds(1));
  }
  const fs::path live = proc_->archive.archName;
  const fs::path seg =
      SegmentFolder(live) / (SegmentStem(LocalCivilSeconds(At(2026, 12, 12, 9, 0, 0))) + ".arc.zst");
  fs::create_directories(seg.parent_path());
  // The live rows are compressed into a segment named after the first row's second, and one byte
  // in the middle is flipped so the segment cannot be read.
  std::string bytes = CompressSegmentBytes(ReadBytes(live), {1 << 10, 3, 0});
  bytes[bytes.size() / 2] ^= 0x55;
  WriteBytes(seg, bytes);
  const std::string text = ReadBytes(live);
  // Only the header is kept in the live file, so the 9:00:01 row can only come from the damaged
  // segment.
  WriteBytes(live, text.substr(0, text.find("\r\n") + 2));  // the live file starts afresh
  proc_->archive.order = {};

  RecordingNotifier seen;
  // A notifier of its own captures only the messages of the look-up.
  ArchiveLabValues labs(&seen);
  EXPECT_EQ(labs.ValueAt(*proc_, "12.12.2026", "9:00:01", "PV1.ProcValue"), std::nullopt);
  ASSERT_EQ(seen.message_list.size(), 1u);
  EXPECT_NE(seen.message_list[0].find(seg.filename().string()), std::string::npos) << seen.message_list[0];
  EXPECT_NE(seen.message_list[0].find("Archive of processor P"), std::string::npos) << seen.message_list[0];
}

TEST_F(PlantHistoryTest, FailuresAreLoggedAsTheirStages) {
  addTrend(proc_->trends.pages[1], &proc_->var(1), "", "", "name", 0);
  // A trend on the "name" attribute and an archive in a missing folder both fail in the same tick.
  // The trend-load message is logged before the archive-write message.
  init(proc_->archive, dir_ / "missing", "P", *proc_);
  st_->Tick();
  EXPECT_EQ(Logged(), (std::vector<std::string>{"Ошибка при загрузке значений графика процессора:A/P!",
                                                "Ошибка записи в архив процессора:A/P!"}));
}

}  // namespace
}  // namespace velmora
