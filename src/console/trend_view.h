// The trend view: tool bar, page number, chart with its legend check boxes and scroll buttons, and
// the legend grid, over one processor's current trend page. Fed by the engine thread through a
// TrendFeed; holds the points of the page in front only, and none while hidden.
#pragma once

#include <QStyledItemDelegate>
#include <QTimer>
#include <QWidget>
#include <map>
#include <utility>

#include "console/trend_feed.h"
#include "console/trend_plot.h"
#include "views/trend_view_logic.h"

class QDialog;
class QLineEdit;
class QListWidget;
class QTableView;
class QToolButton;

namespace velmora::console {

class GridModel;

// The "Цвет" column of the trend grids: the row's colour as a swatch inset 3 pixels.
class SwatchDelegate : public QStyledItemDelegate {
 public:
  explicit SwatchDelegate(QObject* parent);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class TrendView : public QWidget {
  Q_OBJECT
 public:
  explicit TrendView(EngineWorker* worker, QWidget* parent = nullptr);
  ~TrendView() override;

  // The date range dialog's "Ок": the time axis set to the range; a range that starts before the
  // points in memory has the page sent again from the archive.
  void ShowDates(const views::DateRange& range);

  // Shows the current trend page of processor `proc` of application `app` (while the view is
  // shown; otherwise from its next show on).
  void ShowProcessor(int app, int proc);
  // Lets go of the page and of the processor: no more points come, the chart's points are freed,
  // and a later show shows nothing until ShowProcessor.
  void Release();
  // The processor shown or to be shown on the next show; {0, 0} for none.
  std::pair<int, int> processor() const { return {app_, proc_}; }

  // Parts the tests, benchmarks and screens reach.
  TrendPlot* plot() const { return plot_; }
  // The chart with its legend check boxes: what the chart menu saves and copies.
  QWidget* chartArea() const { return chart_area_; }
  views::TrendViewLogic& logic() { return logic_; }
  QListWidget* legend() const { return legend_; }
  QTableView* legendGrid() const { return grid_; }
  QLineEdit* pageField() const { return page_field_; }
  QToolButton* button(const QString& name) const;
  QTimer* readoutTimer() { return &readout_timer_; }
  // Number of messages applied (full and partial) since the view was made.
  quint64 received() const { return received_; }
  // Opens the page editor on a working copy of the page (window-modal, once the engine has
  // answered); its "Сохранить" hands the copy back to the page.
  void OpenPageEditor();

 Q_SIGNALS:
  // A message of the feed has been drawn.
  void pageDrawn(bool full);
  void pageEditorOpened(QDialog* editor);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QWidget* BuildToolBar();
  // Lets go of the page's points, keeping the processor for the next show.
  void Drop();
  void Apply(const TrendFeedMessagePtr& message);
  void RefreshLegend();
  void FillLegendList();
  // Model changes, run on the engine thread on the page shown.
  void ChangePage(std::function<void(TTrends&)> change);
  void OpenPage(long long typed);
  void ShowReadout(double x, double y);
  void Highlighted(std::optional<int> trend);
  void OpenDateRange();

  EngineWorker* worker_;
  TrendFeed* feed_;
  TrendPlot* plot_;
  QWidget* chart_area_ = nullptr;
  views::TrendViewLogic logic_;
  QListWidget* legend_ = nullptr;
  QTableView* grid_ = nullptr;
  GridModel* grid_model_ = nullptr;
  QLineEdit* page_field_ = nullptr;
  std::map<QString, QToolButton*> buttons_;
  QWidget* scroll_box_ = nullptr;
  QTimer readout_timer_;
  int app_ = 0, proc_ = 0;
  bool following_ = false;
  quint64 generation_ = 0;
  quint64 received_ = 0;
};

}  // namespace velmora::console
