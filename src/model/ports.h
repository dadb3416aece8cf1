// The engine's ports to the outside: clock, operator messages and operator questions.
#pragma once

#include <array>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

using TimePoint = std::chrono::system_clock::time_point;

// Where "now" comes from: wall time in the console, one second per tick in tests and --fast runs.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimePoint now() const = 0;
};

// Wall time.
class SystemClock final : public Clock {
 public:
  TimePoint now() const override { return std::chrono::system_clock::now(); }
};

// A clock that stands still until advanced; tests and fast runs move it one second per tick.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(TimePoint start) : now_(start) {}
  TimePoint now() const override { return now_; }
  void Advance(std::chrono::seconds s) { now_ += s; }
  void Set(TimePoint t) { now_ = t; }

 private:
  TimePoint now_;
};

// Operator messages (the message boxes), message-list lines and the debug trace.
// Implementations must never block or re-enter the tick.
class Notifier {
 public:
  virtual ~Notifier() = default;
  virtual void Message(std::string_view text) = 0;
  virtual void MessageList(std::string_view line) = 0;
  virtual void Trace(std::string_view line) = 0;
};

// Keeps everything it is told; the tests' notifier (headless runs print through StreamNotifier in
// engine/headless_run.cpp).
class RecordingNotifier final : public Notifier {
 public:
  void Message(std::string_view text) override { messages.emplace_back(text); }
  void MessageList(std::string_view line) override { message_list.emplace_back(line); }
  void Trace(std::string_view line) override { trace.emplace_back(line); }

  std::vector<std::string> messages;
  std::vector<std::string> message_list;
  std::vector<std::string> trace;
};

// Answers to the questions the engine asks a person.
enum class ArchiveChoice { Keep, CreateNew, Cancel };

// What the archive comparison shows: the grid of 6 rows x 3 columns (captions row first) for a
// window, and the same as text lines (with the count of unreadable rows) for a text prompt.
struct ArchiveQuestion {
  std::array<std::array<std::string, 3>, 6> grid;
  std::string text;
};

class OperatorPrompt {
 public:
  virtual ~OperatorPrompt() = default;
  // An existing archive differs from its processor: keep it, start a new one, or give up the load.
  virtual ArchiveChoice ArchiveDiffers(std::string_view processor_name, const ArchiveQuestion& question) = 0;
  // A yes/no confirmation.
  virtual bool Confirm(std::string_view question) = 0;
};

// Fixed answers, set by the caller (velmora-tool options, tests).
class FixedPrompt final : public OperatorPrompt {
 public:
  explicit FixedPrompt(ArchiveChoice archive = ArchiveChoice::Keep, bool confirm = true)
      : archive_(archive), confirm_(confirm) {}
  ArchiveChoice ArchiveDiffers(std::string_view, const ArchiveQuestion&) override { return archive_; }
  bool Confirm(std::string_view) override { return confirm_; }

 private:
  ArchiveChoice archive_;
  bool confirm_;
};

}  // namespace velmora
