// Tests of the frame's message-list lines: each frame hands over only the lines added since the one
// before (as many as the list still holds), and the start page tells how many lines there are.
#include "views/frame_snapshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "views/frame_texts.h"
#include "views/message_strip.h"

namespace velmora::views {
namespace {

namespace fs = std::filesystem;

class FrameMessagesTest : public ::testing::Test {
 protected:
  FrameMessagesTest() {
    station_ = std::make_unique<Station>(StationSetup{clock_, notifier_, prompt_, dir_});
  }

  std::vector<std::string> Fresh() {
    std::vector<std::string> out;
    for (const MessageLine& l : BuildFrame(*station_, view_, cursors_).newMessages) out.push_back(l.text);
    return out;
  }

  test::ScratchDir scratch_{"frame"};
  const fs::path dir_ = scratch_.path();
  ManualClock clock_{TimePoint{std::chrono::hours(24 * 365 * 50)}};
  RecordingNotifier notifier_;
  FixedPrompt prompt_;
  std::unique_ptr<Station> station_;
  ConsoleView view_;
  FrameCursors cursors_;
};

TEST_F(FrameMessagesTest, EachFrameCarriesOnlyTheLinesAddedSinceTheLastOne) {
  EXPECT_TRUE(Fresh().empty());
  station_->notifier.MessageList("Initing");
  station_->notifier.MessageList("OPC refresh");
  EXPECT_EQ(Fresh(), (std::vector<std::string>{"Initing", "OPC refresh"}));
  EXPECT_TRUE(Fresh().empty());
  // The caller's notifier still gets every line (velmora-tool prints them).
  EXPECT_EQ(notifier_.message_list, (std::vector<std::string>{"Initing", "OPC refresh"}));

  // More lines between two frames than the list holds: the frame carries what the list still has.
  for (std::size_t i = 0; i < kMaxMessageLines + 10; ++i) station_->notifier.MessageList(std::to_string(i));
  const FrameSnapshot f = BuildFrame(*station_, view_, cursors_);
  EXPECT_EQ(f.messageCount, kMaxMessageLines);
  ASSERT_EQ(f.newMessages.size(), kMaxMessageLines);
  EXPECT_EQ(f.newMessages.front().text, "10");
  EXPECT_EQ(f.newMessages.back().text, std::to_string(kMaxMessageLines + 9));
  EXPECT_EQ(f.newMessages.back().time, station_->messages.Lines().back().time);
}

TEST_F(FrameMessagesTest, TheStartPageTellsHowManyLinesTheListHolds) {
  for (int i = 0; i < 3; ++i) station_->notifier.MessageList("Group.notconnect");
  const FrameSnapshot f = BuildFrame(*station_, view_, cursors_);
  ASSERT_EQ(f.page.page, Page::FirstSheet);
  EXPECT_EQ(f.page.text, StartPageText(3));
  EXPECT_EQ(f.page.text.rfind(StartPageText(), 0), 0u);
  EXPECT_NE(f.page.text.find("\nСтрок в списке сообщений: 3 (вкладка «Сообщения» внизу окна)"),
            std::string::npos);
}

TEST(MessagesTabTextTest, CountsUnseenLinesOnlyWhenThereAreAny) {
  EXPECT_EQ(MessagesTabText(0), "Сообщения");
  EXPECT_EQ(MessagesTabText(3), "Сообщения (3)");
  EXPECT_EQ(MessagesTabText(1000), "Сообщения (1000)");
}

}  // namespace
}  // namespace velmora::views
