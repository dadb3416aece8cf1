// Draws the cells of the page grids: coloured cells framed in grey, and the status icons.
#pragma once

#include <QStyledItemDelegate>

namespace velmora::console {

class CellDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // A cell with a background of its own is filled with it, framed with a 1-pixel grey line
  // (101, 100, 100) one pixel outside the cell, its text drawn 3 pixels in from the left and 1 from
  // the top; other cells keep the grid's ordinary look. A status icon sits at the cell's right
  // edge, 5 pixels in from the column's border.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The status icons, drawn into `r`: the warning (a yellow triangle with "!") and the message
// (a blue disc with "i").
void DrawWarningIcon(QPainter& p, const QRect& r);
void DrawMessageIcon(QPainter& p, const QRect& r);

}  // namespace velmora::console
