// The message list: the station's time-stamped lines for the operator, bounded, and the notifier
// that fills it (OPC connections, load warnings, lab values, cycle errors).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "model/format_settings.h"
#include "model/ports.h"

namespace velmora {

// One line of the list: when it came (station clock), that time as text ("dd.MM.yyyy H:mm:ss"), the line.
struct MessageLine {
  TimePoint at{};
  std::string time;
  std::string text;

  bool operator==(const MessageLine&) const = default;
};

// The list keeps the lines of the last day (MessageList::SetWindow), and at most this many.
inline constexpr std::size_t kMaxMessageLines = 1000;

// The lines of one run, oldest first. Memory only: the debug log and the audit log are the files.
class MessageList {
 public:
  explicit MessageList(const Clock& clock, FormatSettings fs = DefaultFormat());

  // Stamps the line with the clock's time and puts it at the end, dropping the oldest lines beyond
  // the window and the size.
  void Add(std::string_view text);

  // Oldest first, newest last.
  const std::deque<MessageLine>& Lines() const { return lines_; }
  // How many lines were added in this run, including those the list no longer holds.
  std::uint64_t LinesAdded() const { return added_; }
  // How long the list keeps a line (24 hours unless set).
  void SetWindow(std::chrono::seconds window) { window_ = window; }

 private:
  const Clock& clock_;
  FormatSettings fs_;
  std::deque<MessageLine> lines_;
  std::uint64_t added_ = 0;
  std::chrono::seconds window_{std::chrono::hours(24)};
};

// Passes everything to the inner notifier and also keeps each message-list line in the list.
class MessageListNotifier final : public Notifier {
 public:
  MessageListNotifier(Notifier& inner, velmora::MessageList& list) : inner_(inner), list_(list) {}
  void Message(std::string_view text) override { inner_.Message(text); }
  void MessageList(std::string_view line) override {
    list_.Add(line);
    inner_.MessageList(line);
  }
  void Trace(std::string_view line) override { inner_.Trace(line); }

 private:
  Notifier& inner_;
  velmora::MessageList& list_;
};

}  // namespace velmora
