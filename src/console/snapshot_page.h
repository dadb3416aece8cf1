// One page of the right column: a title line, header boxes, a read-only text and the grids of a
// page snapshot, each grid a table view over its own model.
#pragma once

#include <QWidget>
#include <vector>

#include "views/snapshot.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableView;
class QVBoxLayout;

namespace velmora::console {

class GridModel;

class SnapshotPage : public QWidget {
  Q_OBJECT
 public:
  explicit SnapshotPage(views::Page page, QWidget* parent = nullptr);

  views::Page page() const { return page_; }
  // Shows the snapshot; the widgets are kept and only their contents change.
  void Apply(const views::PageSnapshot& snapshot);
  // The table view of grid n (tests and the screens run use it); null when there is none.
  QTableView* Table(int n) const;

 Q_SIGNALS:
  // A double click on data row `row` (0-based) of grid `grid`.
  void rowDoubleClicked(int grid, int row);

 private:
  void EnsureGrids(std::size_t n);

  views::Page page_;
  QVBoxLayout* layout_;
  QLabel* title_;
  QWidget* header_box_;
  QGridLayout* header_layout_;
  std::vector<std::pair<QLabel*, QLineEdit*>> header_fields_;
  QPlainTextEdit* text_;
  std::vector<QTableView*> tables_;
  std::vector<GridModel*> models_;
};

}  // namespace velmora::console
