// Copying a view's selected rows to the clipboard as tab-separated text.
#include "console/row_copy.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>
#include <QTreeView>
#include <algorithm>
#include <vector>

namespace velmora::console {
namespace {

// Tables use their horizontal header and trees their header. Other views have none and fall back
// to model order with every column shown.
const QHeaderView* ColumnHeader(const QAbstractItemView& view) {
  if (const auto* table = qobject_cast<const QTableView*>(&view)) return table->horizontalHeader();
  if (const auto* tree = qobject_cast<const QTreeView*>(&view)) return tree->header();
  return nullptr;
}

// The model's columns as the view shows them: on-screen order, hidden ones left out.
std::vector<int> ShownColumns(const QAbstractItemView& view) {
  std::vector<int> columns;
  const int count = view.model()->columnCount(view.rootIndex());
  const QHeaderView* header = ColumnHeader(view);
  for (int visual = 0; visual < count; ++visual) {
    // Example: model column 2 dragged to the front gives visual 0 → logical 2, so its text comes
    // first.
    const int logical = header ? header->logicalIndex(visual) : visual;
    if (logical < 0 || (header && header->isSectionHidden(logical))) continue;
    columns.push_back(logical);
  }
  return columns;
}

// Tabs and line breaks become blanks; every other character is kept.
QString CellText(const QVariant& value) {
  QString text = value.toString();
  for (QChar& c : text)
    if (c == u'\t' || c == u'\n' || c == u'\r') c = u' ';
  return text;
}

// Catches the copy keys before the view copies its current cell.
class RowCopyFilter : public QObject {
 public:
  // The view is the filter's parent, so the filter is deleted with it.
  explicit RowCopyFilter(QAbstractItemView* view) : QObject(view), view_(view) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    // Events of other objects pass untouched.
    if (watched != view_) return false;
    const bool press = event->type() == QEvent::KeyPress;
    if (!press && event->type() != QEvent::ShortcutOverride) return false;
    if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) return false;
    // Claimed on the override so that no window shortcut takes the keys; copied on the press.
    event->accept();
    // An accepted ShortcutOverride makes Qt deliver the same keys as a KeyPress to the view, where
    // the copy happens.
    if (!press) return true;
    const QString text = SelectedRowsText(*view_);
    // An empty text leaves the clipboard as it was.
    if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
    return true;
  }

 private:
  QAbstractItemView* view_;
};

}  // namespace

QString SelectedRowsText(const QAbstractItemView& view) {
  const QAbstractItemModel* model = view.model();
  const QItemSelectionModel* selection = view.selectionModel();
  // Without a model or selection model the result is empty.
  if (model == nullptr || selection == nullptr) return {};
  std::vector<int> rows;
  for (const QModelIndex& index : selection->selectedIndexes())
    if (index.parent() == view.rootIndex()) rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  // selectedIndexes gives one index per cell, so sorting and removing duplicates leaves one entry
  // per row. Example: cells in rows 5, 2, 5 give rows 2, 5.
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  if (rows.empty()) return {};

  const std::vector<int> columns = ShownColumns(view);
  QStringList lines;
  QStringList cells;
  for (int c : columns) cells << CellText(model->headerData(c, Qt::Horizontal, Qt::DisplayRole));
  lines << cells.join(u'\t');
  for (int r : rows) {
    cells.clear();
    for (int c : columns) cells << CellText(model->index(r, c, view.rootIndex()).data(Qt::DisplayRole));
    lines << cells.join(u'\t');
  }
  // Example: captions A and B with one row x, y give "A\tB\nx\ty\n", always with a final line
  // break.
  return lines.join(u'\n') + u'\n';
}

// The filter is installed on the view itself.
void EnableRowCopy(QAbstractItemView* view) { view->installEventFilter(new RowCopyFilter(view)); }

}  // namespace velmora::console
