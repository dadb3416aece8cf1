// Tests of the audit log: line format, builders, event list, file rotation, cuts and file errors.
#include "history/audit_log.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#include "archive_fixture.h"
#include "model/file_write.h"
#include "model/text_codec.h"
#include "support/throws_message.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

using testing_archive::ReadBytes;
using testing_archive::WriteBytes;

// A log writing into its own temporary folder, at 12.12.2026 9:05:07 UTC.
class UserLogTest : public testing_archive::UtcFolderTest {
 protected:
  // The live log sits directly in the fixture's folder; the tests below expect files of earlier
  // runs to be moved into an "applog" subfolder beside it.
  fs::path LogPath() const { return dir_ / "applog.log"; }
  // The file's lines back in UTF-8, without their CR LF.
  std::vector<std::string> Lines() const {
    // Splits the raw file on CR LF and turns each line from CP1251 into UTF-8, so it can be
    // compared with the Cyrillic literals in the tests.
    std::vector<std::string> lines;
    const std::string bytes = ReadBytes(LogPath());
    std::size_t start = 0;
    // Each pass takes the bytes before the next CR LF and moves start past it. For "a\r\nb\r\n"
    // this gives "a" and "b" and leaves start at 6, the file size.
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
      lines.push_back(Cp1251ToUtf8(bytes.substr(start, end - start)));
    // A non-fatal check: bytes after the last CR LF fail the test but are left out of the lines
    // returned.
    EXPECT_EQ(start, bytes.size()) << "text after the last CR LF";
    return lines;
  }

  // The clock moves only when Advance is called, so every event in a test carries the same time
  // until then.
  ManualClock clock_{sys_days{2026y / 12 / 12} + 9h + 5min + 7s};
};

// Fields are joined by ';' in this order: time, user, type, object, message, Name=, oldval=,
// newval=. The hour has no leading zero ("9:05:07"), and the same byte run follows the message
// prefix and "Name=".
TEST_F(UserLogTest, ExactBytesOfALineInCp1251WithCrLf) {
  TUserLog log(clock_, LogPath());
  log.SetUser("Administrator");
  log.LogApplicationEvent(log_event::AppLoad, "Колонна");
  EXPECT_EQ(ReadBytes(LogPath()),
            "12.12.2026 9:05:07;Administrator;AppLoad;Programm;"
            "\xC7\xE0\xE3\xF0\xF3\xE6\xE5\xED\xEE \xEF\xF0\xE8\xEB\xEE\xE6\xE5\xED\xE8\xE5: "
            "\xCA\xEE\xEB\xEE\xED\xED\xE0;Name=\xCA\xEE\xEB\xEE\xED\xED\xE0; oldval=;newval=;\r\n");
}

// The object field follows the builder. It is "Programm" for system messages and application
// events, the application for its changes, App/Proc for processors, App/Proc/Set for variable sets
// and "System" for system changes. Warning and error codes leave the message empty but still fill
// Name.
TEST_F(UserLogTest, EveryBuilderFillsObjectNameAndMessage) {
  struct Case {
    std::function<void(TUserLog&)> call;
    std::string line;  // after "12.12.2026 9:05:07;Operator;"
  };
  // Change builders take the new value before the old one, so LogApplicationChange(4, "App1", "2",
  // "1", ...) is written as (1)-->(2).
  const Case cases[] = {
      {[](TUserLog& l) { l.LogSystemMessage(255, "Ошибка чтения OPC App1/P1!"); },
       "Other;Programm;Ошибка чтения OPC App1/P1!;Name=System"},
      {[](TUserLog& l) { l.LogSystemMessage(203, "Аварийный останов"); },
       "AccidentAllOff;Programm;Аварийный останов;Name=System"},
      {[](TUserLog& l) { l.LogApplicationEvent(2, "App1"); },
       "AppSave;Programm;Сохранено приложение: App1;Name=App1"},
      {[](TUserLog& l) { l.LogApplicationEvent(3, "App1"); },
       "AppDelete;Programm;Закрыто приложение: App1;Name=App1"},
      {[](TUserLog& l) { l.LogApplicationEvent(5, "App1"); }, "AppWarning;Programm;;Name=App1"},
      {[](TUserLog& l) { l.LogApplicationChange(4, "App1", "2", "1", "timeStep"); },
       "AppAttributeChange;App1;Изменен параметр \"timeStep\": (1)-->(2);Name=timeStep"},
      {[](TUserLog& l) { l.LogApplicationChange(6, "App1", "2", "1", "timeStep"); },
       "AppError;App1;;Name=timeStep"},
      {[](TUserLog& l) { l.LogProcessorEvent(10, "App1", "P1"); },
       "ProcLoad;App1/P1;Загружен процессор: P1;Name=P1"},
      {[](TUserLog& l) { l.LogProcessorEvent(20, "App1", "P1"); },
       "ArchiveLoad;App1/P1;Загружен архив;Name=P1"},
      {[](TUserLog& l) { l.LogProcessorEvent(21, "App1", "P1"); },
       "ArhiveRewrite;App1/P1;Изменение структуры архива;Name=P1"},
      {[](TUserLog& l) { l.LogProcessorEvent(22, "App1", "P1"); },
       "ArchiveNew;App1/P1;Создан новый архив;Name=P1"},
      {[](TUserLog& l) { l.LogProcessorEvent(23, "App1", "P1"); },
       "ArchiveSave;App1/P1;Выгрузка архива;Name=P1"},
      {[](TUserLog& l) { l.LogProcessorEvent(13, "App1", "P1"); }, "ProcError;App1/P1;;Name=P1"},
      {[](TUserLog& l) { l.LogProcessorChange(11, "App1", "5", "10", "ProcPeriodSteps", "P1"); },
       "ProcAttributeChange;App1/P1;Изменен параметр \"ProcPeriodSteps\": (10)-->(5);Name=ProcPeriodSteps"},
      {[](TUserLog& l) { l.LogProcessorChange(15, "App1", "0.5", "0", "FIC1-TI101", "P1"); },
       "ProcTunChanged;App1/P1;Изменена связь \"FIC1-TI101\": (0)-->(0.5);Name=FIC1-TI101"},
      {[](TUserLog& l) { l.LogProcessorChange(16, "App1", "3", "1", "FIC1", "P1"); },
       "ProcTunPriorityChanged;App1/P1;Изменен приоритет перменной \"FIC1\": (1)-->(3);Name=FIC1"},
      {[](TUserLog& l) { l.LogProcessorChange(12, "App1", "3", "1", "FIC1", "P1"); },
       "ProcWarning;App1/P1;;Name=FIC1"},
      {[](TUserLog& l) {
         // The arguments are application, new value, old value, parameter, set and processor, yet
         // the object path puts the processor before the set: App1/P1/Набор1.
         l.LogVariableSetChange(30, "App1", "Active", "Inactive", "ReqMode", "Набор1", "P1");
       },
       "VSAttributeChange;App1/P1/Набор1;Изменен параметр \"ReqMode\": (Inactive)-->(Active);Name=ReqMode"},
      {[](TUserLog& l) { l.LogVariableSetChange(31, "App1", "a", "b", "ReqMode", "S", "P1"); },
       "VSError;App1/P1/S;;Name=ReqMode"},
      {[](TUserLog& l) { l.LogVariableChange(40, "App1", "12,5", "10", "LimitMax", "TI101", "P1"); },
       "PVAttributeChange;App1/P1/TI101;Изменен параметр \"LimitMax\": (10)-->(12,5);Name=LimitMax"},
      {[](TUserLog& l) { l.LogVariableChange(42, "App1", "1", "0", "LimitMax", "TI101", "P1"); },
       "PVWarning;App1/P1/TI101;;Name=LimitMax"},
      {[](TUserLog& l) { l.LogVariableEdited(40, "App1", "TI101", "P1"); },
       "PVAttributeChange;App1/P1/TI101;Изменены параметры переменной TI101;Name=TI101"},
      {[](TUserLog& l) { l.LogSystemChange(202, "Режим", "Б", "А"); },
       "Warning;System;Изменен параметр \"Режим\": (А)-->(Б);Name=Режим"},
  };
  // One log takes every case in turn, so the file should end up holding the lines in call order.
  TUserLog log(clock_, LogPath());
  log.SetUser("Operator");
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    c.call(log);
    expected.push_back("12.12.2026 9:05:07;Operator;" + c.line + "; oldval=;newval=;");
    // Event() is the event just logged. LogLineText gives its file line without the CR LF.
    EXPECT_EQ(LogLineText(log.Event()), expected.back());
    EXPECT_TRUE(log.Event().OldValue.empty() && log.Event().NewValue.empty());
  }
  EXPECT_EQ(Lines(), expected);
}

TEST_F(UserLogTest, UserSwitchFromAdministratorToOperator) {
  TUserLog log(clock_, LogPath());
  log.SetUser("Administrator");
  // The line still names Administrator. Logging a user change does not itself switch the user that
  // SetUser set.
  log.LogSystemChange(log_event::UserChange, "Пользователь", "Оператор", "Администратор");
  EXPECT_EQ(Lines(),
            std::vector<std::string>{"12.12.2026 9:05:07;Administrator;UserChange;System;"
                                     "Изменен параметр \"Пользователь\": (Администратор)-->(Оператор);"
                                     "Name=Пользователь; oldval=;newval=;"});
}

// The names of the files in applog/, sorted.
std::vector<std::string> KeptRuns(const fs::path& dir) {
  // Gives an empty list when there is no applog folder. Names are sorted so that comparisons do
  // not depend on directory order, and non-log files are listed too.
  std::vector<std::string> names;
  if (fs::exists(dir / "applog"))
    for (const auto& e : fs::directory_iterator(dir / "applog"))
      names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(UserLogTest, FirstEventMovesThePreviousRunsFileIntoApplogUnderItsFirstTime) {
  // The first line of the previous run starts at 01.12.2026 8:00:00. Its file should become
  // 2026-12-01_08-00-00.log, with the hour zero-padded in the name.
  WriteBytes(LogPath(), "01.12.2026 8:00:00;Unknown;Other;previous run\r\n");
  {
    TUserLog log(clock_, LogPath());
    log.LogSystemMessage(255, "one");
    // The file is moved byte for byte, and the new applog.log holds only this run's first line.
    EXPECT_EQ(ReadBytes(dir_ / "applog" / "2026-12-01_08-00-00.log"),
              "01.12.2026 8:00:00;Unknown;Other;previous run\r\n");
    EXPECT_EQ(Lines().size(), 1u);
    log.LogSystemMessage(255, "two");
    ASSERT_EQ(Lines().size(), 2u);
    EXPECT_NE(Lines()[1].find(";two;"), std::string::npos);
    EXPECT_EQ(KeptRuns(dir_).size(), 1u);  // only the first event moves the file
  }
  // A second log on the same path is a new run. Its first event moves the first run's file, named
  // after that run's first time of 12.12.2026 9:05:07.
  TUserLog next_run(clock_, LogPath());
  next_run.LogSystemMessage(255, "three");
  EXPECT_NE(Cp1251ToUtf8(ReadBytes(dir_ / "applog" / "2026-12-12_09-05-07.log")).find(";one;"),
            std::string::npos);
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_NE(Lines()[0].find(";three;"), std::string::npos);
  // Rotation goes to applog/, never to a numbered sibling of the log.
  EXPECT_FALSE(fs::exists(dir_ / "applog.log.1"));
}

// All three runs log at the same clock time. The first two kept files would share a name, the
// third run's file stays live, and so only two files are kept.
TEST_F(UserLogTest, ThreeRunsInOneFolderLeaveThreeFilesAndNoNameIsReplaced) {
  // The first two runs start in the same second: the second file gets "_1".
  for (const char* event : {"first", "second", "third"}) {
    TUserLog log(clock_, LogPath());
    log.LogSystemMessage(255, event);
  }
  EXPECT_EQ(KeptRuns(dir_),
            (std::vector<std::string>{"2026-12-12_09-05-07.log", "2026-12-12_09-05-07_1.log"}));
  EXPECT_NE(Cp1251ToUtf8(ReadBytes(dir_ / "applog" / "2026-12-12_09-05-07.log")).find(";first;"),
            std::string::npos);
  EXPECT_NE(Cp1251ToUtf8(ReadBytes(dir_ / "applog" / "2026-12-12_09-05-07_1.log")).find(";second;"),
            std::string::npos);
  EXPECT_NE(Lines()[0].find(";third;"), std::string::npos);
}

TEST_F(UserLogTest, AnOldApplogLog1AndAFileWithoutATimeJoinTheKeptRuns) {
  // This file has no time on its first line, so its name comes from its last write time, set just
  // below.
  WriteBytes(LogPath(), "no time here\r\n");
  // An applog.log.1 left behind is also moved into applog/ and named after the time on its first
  // line.
  WriteBytes(dir_ / "applog.log.1", "02.12.2026 7:00:00;older run\r\n");
  // 10.12.2026 6:00:00 UTC, cut to whole seconds, gives the name 2026-12-10_06-00-00.log.
  fs::last_write_time(LogPath(), fs::file_time_type::clock::from_sys(
                                     time_point_cast<seconds>(sys_days{2026y / 12 / 10} + 6h)));
  TUserLog log(clock_, LogPath());
  log.LogSystemMessage(255, "now");
  EXPECT_EQ(KeptRuns(dir_), (std::vector<std::string>{"2026-12-02_07-00-00.log", "2026-12-10_06-00-00.log"}));
  EXPECT_EQ(ReadBytes(dir_ / "applog" / "2026-12-10_06-00-00.log"), "no time here\r\n");
}

TEST_F(UserLogTest, RunsBeyondTheRetentionLimitsAreDeletedAndTheDeletionsAudited) {
  fs::create_directories(dir_ / "applog");
  // Each run lasts until the next starts; the newest until now (12.12.2026 9:05:07).
  WriteBytes(dir_ / "applog" / "2026-11-01_00-00-00.log", std::string(100, 'a'));  // to 20.11: 22 days old
  WriteBytes(dir_ / "applog" / "2026-11-20_00-00-00.log", std::string(100, 'b'));  // to 05.12: within 10 days
  // Runs from 05.12 until 11.12, which is inside the ten days.
  WriteBytes(dir_ / "applog" / "2026-12-05_00-00-00.log", std::string(100, 'c'));
  // Not named like a run, so the limits neither delete it nor count its bytes.
  WriteBytes(dir_ / "applog" / "notes.txt", "not a run");
  // These 29 bytes become 2026-12-11_00-00-00.log. That run lasts until now.
  WriteBytes(LogPath(), "11.12.2026 0:00:00;last run\r\n");
  TUserLog log(clock_, LogPath());
  StationSettings limits;
  limits.archiveKeepDays = 10;
  // The age limit removes 01.11 first. The 229 bytes left are over 200, so 20.11 goes next,
  // leaving 129.
  limits.archiveKeepBytes = 200;  // the runs left hold 100 + 100 + 29 bytes: the oldest goes
  log.SetRetention(limits);
  // The first event triggers both the rotation and the pruning.
  log.LogSystemMessage(255, "start");
  EXPECT_EQ(KeptRuns(dir_),
            (std::vector<std::string>{"2026-12-05_00-00-00.log", "2026-12-11_00-00-00.log", "notes.txt"}));
  const std::vector<std::string> lines = Lines();
  // The triggering event comes first, then one audit line for each deletion, oldest file first.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find(";start;"), std::string::npos);
  // Age deletions state the day limit.
  EXPECT_NE(lines[1].find("Удален файл " + (dir_ / "applog" / "2026-11-01_00-00-00.log").string() +
                          ": старше 10 дн."),
            std::string::npos)
      << lines[1];
  // Size deletions state the limit in GB with two decimals and a decimal comma, so 200 bytes shows
  // as "0,00".
  EXPECT_NE(lines[2].find("Удален файл " + (dir_ / "applog" / "2026-11-20_00-00-00.log").string() +
                          ": вместе с остальными больше 0,00 ГБ"),
            std::string::npos)
      << lines[2];
}

// With no earlier file, not even the applog folder is created.
TEST_F(UserLogTest, NoPreviousFileLeavesNoRotatedFile) {
  TUserLog log(clock_, LogPath());
  log.LogSystemMessage(255, "x");
  EXPECT_FALSE(fs::exists(dir_ / "applog.log.1"));
  EXPECT_FALSE(fs::exists(dir_ / "applog"));
  EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(UserLogTest, TextsAreCutTo255Characters) {
  // 300 characters that take two bytes each in UTF-8, 600 bytes in all.
  const std::string ya300 = [] {
    std::string s;
    for (int i = 0; i < 300; ++i) s += "Я";
    return s;
  }();
  struct Case {
    std::string text;
    std::size_t chars;
  } cases[] = {{std::string(255, 'x'), 255}, {std::string(256, 'x'), 255}, {ya300, 255}, {"Я", 1}};
  TUserLog log(clock_, LogPath());
  for (const auto& c : cases) {
    log.LogSystemMessage(255, c.text);
    EXPECT_EQ(Utf8Length(log.Event().Message), c.chars);
    // Rows() is newest first, so front() is the row just added. It holds the same cut text.
    EXPECT_EQ(log.Rows().front().message, log.Event().Message);
  }
  // A Cyrillic message takes one byte per character in the file.
  EXPECT_NE(ReadBytes(LogPath()).find(";" + std::string(255, '\xDF') + ";Name="), std::string::npos);

  // A change text and a parameter name are cut as well.
  log.LogVariableChange(40, "A", ya300, "0", ya300, "V", "P");
  // The whole message, with its prefix and both values, is cut to 255 characters.
  EXPECT_EQ(Utf8Length(log.Event().Message), 255u);
  // The parameter name in the Name field is cut on its own as well.
  EXPECT_EQ(Utf8Length(log.Event().Name), 255u);
}

TEST_F(UserLogTest, ObjectPathsKeepTheirLimits) {
  const std::string a(40, 'a'), b(40, 'b'), c(40, 'c');
  // Short parts are joined with '/' unchanged.
  EXPECT_EQ(ObjectPath("App1", "P1"), "App1/P1");
  EXPECT_EQ(ObjectPath("App1", "P1", "TI101"), "App1/P1/TI101");
  // The first part is kept whole, the second is cut to 20 characters and the third to 30: 40 + 1 +
  // 20 = 61 and 61 + 1 + 30 = 92.
  EXPECT_EQ(ObjectPath(a, b), a + "/" + std::string(20, 'b'));
  EXPECT_EQ(ObjectPath(a, b, c), a + "/" + std::string(20, 'b') + "/" + std::string(30, 'c'));
  std::string cyr;
  for (int i = 0; i < 40; ++i) cyr += "Ж";
  // The limits count characters, so Cyrillic parts give the same 61 and 92.
  EXPECT_EQ(Utf8Length(ObjectPath(cyr, cyr)), 61u);
  EXPECT_EQ(Utf8Length(ObjectPath(cyr, cyr, cyr)), 92u);
}

TEST_F(UserLogTest, EventListIsNewestFirst) {
  TUserLog log(clock_, LogPath());
  log.SetUser("Operator");
  log.LogSystemMessage(255, "first");
  // One hour later, the second row reads 10:05:07.
  clock_.Advance(seconds(3600));
  log.LogProcessorEvent(log_event::ArchiveNew, "App1", "P1");
  ASSERT_EQ(log.Rows().size(), 2u);
  const TLogRow& top = log.Rows()[0];
  EXPECT_EQ(top.time, "12.12.2026 10:05:07");
  EXPECT_EQ(top.type, "ArchiveNew");
  EXPECT_EQ(top.user, "Operator");
  EXPECT_EQ(top.object, "App1/P1");
  EXPECT_EQ(top.message, "Создан новый архив");
  EXPECT_EQ(log.Rows()[1].message, "first");
  EXPECT_EQ(log.Rows()[1].time, "12.12.2026 9:05:07");
}

// Codes without a name give an empty string. The table has gaps, as at 7, 14, 54 and 254.
TEST(UserLogNames, EventTypeNames) {
  const std::pair<int, std::string_view> cases[] = {
      {1, "AppLoad"},
      {16, "ProcTunPriorityChanged"},
      {21, "ArhiveRewrite"},
      {51, "EFLabEnter"},
      {200, "UserChange"},
      {203, "AccidentAllOff"},
      {255, "Other"},
      {0, ""},
      {7, ""},
      {14, ""},
      {54, ""},
      {254, ""},
  };
  for (const auto& [code, name] : cases) EXPECT_EQ(EventTypeName(code), name) << code;
}

TEST_F(UserLogTest, UnknownCodeWritesAnEmptyTypeName) {
  TUserLog log(clock_, LogPath());
  // No SetUser call, so the user is "Unknown". The empty type name leaves ";;" between the user
  // and the object.
  log.LogSystemMessage(7, "x");
  EXPECT_EQ(log.Rows().front().type, "");
  EXPECT_EQ(Lines(),
            std::vector<std::string>{"12.12.2026 9:05:07;Unknown;;Programm;x;Name=System; oldval=;newval=;"});
}

TEST_F(UserLogTest, SeparatorsAndLineBreaksNeverShiftTheLine) {
  TUserLog log(clock_, LogPath());
  // In the file ';' becomes ',' and CR and LF each become a space, so "a;b\r\nc" is written as
  // "a,b  c".
  log.LogSystemMessage(255, "a;b\r\nc");
  EXPECT_EQ(log.Rows().front().message, "a;b\r\nc");  // the list keeps the text as it was
  EXPECT_EQ(Lines(), std::vector<std::string>{
                         "12.12.2026 9:05:07;Unknown;Other;Programm;a,b  c;Name=System; oldval=;newval=;"});
}

TEST_F(UserLogTest, UnwritablePathRaisesButKeepsTheEvent) {
  const fs::path missing = dir_ / "no_such_dir" / "applog.log";
  // Construction does not touch the file, so a missing folder raises nothing yet.
  TUserLog log(clock_, missing);
  try {
    log.LogSystemMessage(255, "lost?");
    FAIL() << "no error raised";
  } catch (const LogFileError& e) {
    // The error carries the log path, and its text holds that path and the system's reason.
    EXPECT_EQ(e.path(), missing);
    EXPECT_NE(std::string(e.what()).find(missing.string()), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos);
  }
  // The event reaches the list even though the file write failed.
  ASSERT_EQ(log.Rows().size(), 1u);
  EXPECT_EQ(log.Rows().front().message, "lost?");

  // Once the folder exists, the next event starts the file.
  fs::create_directory(dir_ / "no_such_dir");
  log.LogSystemMessage(255, "kept");
  // The list now holds both events. The check below looks only for the new line in the file.
  EXPECT_EQ(log.Rows().size(), 2u);
  EXPECT_NE(Cp1251ToUtf8(ReadBytes(missing)).find(";kept;"), std::string::npos);
}

TEST_F(UserLogTest, FailedRotationNeverEmptiesThePreviousFile) {
  WriteBytes(LogPath(), "previous run\r\n");
  // A file takes the place of the runs folder, so the previous file cannot be moved.
  WriteBytes(dir_ / "applog", "a file where the folder of runs should be");
  TUserLog log(clock_, LogPath());
  // The message starts with "audit log ", followed by the path, ": cannot ", the step and a
  // reason.
  EXPECT_THROWS_MESSAGE(log.LogSystemMessage(255, "x"), LogFileError, R"(^audit log .*: cannot .*: .)");
  // The previous file keeps its bytes, and the event is still added to the list.
  EXPECT_EQ(ReadBytes(LogPath()), "previous run\r\n");
  EXPECT_EQ(log.Rows().size(), 1u);
}

TEST_F(UserLogTest, DialogExampleOnlyTheAddressChanged) {
  // Each field gives its label, then the old text, then the new text: the reverse of the builders'
  // argument order.
  const std::vector<FieldText> fields = {
      {"Переменная", "TI101(CV)", "TI101(CV)"},     {"Источник", "OPC1", "OPC1"},
      {"Атрибут", "ProcValue", "ProcValue"},        {"Адрес", "Plant.TI101.PV", "Plant.TI101.OUT"},
      {"Направление передачи", "Чтение", "Чтение"},
  };
  const DialogChange d = DescribeDialogChange("Связь TI101(CV)", fields);
  EXPECT_TRUE(d.changed);
  // The parameter is the title followed by the changed labels in parentheses.
  EXPECT_EQ(d.parameter, "Связь TI101(CV)(Адрес)");
  EXPECT_EQ(d.old_text, "Plant.TI101.PV");
  EXPECT_EQ(d.new_text, "Plant.TI101.OUT");

  TUserLog log(clock_, LogPath());
  // Returns true when a field changed and logs the change as a processor attribute change on
  // App1/P1.
  EXPECT_TRUE(LogDialogChange(log, "App1", "P1", "Связь TI101(CV)", fields));
  EXPECT_EQ(log.Event().EventCode, log_event::ProcAttributeChange);
  EXPECT_EQ(log.Event().Message,
            "Изменен параметр \"Связь TI101(CV)(Адрес)\": (Plant.TI101.PV)-->(Plant.TI101.OUT)");
  EXPECT_EQ(log.Event().Object, "App1/P1");
}

TEST_F(UserLogTest, DialogChangesJoinedInFieldOrderAndNoEntryWithoutChange) {
  const std::vector<FieldText> fields = {{"WDServerID", "1", "2"},
                                         {"Тэг IsAliveTag", "A", "A"},
                                         {"Тэг ItIsAliveTag", "B", "C"},
                                         {"AliveTime", "5", "5"}};
  const DialogChange d = DescribeDialogChange("WD", fields);
  // Changed labels, old texts and new texts are each joined by ';' in field order, and unchanged
  // fields are left out.
  EXPECT_EQ(d.parameter, "WD(WDServerID;Тэг ItIsAliveTag)");
  EXPECT_EQ(d.old_text, "1;B");
  EXPECT_EQ(d.new_text, "2;C");

  TUserLog log(clock_, LogPath());
  const std::vector<FieldText> same = {{"Имя", "OPC1", "OPC1"}, {"Адрес", "sim:Plant", "sim:Plant"}};
  EXPECT_FALSE(DescribeDialogChange("сервер OPC1", same).changed);
  // With nothing changed, no row is added and the log file is never created.
  EXPECT_FALSE(LogDialogChange(log, "App1", "P1", "сервер OPC1", same));
  EXPECT_TRUE(log.Rows().empty());
  EXPECT_FALSE(fs::exists(LogPath()));
}

TEST_F(UserLogTest, TheListKeepsItsWindowAndTheFileEverything) {
  TUserLog log(clock_, LogPath());
  log.SetListWindow(24h);
  // Thirty events one hour apart, at hours 0 to 29.
  for (int hour = 0; hour < 30; ++hour) {
    log.LogSystemMessage(log_event::Other, "event " + std::to_string(hour));
    clock_.Advance(1h);
  }
  // The window keeps events from hour 5 to hour 29. Hour 5 is exactly 24 hours old and stays.
  EXPECT_EQ(log.Rows().size(), 25u);  // the last event and the 24 hours before it
  EXPECT_EQ(log.Rows().front().message, "event 29");
  EXPECT_EQ(log.Rows().back().message, "event 5");
  // The list drops rows, but the count and the file keep all 30.
  EXPECT_EQ(log.EventsLogged(), 30u);
  EXPECT_EQ(Lines().size(), 30u);
  // All these events share one time, so only the row cap limits the list.
  for (std::size_t i = 0; i < kMaxEventRows + 3; ++i) log.LogSystemMessage(log_event::Other, "burst");
  EXPECT_EQ(log.Rows().size(), kMaxEventRows);
}

TEST_F(UserLogTest, LinesTheDiskRefusedAreWrittenWhenItTakesThemAgain) {
  TUserLog log(clock_, LogPath());
  log.LogSystemMessage(log_event::Other, "before");
  // A limit of zero makes every write fail for lack of space.
  file_space::SetLimit(0);
  EXPECT_THROWS_MESSAGE(log.LogSystemMessage(log_event::Other, "disk full"), LogFileError,
                        R"(^audit log .*: cannot write: No space left on device$)");
  EXPECT_THROWS_MESSAGE(log.LogSystemMessage(log_event::Other, "still full"), LogFileError,
                        R"(^audit log .*: cannot write: No space left on device$)");
  EXPECT_EQ(log.Rows().front().message, "still full");  // the list has them all along
  // Both refused lines are held in memory, in order.
  EXPECT_EQ(log.PendingLines(), 2u);
  // nullopt lifts the limit.
  file_space::SetLimit(std::nullopt);
  // This write sends the two held lines first and then its own.
  log.LogSystemMessage(log_event::Other, "space again");
  const auto lines = Lines();
  // The file holds "before", both held lines and "space again", in that order.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[1].find(";disk full;"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find(";still full;"), std::string::npos) << lines[2];
  EXPECT_NE(lines[3].find(";space again;"), std::string::npos) << lines[3];
  EXPECT_EQ(log.PendingLines(), 0u);
}

}  // namespace
}  // namespace velmora
