// Tests of the message list: lines stamped with the station's clock, newest last, bounded by size and
// by the live window, and the notifier that fills it while passing everything on.
#include "history/message_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/date_text.h"

namespace velmora {
namespace {

using std::chrono::hours;
using std::chrono::seconds;

class MessageListTest : public ::testing::Test {
 protected:
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const MessageLine& l : list_.Lines()) out.push_back(l.text);
    return out;
  }

  ManualClock clock_{std::chrono::sys_days{std::chrono::year{2024} / 3 / 5} + hours{7}};
  MessageList list_{clock_};
};

TEST_F(MessageListTest, LinesAreStampedWithTheClockNewestLast) {
  list_.Add("Initing");
  clock_.Advance(seconds(2));
  list_.Add("Error in connect to OPC server opc.tcp://10.0.0.1:4840");
  ASSERT_EQ(list_.Lines().size(), 2u);
  EXPECT_EQ(list_.Lines()[0],
            (MessageLine{clock_.now() - seconds(2), FormatDateTime(clock_.now() - seconds(2)), "Initing"}));
  EXPECT_EQ(list_.Lines()[1].time, FormatDateTime(clock_.now()));
  EXPECT_EQ(list_.Lines()[1].text, "Error in connect to OPC server opc.tcp://10.0.0.1:4840");
  EXPECT_EQ(list_.LinesAdded(), 2u);
}

// The oldest lines go past the size or the window; the count of lines added keeps them all.
TEST_F(MessageListTest, TheOldestLinesGoPastTheSizeOrTheWindow) {
  for (std::size_t i = 0; i < kMaxMessageLines + 5; ++i) list_.Add(std::to_string(i));
  EXPECT_EQ(list_.Lines().size(), kMaxMessageLines);
  EXPECT_EQ(list_.Lines().front().text, "5");
  EXPECT_EQ(list_.Lines().back().text, std::to_string(kMaxMessageLines + 4));
  EXPECT_EQ(list_.LinesAdded(), kMaxMessageLines + 5);

  MessageList day{clock_};
  day.SetWindow(hours(24));
  day.Add("old");
  clock_.Advance(hours(12));
  day.Add("noon");
  clock_.Advance(hours(12));
  day.Add("a day later");  // "old" is exactly 24 hours old: still in the window
  EXPECT_EQ(day.Lines().size(), 3u);
  clock_.Advance(seconds(1));
  day.Add("newest");
  EXPECT_EQ(day.Lines().front().text, "noon");
  EXPECT_EQ(day.Lines().size(), 3u);
}

TEST_F(MessageListTest, TheNotifierKeepsListLinesAndPassesEverythingOn) {
  RecordingNotifier inner;
  MessageListNotifier notifier(inner, list_);
  notifier.Message("box");
  notifier.MessageList("Введенное значение находится за установленными пределами!");
  notifier.Trace("trace");
  EXPECT_EQ(Texts(), std::vector<std::string>{"Введенное значение находится за установленными пределами!"});
  EXPECT_EQ(inner.messages, std::vector<std::string>{"box"});
  EXPECT_EQ(inner.message_list, Texts());
  EXPECT_EQ(inner.trace, std::vector<std::string>{"trace"});
}

}  // namespace
}  // namespace velmora
