// The message list: lines stamped with the station's clock, the oldest dropped past the window or size.
#include "history/message_list.h"

#include "model/date_text.h"

namespace velmora {

MessageList::MessageList(const Clock& clock, FormatSettings fs) : clock_(clock), fs_(fs) {}

void MessageList::Add(std::string_view text) {
  const TimePoint now = clock_.now();
  lines_.push_back(MessageLine{now, FormatDateTime(now, fs_), std::string(text)});
  ++added_;
  const TimePoint oldest = now - window_;
  while (lines_.size() > kMaxMessageLines || (lines_.size() > 1 && lines_.front().at < oldest))
    lines_.pop_front();
}

}  // namespace velmora
