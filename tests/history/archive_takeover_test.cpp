// Tests of taking archive files over: comparison and the operator's choice, loading, clearing, names.
#include "history/archive_takeover.h"

#include <gtest/gtest.h>

#include "archive_fixture.h"
#include "history/archive_columns.h"
#include "history/archive_reader.h"

namespace velmora {
namespace {

using namespace testing_archive;

// Answers the archive question as told and remembers what it was shown.
class CountingPrompt : public OperatorPrompt {
 public:
  // The choice is returned for every archive question and the confirm flag for every Confirm call,
  // so one prompt gives the same answer however often it is asked; confirm defaults to true.
  explicit CountingPrompt(ArchiveChoice choice, bool confirm = true) : choice_(choice), confirm_(confirm) {}
  // The first argument is ignored; each call adds one to `asked` and overwrites `shown`, so after
  // several questions only the last one's text remains.
  ArchiveChoice ArchiveDiffers(std::string_view, const ArchiveQuestion& question) override {
    ++asked;
    shown = question.text;
    return choice_;
  }
  // Only the last confirmation question is kept, and the fixed answer is returned whatever it
  // says.
  bool Confirm(std::string_view question) override {
    confirmed = std::string(question);
    return confirm_;
  }
  // Tests read `asked` to tell a decision made without the operator (0) from one that went through
  // the prompt.
  int asked = 0;
  std::string shown;
  std::string confirmed;

 private:
  ArchiveChoice choice_;
  bool confirm_;
};

// The clock stands at 10:00 of 12.12.2026, an hour after the two rows WithRows writes, and the
// user log is built on it.
class TakeOverTest : public ArchiveTest {
 protected:
  // The base SetUp runs first; the log file is then placed in dir_ beside the archives.
  void SetUp() override {
    ArchiveTest::SetUp();
    log_ = std::make_unique<TUserLog>(clock_, dir_ / "applog.log");
  }
  // Unit1 with one POV and two rows in its archive.
  TProcessor& WithRows() {
    // Two saveParam calls a second apart leave the header and two rows, three lines in all, which
    // later tests count before clearing.
    TProcessor& p = MakeProc("Unit1", {kPOV});
    saveParam(p.archive, At(2026, 12, 12, 9, 0, 0));
    saveParam(p.archive, At(2026, 12, 12, 9, 0, 1));
    return p;
  }

  ManualClock clock_{At(2026, 12, 12, 10, 0, 0)};
  std::unique_ptr<TUserLog> log_;
  RecordingNotifier notifier_;
};

// A header of other columns, or an empty file, is replaced by the current header and true is
// returned without asking, even though this prompt would cancel.
TEST_F(TakeOverTest, HeaderOnlyArchiveIsRewrittenWithoutAsking) {
  TProcessor& p = MakeProc("Unit1", {kPOV});
  WriteBytes(p.archive.archName, "SystemTime;Other.name;\r\n");
  CountingPrompt prompt(ArchiveChoice::Cancel);
  EXPECT_TRUE(checkDifferences(p.archive, p.archive.archName, prompt));
  EXPECT_EQ(prompt.asked, 0);
  EXPECT_EQ(ReadBytes(p.archive.archName), BuildHeader(p.archive) + "\r\n");
  // Second case: the file is emptied and the prompt is still not reached.
  WriteBytes(p.archive.archName, "");
  EXPECT_TRUE(checkDifferences(p.archive, p.archive.archName, prompt));
  EXPECT_EQ(prompt.asked, 0);
}

// The operator is asked even when the archive fits the processor; Keep returns true with the bytes
// untouched, and the question's table shows the archived value, then "-" on the current side for
// the row count and last date.
TEST_F(TakeOverTest, MatchingArchiveStillAsksAndKeepKeepsEveryRow) {
  TProcessor& p = WithRows();
  const std::string before = ReadBytes(p.archive.archName);
  CountingPrompt prompt(ArchiveChoice::Keep);
  EXPECT_TRUE(checkDifferences(p.archive, p.archive.archName, prompt));
  EXPECT_EQ(prompt.asked, 1);
  EXPECT_EQ(ReadBytes(p.archive.archName), before);
  EXPECT_NE(prompt.shown.find("Количество строк данных | 2 | -"), std::string::npos) << prompt.shown;
  EXPECT_NE(prompt.shown.find("Последная дата записи | 12.12.2026 9:00:01 | -"), std::string::npos);
}

// Column 1 of the grid holds the archived processor and column 2 the current one; after
// AddVariable the PVN row reads 1 archived against 2 current.
TEST_F(TakeOverTest, ComparisonGridShowsBothProcessors) {
  TProcessor& p = WithRows();
  AddVariable(p);
  const auto grid = ComparisonGrid(CompareArchive(p.archive, p.archive.archName));
  EXPECT_EQ(grid[0][1], "Архивный процессор");
  EXPECT_EQ(grid[1][0], "Имя процессора");
  EXPECT_EQ(grid[1][1], "Unit1");
  EXPECT_EQ(grid[3][1], "1");  // archived PVN
  EXPECT_EQ(grid[3][2], "2");  // current PVN
  EXPECT_EQ(grid[4][1], "2");
  EXPECT_EQ(grid[5][2], "-");
}

// Cancel returns false with the bytes unchanged; CreateNew returns true and leaves the header line
// alone.
TEST_F(TakeOverTest, CreateNewLeavesOnlyTheHeaderAndCancelChangesNothing) {
  TProcessor& p = WithRows();
  const std::string before = ReadBytes(p.archive.archName);
  CountingPrompt cancel(ArchiveChoice::Cancel);
  EXPECT_FALSE(checkDifferences(p.archive, p.archive.archName, cancel));
  EXPECT_EQ(ReadBytes(p.archive.archName), before);
  CountingPrompt fresh(ArchiveChoice::CreateNew);
  EXPECT_TRUE(checkDifferences(p.archive, p.archive.archName, fresh));
  EXPECT_EQ(Lines(p.archive.archName).size(), 1u);
}

// The copy holds the two rows of one variable while the bound archive is emptied and a variable
// added, so keeping the copy migrates it: the new header, then its two rows; an old copy is kept
// and oldArchFileName records where the rows came from.
TEST_F(TakeOverTest, KeepingAnotherFileCopiesAndMigratesIt) {
  TProcessor& p = WithRows();
  const fs::path other = dir_ / "elsewhere.csv";
  fs::copy_file(p.archive.archName, other);
  rewriteArch(p.archive);
  AddVariable(p);
  CountingPrompt prompt(ArchiveChoice::Keep);
  EXPECT_TRUE(checkDifferences(p.archive, other, prompt));
  const auto lines = Lines(p.archive.archName);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], BuildHeader(p.archive));
  EXPECT_TRUE(fs::exists(OldCopyPath(p.archive.archName)));
  EXPECT_EQ(p.archive.oldArchFileName, other.string());
}

// Unlike a header-only or empty file, lines that are no rows make checkDifferences ask; Cancel
// then returns false and leaves the text as it was.
TEST_F(TakeOverTest, FileOfBadLinesIsNotRewrittenWithoutAsking) {
  TProcessor& p = MakeProc("Unit1", {kPOV});
  WriteBytes(p.archive.archName, "not an archive\r\nat all\r\n");
  CountingPrompt prompt(ArchiveChoice::Cancel);
  EXPECT_FALSE(checkDifferences(p.archive, p.archive.archName, prompt));
  EXPECT_EQ(prompt.asked, 1);
  EXPECT_EQ(ReadBytes(p.archive.archName), "not an archive\r\nat all\r\n");
}

// A .txt file is refused before any question, with one notifier message; the extension test
// ignores case, takes only the file name's own extension (the dot of "a.b" does not count) and
// rejects a bare "arc".
TEST_F(TakeOverTest, LoadingRefusesOtherExtensions) {
  TProcessor& p = WithRows();
  CountingPrompt prompt(ArchiveChoice::Keep);
  EXPECT_FALSE(loadOldArchive(p.archive, dir_ / "x.txt", prompt, notifier_, *log_, "App"));
  EXPECT_EQ(notifier_.messages, std::vector<std::string>{"Ошибка загрузки архива!"});
  EXPECT_EQ(prompt.asked, 0);
  EXPECT_TRUE(IsArchiveFileName("/a.b/c.ARC"));
  EXPECT_TRUE(IsArchiveFileName("c.csv"));
  EXPECT_FALSE(IsArchiveFileName("arc"));
}

// A missing file of the right extension gives the same single message.
TEST_F(TakeOverTest, LoadingAMissingFileGivesTheMessage) {
  TProcessor& p = WithRows();
  CountingPrompt prompt(ArchiveChoice::Keep);
  EXPECT_FALSE(loadOldArchive(p.archive, dir_ / "gone.arc", prompt, notifier_, *log_, "App"));
  EXPECT_EQ(notifier_.messages, std::vector<std::string>{"Ошибка загрузки архива!"});
}

TEST_F(TakeOverTest, LoadingLogsTheArchiveLoad) {
  TProcessor& p = WithRows();
  const fs::path other = dir_ / "copy.arc";
  fs::copy_file(p.archive.archName, other);
  CountingPrompt prompt(ArchiveChoice::Keep);
  EXPECT_TRUE(loadOldArchive(p.archive, other, prompt, notifier_, *log_, "App"));
  EXPECT_EQ(log_->Rows().front().message, "Загружен архив");
}

// A declined confirmation returns false with all three lines kept; an accepted one leaves the
// header and logs a row.
TEST_F(TakeOverTest, ClearingAsksThenLeavesTheHeader) {
  TProcessor& p = WithRows();
  CountingPrompt no(ArchiveChoice::Keep, false);
  EXPECT_FALSE(ClearArchive(p.archive, no, *log_, "App"));
  EXPECT_EQ(no.confirmed, archive::kClearQuestion);
  EXPECT_EQ(Lines(p.archive.archName).size(), 3u);
  CountingPrompt yes(ArchiveChoice::Keep, true);
  EXPECT_TRUE(ClearArchive(p.archive, yes, *log_, "App"));
  EXPECT_EQ(Lines(p.archive.archName).size(), 1u);
  EXPECT_EQ(log_->Rows().front().message, "Создан новый архив");
}

// Filter 1 adds .arc and filter 2 .csv; a name already ending in either, in any case, is kept
// whichever filter is given, and other filter numbers add nothing.
TEST(ExportFileName, FilterAddsItsExtension) {
  EXPECT_EQ(ExportFileName("result", 1), "result.arc");
  EXPECT_EQ(ExportFileName("result.arc", 1), "result.arc");
  EXPECT_EQ(ExportFileName("result", 2), "result.csv");
  EXPECT_EQ(ExportFileName("result.CSV", 1), "result.CSV");
  EXPECT_EQ(ExportFileName("result", 3), "result");
}

}  // namespace
}  // namespace velmora
