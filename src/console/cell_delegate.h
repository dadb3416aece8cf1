// Draws the cells of the page grids: coloured cells framed in grey, and the status icons.
#pragma once

#include <QStyledItemDelegate>

class QTableView;

namespace velmora::console {

class CellDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // The table's own grid is off: each cell keeps its last column and row of pixels as its grid line.
  // A cell with a background of its own is filled with it and framed with a 1-pixel grey line
  // (101, 100, 100) on the grid lines around it, its text drawn 3 pixels in from the left and 1 from
  // the top; other cells keep the grid's ordinary look and a light grid line. A status icon sits at
  // the cell's right edge, 5 pixels in from the column's border.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Gives the table this delegate and turns its own grid off (the delegate draws the lines).
void UseCellDelegate(QTableView* table);

// The status icons, drawn into `r`: the warning (a yellow triangle with "!"), the message (a blue
// disc with "i") and the read failure (a red disc with a white cross: no value from the server).
void DrawWarningIcon(QPainter& p, const QRect& r);
void DrawMessageIcon(QPainter& p, const QRect& r);
void DrawReadFailureIcon(QPainter& p, const QRect& r);

}  // namespace velmora::console
