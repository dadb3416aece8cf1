// QCustomPlot for the console: its header uses Qt's keywords, which the console turns off
// (the records have a field named "slots"); they are mapped to Qt's macros around the include.
// Also the hand-over of a view's chart points to a graph.
#pragma once

#define signals Q_SIGNALS
#define slots Q_SLOTS
#define emit Q_EMIT
#define foreach Q_FOREACH
#include <qcustomplot.h>
#undef signals
#undef slots
#undef emit
#undef foreach

#include <vector>

#include "views/snapshot.h"

namespace velmora::console {

// Puts the points (in key order) into the graph: in place of its data, or after it.
inline void SetGraphPoints(QCPGraph* graph, const std::vector<views::ChartPoint>& points,
                           bool append = false) {
  QVector<double> keys, values;
  keys.reserve(static_cast<qsizetype>(points.size()));
  values.reserve(static_cast<qsizetype>(points.size()));
  for (const views::ChartPoint& p : points) {
    keys.push_back(p.x);
    values.push_back(p.y);
  }
  if (append)
    graph->addData(keys, values, true);
  else
    graph->setData(keys, values, true);
}

}  // namespace velmora::console
