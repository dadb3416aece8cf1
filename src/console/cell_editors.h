// The in-grid editors of one table: a drop-down or the number editor (six typed characters, preset
// with the exact stored value) placed over the selected cell when its snapshot cell names an editor, the role allows it and the cell is wholly
// visible. The chosen value is reported; the page applies it through the engine thread.
#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <functional>

class QComboBox;
class QLineEdit;
class QTableView;

namespace velmora::console {

class GridModel;

class CellEditors : public QObject {
  Q_OBJECT
 public:
  // `allowed(column caption)` is asked when an editor is about to open (the role's check).
  CellEditors(QTableView* table, GridModel* model, std::function<bool(const QString&)> allowed);

  // Closes an open editor without a change.
  void Close();
  bool IsOpen() const;
  QComboBox* list() const { return list_; }
  QLineEdit* number() const { return number_; }

  // Whether the cell (row, column) is wholly inside the table's viewport.
  static bool WhollyVisible(const QTableView& table, int row, int column);

 Q_SIGNALS:
  // A list entry was picked (its text and position) on data row `row` of the column `column`.
  void listPicked(int row, const QString& column, const QString& text, int entry);
  // Enter in the number editor with a text other than its preset.
  void numberEntered(int row, const QString& column, const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnCurrentChanged(const QModelIndex& current);
  void Open(const QModelIndex& index);
  void Finish();

  QTableView* table_;
  GridModel* model_;
  std::function<bool(const QString&)> allowed_;
  QComboBox* list_;
  QLineEdit* number_;
  QPersistentModelIndex editing_;
  QString preset_;  // the number editor's text as it opened
  bool picking_ = false;
};

}  // namespace velmora::console
