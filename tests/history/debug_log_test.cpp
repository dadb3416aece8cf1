// Tests of the debug log: a run's first line moves the previous file aside, the cap starts a new file,
// lines are single, and a file that cannot be written is never an error.
#include "history/debug_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "model/text_codec.h"
#include "support/scratch_dir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

class DebugLogTest : public ::testing::Test {
 protected:
  DebugLogTest() : clock_(std::chrono::sys_days{std::chrono::year{2024} / 3 / 5} + std::chrono::hours{7}) {}

  static std::string Utf8(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return Cp1251ToUtf8(bytes.str());
  }

  test::ScratchDir scratch_{"debuglog"};
  const fs::path dir_ = scratch_.path();
  ManualClock clock_;
};

TEST_F(DebugLogTest, FirstLineOfARunMovesThePreviousRunsFileAside) {
  std::ofstream(dir_ / "debug.log") << "previous run\r\n";
  std::ofstream(dir_ / "debug.log.1") << "older run\r\n";
  DebugLog log(clock_, dir_ / "debug.log");
  EXPECT_EQ(Utf8(dir_ / "debug.log"), "previous run\r\n");  // nothing moves before a line comes
  log.Write("Ошибка при просчете EF процессора:A/P! деление на ноль");
  log.Write("second\nline");
  EXPECT_EQ(Utf8(dir_ / "debug.log.1"), "previous run\r\n");
  EXPECT_EQ(Utf8(dir_ / "debug.log"),
            "05.03.2024 7:00:00 Ошибка при просчете EF процессора:A/P! деление на ноль\r\n"
            "05.03.2024 7:00:00 second line\r\n");
  EXPECT_EQ(log.PreviousPath(), dir_ / "debug.log.1");
}

TEST_F(DebugLogTest, ALineThatWouldPassTheCapStartsANewFile) {
  const std::string line(30, 'x');  // 19 + 30 + 2 = 51 bytes a line
  DebugLog log(clock_, dir_ / "debug.log", 120);
  for (int i = 0; i < 2; ++i) log.Write(line);
  EXPECT_EQ(fs::file_size(dir_ / "debug.log"), 102u);
  EXPECT_FALSE(fs::exists(dir_ / "debug.log.1"));
  log.Write("third");
  EXPECT_EQ(fs::file_size(dir_ / "debug.log.1"), 102u);
  EXPECT_EQ(Utf8(dir_ / "debug.log"), "05.03.2024 7:00:00 third\r\n");
  // A line longer than the cap on its own still goes into a file of its own.
  log.Write(std::string(200, 'y'));
  EXPECT_EQ(fs::file_size(dir_ / "debug.log"), 221u);
  EXPECT_EQ(Utf8(dir_ / "debug.log.1"), "05.03.2024 7:00:00 third\r\n");
}

TEST_F(DebugLogTest, AFileThatCannotBeWrittenLosesTheLineOnly) {
  DebugLog log(clock_, dir_ / "no-such-folder" / "debug.log");
  EXPECT_NO_THROW(log.Write("lost"));
  fs::create_directories(dir_ / "no-such-folder");
  log.Write("kept");
  EXPECT_EQ(Utf8(dir_ / "no-such-folder" / "debug.log"), "05.03.2024 7:00:00 kept\r\n");
}

TEST_F(DebugLogTest, TheNotifierPassesEverythingOnAndTracesToTheFile) {
  RecordingNotifier inner;
  DebugLog log(clock_, dir_ / "debug.log");
  DebugLogNotifier notifier(inner, log);
  notifier.Message("m");
  notifier.MessageList("l");
  notifier.Trace("t");
  EXPECT_EQ(inner.messages, std::vector<std::string>{"m"});
  EXPECT_EQ(inner.message_list, std::vector<std::string>{"l"});
  EXPECT_EQ(inner.trace, std::vector<std::string>{"t"});
  EXPECT_EQ(Utf8(dir_ / "debug.log"), "05.03.2024 7:00:00 t\r\n");
}

}  // namespace
}  // namespace velmora
