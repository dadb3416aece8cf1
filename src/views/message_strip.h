// The message strip under the pages: the audit events' grid, the message list's columns and tab text.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "history/audit_log.h"
#include "views/snapshot.h"

namespace velmora::views {

// Height of the open strip's tables in pixels.
inline constexpr int kMessageStripHeight = 120;

// The strip's tabs: the audit events, then the message list.
inline constexpr std::string_view kEventsTabCaption = "События";
inline constexpr std::string_view kMessagesTabCaption = "Сообщения";

// The message list's tab: "Сообщения", with the lines not yet seen in brackets when there are any
// ("Сообщения (3)").
std::string MessagesTabText(std::size_t unseen);

// Columns of the message list: "Время" (150) and "Сообщение" (the rest).
std::vector<Column> MessageListColumns();

// Columns "Время", "Событие", "Пользователь", "Объект", "Комментарий" (150, 150, 150, 150, the rest:
// width 0 stretches to the window).
std::vector<Column> MessageStripColumns();

// The rows, newest first, five cells each.
Grid MessageStripGrid(const std::deque<TLogRow>& rows);

}  // namespace velmora::views
