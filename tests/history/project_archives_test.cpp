// Tests of the archive steps of loading a project and of saving it under a new name.
#include "history/project_archives.h"

#include <gtest/gtest.h>

#include "archive_fixture.h"

namespace velmora {
namespace {

using namespace testing_archive;

// Two processors, P1 and P2, in an application named App, each with one kPOV variable. An audit
// log sits in the test folder.
class ProjectArchivesTest : public ArchiveTest {
 protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    log_ = std::make_unique<TUserLog>(clock_, dir_ / "applog.log");
    app_ = &ctx_.apps[CreateApplication(ctx_)];
    app_->name = "App";
    for (const char* name : {"P1", "P2"}) {
      TProcessor& p = AddProcessor(*app_, app_->ProcN() + 1);
      p.name = name;
      p.var(AddVariable(p)).role = kPOV;
    }
  }
  // Archives go to data/Unit2. The callback records each processor whose trends are reloaded, in
  // call order.
  bool Prepare(OperatorPrompt& prompt) {
    return PrepareProjectArchives(ctx_, *app_, dir_ / "data" / "Unit2", prompt, *log_,
                                  [this](TProcessor& p, TUserLog&) { reloaded_.push_back(p.name); });
  }

  TContext ctx_;
  TApp* app_ = nullptr;
  ManualClock clock_{At(2026, 12, 12, 10, 0, 0)};
  std::unique_ptr<TUserLog> log_;
  std::vector<std::string> reloaded_;
};

// Keeps the file name up to its first dot under "data". A name with nothing before the dot becomes
// "_", and backslash paths are split as well.
TEST(ProjectDataDir, NameUpToTheFirstDot) {
  EXPECT_EQ(ProjectDataDir("/home/op/Unit2.flt"), fs::path("data/Unit2"));
  EXPECT_EQ(ProjectDataDir("Unit2.v1.flt"), fs::path("data/Unit2"));
  EXPECT_EQ(ProjectDataDir("C:\\plant\\Unit3.flt"), fs::path("data/Unit3"));
  EXPECT_EQ(ProjectDataDir(".flt"), fs::path("data/_"));
}

// There are no archives yet, so each gets a fresh file holding only its header and CR LF. The
// Cancel answer is never used.
TEST_F(ProjectArchivesTest, NewDirectoryGetsFreshArchivesThenTrendsAndAuditEntries) {
  FixedPrompt prompt(ArchiveChoice::Cancel);
  ASSERT_TRUE(Prepare(prompt));
  const fs::path p1 = dir_ / "data" / "Unit2" / "P1.arc";
  EXPECT_EQ(app_->proc(1).archive.archName, p1.string());
  EXPECT_EQ(ReadBytes(p1), BuildHeader(app_->proc(1).archive) + "\r\n");
  EXPECT_TRUE(fs::exists(dir_ / "data" / "Unit2" / "P2.arc"));
  EXPECT_EQ(reloaded_, (std::vector<std::string>{"P1", "P2"}));
  const auto& rows = log_->Rows();
  // The AppLoad row is the oldest, followed by one row for each processor loaded.
  ASSERT_EQ(rows.size(), 3u);  // newest first
  EXPECT_EQ(rows[2].type, "AppLoad");
  EXPECT_EQ(rows[0].message, "Загружен процессор: P2");
}

TEST_F(ProjectArchivesTest, ExistingArchivesAreComparedAndCancelGivesUp) {
  FixedPrompt keep(ArchiveChoice::Keep);
  ASSERT_TRUE(Prepare(keep));
  saveParam(app_->proc(2).archive, At(2026, 12, 12, 10, 0, 0));
  const std::string p2 = ReadBytes(app_->proc(2).archive.archName);
  reloaded_.clear();
  FixedPrompt cancel(ArchiveChoice::Cancel);
  // P2 now holds data, so the prompt is asked. Cancel stops before any trend reload and leaves the
  // file untouched.
  EXPECT_FALSE(Prepare(cancel));  // P1 had only a header and passed; P2 was refused
  EXPECT_TRUE(reloaded_.empty());
  EXPECT_EQ(ReadBytes(app_->proc(2).archive.archName), p2);
  // Keep leaves the data as it was.
  ASSERT_TRUE(Prepare(keep));
  EXPECT_EQ(ReadBytes(app_->proc(2).archive.archName), p2);
}

TEST_F(ProjectArchivesTest, ProcessorsOfTheSameNameGetTheirOwnFiles) {
  app_->proc(2).name = "P1";
  FixedPrompt prompt;
  ASSERT_TRUE(Prepare(prompt));
  EXPECT_NE(app_->proc(1).archive.archName, app_->proc(2).archive.archName);
  // The second processor of the same name gets "P1_" plus its Order.
  EXPECT_EQ(fs::path(app_->proc(2).archive.archName).filename(),
            "P1_" + std::to_string(app_->proc(2).Order) + ".arc");
}

TEST_F(ProjectArchivesTest, SaveAsCopiesTheArchivesAndReloadsTrends) {
  FixedPrompt prompt;
  ASSERT_TRUE(Prepare(prompt));
  saveParam(app_->proc(1).archive, At(2026, 12, 12, 10, 0, 0));
  const std::string p1 = ReadBytes(app_->proc(1).archive.archName);
  fs::remove(app_->proc(2).archive.archName);
  reloaded_.clear();
  const fs::path moved = dir_ / "data" / "Unit3";
  // P1 is copied with its data and the original stays in place. P2's missing file is replaced by a
  // fresh header.
  MoveProjectArchives(*app_, moved, *log_, [this](TProcessor& p, TUserLog&) { reloaded_.push_back(p.name); });
  EXPECT_EQ(app_->proc(1).archive.archName, (moved / "P1.arc").string());
  EXPECT_EQ(ReadBytes(moved / "P1.arc"), p1);
  EXPECT_EQ(ReadBytes(dir_ / "data" / "Unit2" / "P1.arc"), p1);
  EXPECT_EQ(ReadBytes(moved / "P2.arc"), BuildHeader(app_->proc(2).archive) + "\r\n");
  EXPECT_EQ(reloaded_, (std::vector<std::string>{"P1", "P2"}));
  saveParam(app_->proc(1).archive, At(2026, 12, 12, 10, 0, 1));
  // The next save goes to the new path: a header and two rows.
  EXPECT_EQ(Lines(moved / "P1.arc").size(), 3u);
}

}  // namespace
}  // namespace velmora
