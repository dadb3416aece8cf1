// The drop-down and the number editor over a grid cell, the number editor's key filter, and the
// focus going back to the grid when either closes.
#include "console/cell_editors.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>

#include "console/choice_box.h"
#include "console/grid_model.h"
#include "model/number_text.h"
#include "views/operator_edits.h"

namespace velmora::console {

// The two editors are children of the viewport, so the rectangle from visualRect places them over
// the cell without conversion. Both start hidden and stay hidden until Open. The filter on each
// sends its key presses and focus losses through eventFilter first.
CellEditors::CellEditors(QTableView* table, GridModel* model, std::function<bool(const QString&)> allowed)
    : QObject(table), table_(table), model_(model), allowed_(std::move(allowed)) {
  list_ = new ChoiceBox(table_->viewport());
  list_->setObjectName(QStringLiteral("cellList"));
  list_->hide();
  number_ = new QLineEdit(table_->viewport());
  number_->setObjectName(QStringLiteral("cellNumber"));
  number_->hide();
  number_->installEventFilter(this);
  list_->installEventFilter(this);

  // On one click, currentChanged fires when the cell changes. Clicked fires even on the cell that
  // is already current, which reopens a closed editor there. The guard in OnCurrentChanged keeps
  // the second call from closing and reopening an editor that is already open.
  connect(table_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { OnCurrentChanged(current); });
  connect(table_, &QTableView::clicked, this, [this](const QModelIndex& index) { OnCurrentChanged(index); });
  // The row, caption and text are read before Finish clears editing_. The signal is emitted after
  // focus is back on the table. Activated comes only from a choice made by the user, so the
  // setCurrentIndex call in Open does not report a pick.
  connect(list_, qOverload<int>(&QComboBox::activated), this, [this](int entry) {
    if (!editing_.isValid()) return;
    const int row = editing_.row();
    const QString column = model_->headerData(editing_.column(), Qt::Horizontal, Qt::DisplayRole).toString();
    const QString text = list_->itemText(entry);
    Finish();
    Q_EMIT listPicked(row, column, text, entry);
  });
  // Scrolling moves the cell away from the editor: the editor closes.
  connect(table_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { Close(); });
  connect(table_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { Close(); });
}

bool CellEditors::IsOpen() const { return list_->isVisible() || number_->isVisible(); }

// A cell partly scrolled off the top or left has a negative position and is refused. On the right,
// a column at x 500 and 120 wide in a 600-pixel viewport ends at 620 and is refused too.
bool CellEditors::WhollyVisible(const QTableView& table, int row, int column) {
  const int x = table.columnViewportPosition(column);
  const int y = table.rowViewportPosition(row);
  if (x < 0 || y < 0) return false;
  const QRect viewport = table.viewport()->rect();
  return x + table.columnWidth(column) <= viewport.width() && y + table.rowHeight(row) <= viewport.height();
}

void CellEditors::OnCurrentChanged(const QModelIndex& current) {
  // Without this check, the clicked signal that follows currentChanged on the same click would
  // close the editor that was just opened and reopen it.
  if (editing_.isValid() && editing_ == current && IsOpen()) return;
  Close();
  if (current.isValid()) Open(current);
}

// Close has already run, so any failed check below leaves no editor shown. The snapshot grid may
// hold fewer rows or cells than the model shows, so both bounds are checked before indexing.
void CellEditors::Open(const QModelIndex& index) {
  const views::Grid& grid = model_->grid();
  if (index.row() >= static_cast<int>(grid.rows.size())) return;
  const auto& row = grid.rows[static_cast<std::size_t>(index.row())];
  if (index.column() >= static_cast<int>(row.size())) return;
  const views::Cell& cell = row[static_cast<std::size_t>(index.column())];
  if (cell.editor == views::EditorKind::None) return;
  const QString column = model_->headerData(index.column(), Qt::Horizontal, Qt::DisplayRole).toString();
  if (allowed_ && !allowed_(column)) return;
  if (!WhollyVisible(*table_, index.row(), index.column())) return;

  const QRect r = table_->visualRect(index);
  editing_ = index;
  if (cell.editor == views::EditorKind::Number) {
    // The editor sits 2 pixels inside the cell on each side.
    number_->setGeometry(r.adjusted(2, 2, -2, -2));
    // The exact stored value, whole: the grid's text may be rounded, and Enter on a cut preset
    // would store the cut value.
    preset_ = cell.number ? QString::fromStdString(RealToExactText(*cell.number)) : QString::fromStdString(cell.text);
    number_->setText(preset_);
    // The whole preset is selected, so the first accepted key replaces it (eventFilter then checks
    // that key as if the field were empty).
    number_->setCursorPosition(0);
    number_->selectAll();
    number_->show();
    number_->setFocus();
    return;
  }
  if (cell.items.empty()) return;
  // While picking_ is set, the focus-out branch of eventFilter leaves the editors alone as the
  // list is refilled.
  picking_ = true;
  list_->clear();
  for (const std::string& item : cell.items) list_->addItem(QString::fromStdString(item));
  // The current value is selected: the mode by its text without regard to case, the flag by its text.
  list_->setCurrentIndex(list_->findText(QString::fromStdString(cell.text), Qt::MatchFixedString));
  picking_ = false;
  list_->setGeometry(r.x() + 1, r.y() + 1, r.width() + 1, r.height() + 1);
  list_->show();
  list_->setFocus();
}

void CellEditors::Finish() {
  list_->hide();
  number_->hide();
  editing_ = QPersistentModelIndex();
  // Focus goes back to the grid so the keyboard moves between cells again.
  table_->setFocus();
}

void CellEditors::Close() {
  if (IsOpen()) Finish();
}

// Returning true swallows the event, and the widget never sees it.
bool CellEditors::eventFilter(QObject* watched, QEvent* event) {
  if (watched == number_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Escape:
        Finish();
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter: {
        // Enter with no cell being edited is swallowed and does nothing.
        if (!editing_.isValid()) return true;
        const int row = editing_.row();
        const QString column =
            model_->headerData(editing_.column(), Qt::Horizontal, Qt::DisplayRole).toString();
        const QString text = number_->text();
        Finish();
        // The preset entered as it came changes nothing.
        if (text != preset_) Q_EMIT numberEntered(row, column, text);
        return true;
      }
      case Qt::Key_Backspace:
        // Backspace passes through to the line edit's own deletion.
        return false;
      default: {
        // Digits, "," and "-" only, while there is room; every other key is swallowed.
        const QString typed = key->text();
        // Keys with no text or several characters, among them the arrows and Home, are swallowed,
        // so the cursor cannot be moved by key.
        if (typed.size() != 1) return true;
        const std::string current = number_->text().toStdString();
        const bool replace = number_->hasSelectedText();
        // NumberKeyAccepted is also given the preset's length. Its result is negated: an accepted
        // key returns false and reaches the line edit.
        return !views::NumberKeyAccepted(replace ? std::string() : current, typed.at(0).unicode(),
                                         static_cast<std::size_t>(preset_.size()));
      }
    }
  }
  // When the list's popup is open, it takes the keys. This branch sees only an Escape pressed on
  // the closed box.
  if (watched == list_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    Finish();
    return true;
  }
  // Focus moving into the open popup, or between the two editors, must not close them. Hiding here
  // does not pull focus back to the table the way Finish does.
  if ((watched == number_ || watched == list_) && event->type() == QEvent::FocusOut &&
      !list_->view()->isVisible()) {
    // Leaving an editor without a change hides it.
    if (!picking_ && QApplication::focusWidget() != list_ && QApplication::focusWidget() != number_) {
      list_->hide();
      number_->hide();
      editing_ = QPersistentModelIndex();
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace velmora::console
