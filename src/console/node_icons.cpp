// Tree icons: a shape per element kind (application a stack, processor a chip, set a list, economic
// function a sigma) filled in the colour of its mode.
#include "console/node_icons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

#include "model/application_record.h"

namespace velmora::console {
namespace {

QColor ModeFill(std::uint8_t mode) {
  switch (mode) {
    case 0:
      return QColor(46, 160, 67);  // Active: green
    case 2:
      return QColor(52, 120, 210);  // Standby: blue
    default:
      return QColor(200, 60, 60);  // Inactive: red
  }
}

QPixmap Draw(int kind, std::uint8_t mode) {
  const int s = 16;
  QPixmap pm(s, s);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor fill = ModeFill(mode);
  p.setPen(QPen(fill.darker(160), 1));
  p.setBrush(fill);
  switch (kind) {
    case kSelApplication:  // two stacked sheets
      p.drawRect(QRectF(4.5, 1.5, 10, 9));
      p.drawRect(QRectF(1.5, 5.5, 10, 9));
      break;
    case kSelProcessor: {  // a chip with pins
      p.drawRoundedRect(QRectF(3.5, 3.5, 9, 9), 1.5, 1.5);
      p.setPen(QPen(fill.darker(160), 1.2));
      for (int i = 0; i < 3; ++i) {
        const double x = 5.5 + 2.5 * i;
        p.drawLine(QPointF(x, 0.5), QPointF(x, 3.5));
        p.drawLine(QPointF(x, 12.5), QPointF(x, 15.5));
        p.drawLine(QPointF(0.5, x), QPointF(3.5, x));
        p.drawLine(QPointF(12.5, x), QPointF(15.5, x));
      }
      break;
    }
    case kSelVarSet:  // a list of three rows
      for (int i = 0; i < 3; ++i) p.drawRect(QRectF(2.5, 1.5 + 5 * i, 11, 3));
      break;
    default: {  // an economic function: a sigma in a circle
      p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
      QFont f = p.font();
      f.setPixelSize(11);
      f.setBold(true);
      p.setFont(f);
      p.setPen(Qt::white);
      p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, QStringLiteral("Σ"));
      break;
    }
  }
  return pm;
}

}  // namespace

QIcon NodeIcon(int kind, std::uint8_t mode) {
  static QHash<int, QIcon> cache;
  const int key = kind * 256 + mode;
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.insert(key, QIcon(Draw(kind, mode)));
  return *it;
}

QIcon ArrowIcon(Qt::ArrowType direction, const QColor& colour) {
  QPixmap pm(12, 12);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  QPolygonF tri;
  switch (direction) {
    case Qt::LeftArrow:
      tri << QPointF(9, 1) << QPointF(9, 11) << QPointF(2, 6);
      break;
    case Qt::RightArrow:
      tri << QPointF(3, 1) << QPointF(3, 11) << QPointF(10, 6);
      break;
    case Qt::UpArrow:
      tri << QPointF(1, 9) << QPointF(11, 9) << QPointF(6, 2);
      break;
    default:
      tri << QPointF(1, 3) << QPointF(11, 3) << QPointF(6, 10);
      break;
  }
  p.drawPolygon(tri);
  return QIcon(pm);
}

}  // namespace velmora::console
