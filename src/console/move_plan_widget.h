// The processor page's "Прогноз" tab: a line on what the move plan does now and one small chart per
// CV and MV (the past solid, the plan or prediction dashed, the limits red, the target green).
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "views/move_plan_view.h"

class QCustomPlot;
class QGridLayout;
class QLabel;

namespace velmora::console {

class MovePlanWidget : public QWidget {
  Q_OBJECT
 public:
  explicit MovePlanWidget(QWidget* parent = nullptr);

  // Takes the plan of the processor in front; the charts are redrawn only when it changed.
  void Apply(const views::PlanView& plan);

  QLabel* status() const { return status_; }
  int chartCount() const { return static_cast<int>(charts_.size()); }
  // Chart n (CVs first, then MVs); null when there is none.
  QCustomPlot* chart(int n) const;

  // Charts in a row of the tab.
  static constexpr int kColumns = 3;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Rebuild(const std::vector<views::PlanChart>& charts);
  void Redraw();

  QLabel* status_;
  QWidget* host_;
  QGridLayout* grid_;
  QLabel* empty_;  // shown instead of the charts while there are none
  std::vector<QCustomPlot*> charts_;
  views::PlanView shown_;
  bool stale_ = false;  // a plan arrived while the tab was hidden
};

}  // namespace velmora::console
