// The property panel grid and its in-cell editors.
#include "console/property_panel_grid.h"
#include "console/choice_box.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <algorithm>

namespace velmora::console {
namespace {

// Both roles are stored on the value items of column 2. kEditorRole holds the row's PanelEditor as
// an int.
constexpr int kEditorRole = Qt::UserRole + 1;
constexpr int kHeldRole = Qt::UserRole + 2;  // the operator typed or chose the value
// A dynamic property set on the list editor itself. A fresh editor starts without it.
constexpr char kChosen[] = "velmoraChosen";  // a list editor in which the operator chose an entry

// Opens a text field one pixel inside the cell, or a list one pixel wider than it.
class PanelDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Rows without an editor get none. Text rows get a line edit, and every other kind gets a list
  // of PanelEditorItems for that kind.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& ix) const override {
    const auto kind = static_cast<views::PanelEditor>(ix.data(kEditorRole).toInt());
    if (kind == views::PanelEditor::None) return nullptr;
    if (kind == views::PanelEditor::Text) return new QLineEdit(parent);
    auto* combo = new ChoiceBox(parent);
    for (const auto& item : views::PanelEditorItems(kind)) combo->addItem(QString::fromStdString(item));
    // activated comes only from the operator, so setEditorData's setCurrentIndex never marks the
    // list as chosen.
    QObject::connect(combo, &QComboBox::activated, combo, [combo] { combo->setProperty(kChosen, true); });
    return combo;
  }
  void setEditorData(QWidget* editor, const QModelIndex& ix) const override {
    const QString text = ix.data(Qt::DisplayRole).toString();
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      line->setText(text);
      return;
    }
    auto* combo = static_cast<QComboBox*>(editor);
    const auto kind = static_cast<views::PanelEditor>(ix.data(kEditorRole).toInt());
    // PanelEditorSelection turns the cell's text into the list index to preselect.
    combo->setCurrentIndex(views::PanelEditorSelection(kind, text.toStdString()));
  }
  // The value is the operator's from now on once typed into or chosen; a field only passed through
  // gives its text back unheld, so the value keeps following the record.
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& ix) const override {
    // The cell's text before anything is written back, used to tell a change from a pass-through.
    const QString before = ix.data(Qt::DisplayRole).toString();
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      model->setData(ix, line->text());
      // isModified is set by typing even when the text ends up as before, so typing and then
      // undoing still holds the value.
      if (line->isModified() || line->text() != before) model->setData(ix, true, kHeldRole);
    } else if (auto* combo = static_cast<QComboBox*>(editor); combo->currentIndex() >= 0) {
      model->setData(ix, combo->currentText());
      if (combo->property(kChosen).toBool()) model->setData(ix, true, kHeldRole);
    }
  }
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex&) const override {
    // A line edit is inset one pixel on each side; a list is made one pixel wider on the right.
    if (qobject_cast<QLineEdit*>(editor))
      editor->setGeometry(option.rect.adjusted(1, 1, -1, -1));
    else
      editor->setGeometry(option.rect.adjusted(0, 0, 1, 0));
  }
};

}  // namespace

PropertyPanelGrid::PropertyPanelGrid(QWidget* parent) : QTableWidget(parent) {
  setColumnCount(3);
  setHorizontalHeaderLabels(
      {QStringLiteral("Параметр"), QStringLiteral("Описание"), QStringLiteral("Значение")});
  verticalHeader()->hide();
  horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  horizontalHeader()->setSectionResizeMode(2, QHeaderView::Interactive);
  setColumnWidth(2, 130);
  // Only the value column gets the delegate; columns 0 and 1 are never editable.
  setItemDelegateForColumn(2, new PanelDelegate(this));
  // CurrentChanged opens the editor as soon as an editable cell becomes current, for example by
  // keyboard or setCurrentCell.
  setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::CurrentChanged |
                  QAbstractItemView::DoubleClicked);
  setWordWrap(false);
  verticalHeader()->setDefaultSectionSize(22);
}

void PropertyPanelGrid::ShowPanel(const views::PropertyPanel& panel) {
  // Every cell gets a new item, and new items carry no held role, so nothing stays held after
  // ShowPanel.
  setRowCount(static_cast<int>(panel.rows.size()));
  for (int r = 0; r < rowCount(); ++r) {
    const views::PanelRow& row = panel.rows[r];
    auto fixed = [](const std::string& text) {
      auto* item = new QTableWidgetItem(QString::fromStdString(text));
      // Key and caption cells are enabled only: not selectable and not editable.
      item->setFlags(Qt::ItemIsEnabled);
      return item;
    };
    setItem(r, 0, fixed(row.key));
    QTableWidgetItem* caption = fixed(row.caption);
    // Word wrap is off, so the tooltip shows a caption that the column cuts short.
    caption->setToolTip(QString::fromStdString(row.caption));
    setItem(r, 1, caption);
    auto* value = new QTableWidgetItem(QString::fromStdString(row.value));
    value->setData(kEditorRole, static_cast<int>(row.editor));
    value->setFlags(row.editor == views::PanelEditor::None
                        ? Qt::ItemIsEnabled
                        : Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    // Read-only values are drawn in the disabled text colour.
    if (row.editor == views::PanelEditor::None)
      value->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
    setItem(r, 2, value);
  }
}

void PropertyPanelGrid::FollowPanel(const views::PropertyPanel& panel) {
  // Only the rows both sides have are followed; extra rows on either side are ignored.
  const int rows = std::min(rowCount(), static_cast<int>(panel.rows.size()));
  for (int r = 0; r < rows; ++r) {
    QTableWidgetItem* value = item(r, 2);
    // An open editor would be preset again from the cell: the operator's typing would be lost.
    if (Held(r) || indexWidget(indexFromItem(value))) continue;
    const QString text = QString::fromStdString(panel.rows[static_cast<std::size_t>(r)].value);
    // Comparing first avoids needless setText calls and item change signals.
    if (value->text() != text) value->setText(text);
  }
}

bool PropertyPanelGrid::Held(int row) const {
  const QTableWidgetItem* value = item(row, 2);
  // A row with no value item counts as not held.
  return value && value->data(kHeldRole).toBool();
}

void PropertyPanelGrid::Hold(int row, const QString& text) {
  QTableWidgetItem* value = item(row, 2);
  // Rows without a value item are ignored.
  if (!value) return;
  value->setText(text);
  value->setData(kHeldRole, true);
}

std::vector<std::string> PropertyPanelGrid::Values() const {
  std::vector<std::string> out;
  // This relies on ShowPanel having put an item into column 2 of every row.
  for (int r = 0; r < rowCount(); ++r) out.push_back(item(r, 2)->text().toStdString());
  return out;
}

void PropertyPanelGrid::EditRow(int row) {
  // With the CurrentChanged trigger, setCurrentCell may already open the editor; editItem opens it
  // in any case.
  setCurrentCell(row, 2);
  editItem(item(row, 2));
}

}  // namespace velmora::console
