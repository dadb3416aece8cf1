// The message strip under the pages: the audit events written since start, newest first.
#pragma once

#include <deque>

#include "history/audit_log.h"
#include "views/snapshot.h"

namespace velmora::views {

// Height of the open strip in pixels.
inline constexpr int kMessageStripHeight = 120;

// Columns "Время", "Событие", "Пользователь", "Объект", "Комментарий" (150, 150, 150, 150, the rest:
// width 0 stretches to the window).
std::vector<Column> MessageStripColumns();

// The rows, newest first, five cells each.
Grid MessageStripGrid(const std::deque<TLogRow>& rows);

}  // namespace velmora::views
