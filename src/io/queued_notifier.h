// A notifier that keeps its lines in order until they are handed over, then passes them straight on.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "model/ports.h"

namespace velmora {

// Written from one thread (a connect off the tick) and handed over on another (the station's): safe
// for that. After the hand-over every line goes to the target on the spot.
class QueuedNotifier final : public Notifier {
 public:
  void Message(std::string_view text) override { Put(Kind::Message, text); }
  void MessageList(std::string_view line) override { Put(Kind::List, line); }
  void Trace(std::string_view line) override { Put(Kind::Trace, line); }

  // Writes the kept lines to `target` in the order they came, and every later one straight to it.
  void HandOver(Notifier& target);

 private:
  enum class Kind { Message, List, Trace };
  struct Line {
    Kind kind;
    std::string text;
  };
  static void Send(Notifier& to, Kind kind, std::string_view text);
  void Put(Kind kind, std::string_view text);

  std::mutex mutex_;
  std::vector<Line> kept_;
  Notifier* target_ = nullptr;
};

}  // namespace velmora
