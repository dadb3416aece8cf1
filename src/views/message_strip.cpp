// The message strip under the pages: the audit events' grid, the message list's columns and tab text.
#include "views/message_strip.h"

namespace velmora::views {

std::vector<Column> MessageStripColumns() {
  std::vector<Column> columns;
  // The widths pair with kLogColumns by index; the last 0 makes the comment column stretch to the
  // window.
  const int widths[] = {150, 150, 150, 150, 0};
  for (std::size_t i = 0; i < std::size(kLogColumns); ++i)
    columns.push_back({std::string(kLogColumns[i]), widths[i]});
  return columns;
}

std::string MessagesTabText(std::size_t unseen) {
  std::string text(kMessagesTabCaption);
  // With no unseen lines the tab shows the bare caption; 3 unseen gives "Сообщения (3)".
  if (unseen > 0) text.append(" (").append(std::to_string(unseen)).append(")");
  return text;
}

std::vector<Column> MessageListColumns() { return {{"Время", 150}, {"Сообщение", 0}}; }

// Rows keep the deque's order, so the newest-first order is the order the deque already holds.
Grid MessageStripGrid(const std::deque<TLogRow>& rows) {
  Grid grid;
  grid.columns = MessageStripColumns();
  grid.rows.reserve(rows.size());
  for (const TLogRow& r : rows) {
    // The five cells follow the column order of MessageStripColumns.
    std::vector<Cell> cells(5);
    cells[0].text = r.time;
    cells[1].text = r.type;
    cells[2].text = r.user;
    cells[3].text = r.object;
    cells[4].text = r.message;
    grid.rows.push_back(std::move(cells));
  }
  return grid;
}

}  // namespace velmora::views
