// Keeping a connect's lines until the station's thread takes them over.
#include "io/queued_notifier.h"

namespace velmora {

void QueuedNotifier::Send(Notifier& to, Kind kind, std::string_view text) {
  switch (kind) {
    case Kind::Message:
      to.Message(text);
      break;
    case Kind::List:
      to.MessageList(text);
      break;
    case Kind::Trace:
      to.Trace(text);
      break;
  }
}

// The lock is held while sending too, so a Put racing HandOver waits until every kept line has
// gone out and keeps its place after them.
void QueuedNotifier::Put(Kind kind, std::string_view text) {
  std::lock_guard lock(mutex_);
  if (target_ != nullptr)
    Send(*target_, kind, text);
  else
    kept_.push_back({kind, std::string(text)});
}

void QueuedNotifier::HandOver(Notifier& target) {
  std::lock_guard lock(mutex_);
  for (const Line& line : kept_) Send(target, line.kind, line.text);
  kept_.clear();
  // Set last: until here Put still keeps lines, and the lock stops any of them reaching the target
  // ahead of the kept ones.
  target_ = &target;
}

}  // namespace velmora
