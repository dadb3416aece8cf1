// Draws the cells of the page grids: coloured cells framed in grey, and the status icons.
#include "console/cell_delegate.h"

#include <QPainter>
#include <QPainterPath>
#include <QTableView>

#include "console/grid_model.h"
#include "views/snapshot.h"

namespace velmora::console {
namespace {

// Text offsets from the cell's left and top, the icon's inset from the right edge, and the colours
// of the frame and of the plain grid lines.
constexpr int kTextLeft = 3;
constexpr int kTextTop = 1;
constexpr int kIconInset = 5;
const QColor kFrame(101, 100, 100);
const QColor kGridLine(215, 215, 215);

QRect IconRect(const QRect& cell) {
  // The icon is a square of 14 pixels, or the cell's height less 4 when that is smaller. It sits
  // kIconInset from the right and is centred vertically. For a cell rect at x 0 to 99 and 20 high,
  // the side is 14, left is 99-5-14+1 = 81 and top is offset (20-14)/2 = 3.
  const int side = std::min(14, cell.height() - 4);
  return {cell.right() - kIconInset - side + 1, cell.top() + (cell.height() - side) / 2, side, side};
}

}  // namespace

void DrawWarningIcon(QPainter& p, const QRect& r) {
  // Each icon saves and restores the painter, so its pen, brush and font do not leak into the
  // caller's drawing.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath tri;
  // A triangle with its apex at the top centre and its base on the rect's bottom edge; the "!" is
  // nudged down into its wider lower part.
  tri.moveTo(r.left() + r.width() / 2.0, r.top());
  tri.lineTo(r.right() + 1, r.bottom() + 1);
  tri.lineTo(r.left(), r.bottom() + 1);
  tri.closeSubpath();
  p.setPen(QPen(QColor(140, 100, 0), 1));
  p.setBrush(QColor(255, 200, 0));
  p.drawPath(tri);
  QFont f = p.font();
  f.setBold(true);
  f.setPixelSize(std::max(6, r.height() - 4));
  p.setFont(f);
  p.setPen(Qt::black);
  p.drawText(r.adjusted(0, 2, 0, 1), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("!"));
  p.restore();
}

void DrawMessageIcon(QPainter& p, const QRect& r) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0, 50, 140), 1));
  p.setBrush(QColor(40, 110, 220));
  p.drawEllipse(r);
  QFont f = p.font();
  f.setBold(true);
  f.setPixelSize(std::max(6, r.height() - 3));
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(r, Qt::AlignCenter, QStringLiteral("i"));
  p.restore();
}

void DrawReadFailureIcon(QPainter& p, const QRect& r) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(120, 0, 0), 1));
  p.setBrush(QColor(215, 30, 30));
  p.drawEllipse(r);
  // The cross spans the middle 40% of the circle, 30% in from each side, with a pen at least 1.5
  // wide.
  const QRectF in =
      QRectF(r).adjusted(r.width() * 0.3, r.height() * 0.3, -r.width() * 0.3, -r.height() * 0.3);
  p.setPen(QPen(Qt::white, std::max(1.5, r.width() / 7.0), Qt::SolidLine, Qt::RoundCap));
  p.drawLine(in.topLeft(), in.bottomRight());
  p.drawLine(in.topRight(), in.bottomLeft());
  p.restore();
}

void UseCellDelegate(QTableView* table) {
  // The delegate is parented to the table, which deletes it. The built-in grid is turned off
  // because the delegate draws its own lines.
  table->setItemDelegate(new CellDelegate(table));
  table->setShowGrid(false);
}

void CellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QVariant background = index.data(Qt::BackgroundRole);
  const auto icon = static_cast<views::CellIcon>(index.data(GridModel::kIconRole).toInt());
  // The cell's last column and row of pixels are its grid lines.
  const QRect r = option.rect.adjusted(0, 0, -1, -1);
  // A cell without a background colour is drawn by the default style inside r, then given light
  // right and bottom grid lines on its last pixels.
  if (!background.isValid()) {
    QStyleOptionViewItem inner(option);
    inner.rect = r;
    QStyledItemDelegate::paint(painter, inner, index);
    painter->save();
    painter->setPen(kGridLine);
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
  } else {
    painter->save();
    painter->fillRect(r, background.value<QBrush>());
    if (option.state & QStyle::State_Selected) {
      QColor hl = option.palette.color(QPalette::Highlight);
      // The highlight is laid over the cell's colour at alpha 70 of 255, so the colour still shows
      // through when selected.
      hl.setAlpha(70);
      painter->fillRect(r, hl);
    }
    // On the grid lines around the cell: the neighbours' right and bottom ones and its own.
    painter->setPen(kFrame);
    painter->drawRect(option.rect.adjusted(-1, -1, -1, -1));
    const QVariant fg = index.data(Qt::ForegroundRole);
    painter->setPen(fg.isValid() ? fg.value<QBrush>().color() : QColor(Qt::black));
    painter->setFont(option.font);
    // With an icon, the text ends 2 pixels before it: 79 for the icon at 81 in the example above.
    const int right = icon == views::CellIcon::None ? r.right() : IconRect(r).left() - 2;
    const QRect text(r.left() + kTextLeft, r.top() + kTextTop, right - r.left() - kTextLeft, r.height() - kTextTop);
    // Text too wide for the room is cut at the right with an ellipsis.
    const QString s = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width());
    painter->drawText(text, Qt::AlignLeft | Qt::AlignTop, s);
    painter->restore();
  }
  // Icons are drawn last, over both kinds of cell; a cell has at most one icon.
  if (icon == views::CellIcon::Warning) DrawWarningIcon(*painter, IconRect(r));
  if (icon == views::CellIcon::Message) DrawMessageIcon(*painter, IconRect(r));
  if (icon == views::CellIcon::ReadFailure) DrawReadFailureIcon(*painter, IconRect(r));
}

}  // namespace velmora::console
