// The trend view's widgets and their wiring to the view logic and to the engine thread.
#include "console/trend_view.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "console/chart_image.h"
#include "console/grid_model.h"
#include "console/trend_dialogs.h"
#include "model/application_record.h"
#include "trends/trend_page_ops.h"
#include "trends/trend_page_set.h"
#include "views/trend_editors.h"

namespace velmora::console {
namespace {

// Makes an auto-raised tool button with the given text and tooltip, at least 30 pixels wide. It
// has no parent until the tool bar's layout takes it in.
QToolButton* Button(const QString& text, const QString& hint) {
  auto* b = new QToolButton;
  b->setText(text);
  b->setToolTip(hint);
  b->setAutoRaise(true);
  b->setMinimumWidth(30);
  return b;
}

// The processor (app, proc) of the station, or null.
TProcessor* FindProcessor(Station& st, int app, int proc) {
  // Looks up the application first, then its processor, and returns null when either is missing.
  // It is only called inside feed_->Run lambdas, on the engine's station.
  TApp* a = st.ctx.apps.find(app);
  return a != nullptr ? a->processors.find(proc) : nullptr;
}

}  // namespace

SwatchDelegate::SwatchDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// Fills the whole cell white first, so neither the selection colour nor the cell's text shows.
// Then it paints the row's BackgroundRole brush inset by 3 pixels on each side; a 100×20 cell gets
// a 94×14 swatch. A row with no brush stays plain white.
void SwatchDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
  painter->fillRect(option.rect, Qt::white);
  const QVariant brush = index.data(Qt::BackgroundRole);
  if (brush.canConvert<QBrush>())
    painter->fillRect(option.rect.adjusted(3, 3, -3, -3), brush.value<QBrush>());
}

// logic_ is bound to the plot through its views::TrendChart interface, so plot_ must be built
// before it; the member order puts plot_ ahead of logic_.
TrendView::TrendView(EngineWorker* worker, QWidget* parent)
    : QWidget(parent),
      worker_(worker),
      feed_(new TrendFeed(worker, this)),
      plot_(new TrendPlot),
      logic_(*plot_) {
  // The plot keeps only a pointer to the logic's read-out, so each repaint draws the read-out as
  // it stands at that moment.
  plot_->SetReadout(&logic_.readout());
  plot_->SetValueLabels(
      [this](double v, const std::string& label) { return logic_.ValueAxisLabel(v, label); });
  plot_->setMinimumHeight(240);

  legend_ = new QListWidget;
  legend_->setFixedWidth(200);
  legend_->setFrameShape(QFrame::NoFrame);

  // The four scroll buttons sit in the chart's lower right corner, under the legend's check boxes.
  scroll_box_ = new QWidget;
  auto* scroll = new QHBoxLayout(scroll_box_);
  scroll->setContentsMargins(0, 0, 0, 0);
  scroll->setSpacing(1);
  // The names become keys in buttons_, which is how button() finds these buttons.
  const std::pair<QString, QString> scrolls[] = {{QStringLiteral("start"), QStringLiteral("|◀")},
                                                 {QStringLiteral("back"), QStringLiteral("◀")},
                                                 {QStringLiteral("forward"), QStringLiteral("▶")},
                                                 {QStringLiteral("end"), QStringLiteral("▶|")}};
  for (const auto& [name, glyph] : scrolls) {
    auto* b = new QToolButton;
    b->setText(glyph);
    b->setFixedSize(22, 16);
    b->setStyleSheet(QStringLiteral("font-size: 8pt; padding: 0;"));
    scroll->addWidget(b);
    buttons_[name] = b;
  }
  connect(buttons_[QStringLiteral("start")], &QToolButton::clicked, this, [this] { logic_.ScrollToStart(); });
  connect(buttons_[QStringLiteral("back")], &QToolButton::clicked, this, [this] { logic_.ScrollBack(); });
  connect(buttons_[QStringLiteral("forward")], &QToolButton::clicked, this,
          [this] { logic_.ScrollForward(); });
  connect(buttons_[QStringLiteral("end")], &QToolButton::clicked, this, [this] { logic_.ScrollToEnd(); });

  // The legend grid shows whole rows, one selectable at a time, and cannot be edited. Its model is
  // owned by the view.
  grid_model_ = new GridModel(this);
  grid_ = new QTableView;
  grid_->setModel(grid_model_);
  grid_->verticalHeader()->hide();
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setWordWrap(false);  // a number on one line, never broken at its comma
  grid_->verticalHeader()->setDefaultSectionSize(20);
  grid_->setMinimumHeight(60);
  // Column 0 is drawn as a colour swatch. The delegate is parented to the grid, so it is deleted
  // along with it.
  grid_->setItemDelegateForColumn(0, new SwatchDelegate(grid_));

  auto* chart_row = new QWidget;
  // chart_area_ covers the plot, the legend list and the scroll buttons.
  chart_area_ = chart_row;
  auto* chart_layout = new QHBoxLayout(chart_row);
  chart_layout->setContentsMargins(0, 0, 0, 0);
  chart_layout->setSpacing(0);
  // Only the plot stretches, so the legend stays 200 pixels wide.
  chart_layout->addWidget(plot_, 1);
  auto* side = new QVBoxLayout;
  side->setContentsMargins(0, 0, 4, 4);
  side->addWidget(legend_, 1);
  side->addWidget(scroll_box_, 0, Qt::AlignRight);
  chart_layout->addLayout(side);

  // The chart gets four parts of the height for each one the grid gets, and neither pane can be
  // collapsed to nothing.
  auto* split = new QSplitter(Qt::Vertical);
  split->addWidget(chart_row);
  split->addWidget(grid_);
  split->setStretchFactor(0, 4);
  split->setStretchFactor(1, 1);
  split->setChildrenCollapsible(false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(BuildToolBar());
  layout->addWidget(split, 1);

  // Single shot: a read-out hides kReadoutMs after the double click that showed it, unless a later
  // double click restarts or stops the timer.
  readout_timer_.setSingleShot(true);
  readout_timer_.setInterval(views::kReadoutMs);
  connect(&readout_timer_, &QTimer::timeout, this, [this] { logic_.HideReadout(); });

  // Each feed message goes through Apply, which drops any message from an earlier generation.
  connect(feed_, &TrendFeed::received, this, [this](TrendFeedMessagePtr m) { Apply(m); });
  connect(plot_, &TrendPlot::doubleClicked, this, [this](double x, double y) { ShowReadout(x, y); });
  connect(plot_, &TrendPlot::wheelTurned, this, [this](double n, double x) { logic_.Wheel(n, x); });
  connect(plot_, &TrendPlot::dragged, this, [this](double from, double to) { logic_.Drag(from, to); });
  connect(plot_, &TrendPlot::zoomDragged, this,
          [this](QPoint from, QPoint to) { logic_.ZoomRectangle(from.x(), from.y(), to.x(), to.y()); });
  // The chart menu: a right click on the plot (which comes on release, a right drag moving the time
  // axis), on the legend, or the menu key.
  chart_row->setContextMenuPolicy(Qt::CustomContextMenu);
  // This path serves a menu request on the chart row, such as one from the legend or the menu key;
  // the point arrives in chart_row coordinates.
  connect(chart_row, &QWidget::customContextMenuRequested, this,
          [chart_row](QPoint at) { PopupChartImageMenu(chart_row, chart_row->mapToGlobal(at)); });
  // The plot's own right click reports the point in plot coordinates, so it is mapped to the
  // screen through plot_ rather than chart_row.
  connect(plot_, &TrendPlot::menuRequested, this,
          [this, chart_row](QPoint at) { PopupChartImageMenu(chart_row, plot_->mapToGlobal(at)); });
  // Finds the clicked curve's index by comparing pointers. A click on anything that is not one of
  // the curves does nothing.
  connect(plot_, &QCustomPlot::plottableClick, this, [this](QCPAbstractPlottable* p, int, QMouseEvent*) {
    for (int i = 0; i < plot_->SeriesCount(); ++i)
      if (plot_->Curve(i) == p) Highlighted(logic_.ClickSeries(i));
  });
  // Grid rows are counted from 0, but the logic is given row + 1.
  connect(grid_, &QTableView::clicked, this,
          [this](const QModelIndex& ix) { Highlighted(logic_.ClickLegendRow(ix.row() + 1)); });
  // Ticking a legend box shows or hides the curve at the same row and replots at once.
  // FillLegendList blocks this signal while it fills the list.
  connect(legend_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    plot_->SetTicked(legend_->row(item), item->checkState() == Qt::Checked);
    plot_->Replot();
  });
}

TrendView::~TrendView() = default;

// Builds one button per entry of the items table and stores each under its name in buttons_. The
// page navigator follows the buttons.
QWidget* TrendView::BuildToolBar() {
  auto* bar = new QWidget;
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(4, 2, 4, 2);
  row->setSpacing(2);
  struct Item {
    const char* name;
    QString text;
    QString hint;
    std::function<void()> act;
  };
  const Item items[] = {
      {"editor", QStringLiteral("☰"), QString(), [this] { OpenPageEditor(); }},
      {"zoomTimeIn", QStringLiteral("X+"), QStringLiteral("Увеличение масштаба по оси времени"),
       [this] { logic_.ZoomTimeIn(); }},
      {"zoomTimeOut", QStringLiteral("X−"), QStringLiteral("Уменьшение масштаба по оси времени"),
       [this] { logic_.ZoomTimeOut(); }},
      {"zoomValueIn", QStringLiteral("Y+"), QStringLiteral("Увеличение масшатаба по оси значений"),
       [this] { logic_.ZoomValueIn(); }},
      {"zoomValueOut", QStringLiteral("Y−"), QStringLiteral("Уменьшение масштаба по оси значений"),
       [this] { logic_.ZoomValueOut(); }},
      {"autoTime", QStringLiteral("X↔"), QStringLiteral("Автоматический масштаб по оси времени"),
       [this] { logic_.AutoTime(); }},
      {"autoValue", QStringLiteral("Y↕"), QStringLiteral("Автоматический масштаб по оси значений"),
       [this] { logic_.AutoValue(); }},
      {"autoBoth", QStringLiteral("XY"), QStringLiteral("Автоматический масштаб по обеим осям"),
       [this] { logic_.AutoBoth(); }},
      {"absolute", QStringLiteral("Абс"),
       QStringLiteral("Отображение трендов в абсолютных единицах (исходный масштаб)"),
       [this] {
         // The logic switches the axes straight away. autoSize then runs on the model's page on
         // the engine thread, and only while a processor is followed.
         logic_.ToAbsolute();
         ChangePage([](TTrends& t) { autoSize(t.page()); });
       }},
      {"relative", QStringLiteral("Отн"),
       QStringLiteral(
           "Отображение графиков в отсносительных единицах (приведение трендов к одинаковому размеру)"),
       [this] {
         logic_.ToRelative();
         // Same order as Абс: the local switch comes first, then allInOne on the engine's page.
         ChangePage([](TTrends& t) { allInOne(t.page()); });
       }},
      {"dates", QStringLiteral("Дата"), QStringLiteral("Задать диапазон по оси времени"),
       [this] { OpenDateRange(); }},
  };
  for (const Item& item : items) {
    QToolButton* b = Button(item.text, item.hint);
    connect(b, &QToolButton::clicked, this, item.act);
    buttons_[QString::fromLatin1(item.name)] = b;
    row->addWidget(b);
  }
  row->addSpacing(16);
  row->addWidget(new QLabel(QStringLiteral("Текущая страница:")));
  auto* prev = new QToolButton;
  prev->setArrowType(Qt::LeftArrow);
  // The validator allows 0 to 999999. Whatever is typed still goes through ClampPageNumber in
  // OpenPage.
  page_field_ = new QLineEdit(QStringLiteral("1"));
  page_field_->setValidator(new QIntValidator(0, 999999, page_field_));
  page_field_->setFixedWidth(44);
  page_field_->setAlignment(Qt::AlignCenter);
  auto* next = new QToolButton;
  next->setArrowType(Qt::RightArrow);
  buttons_[QStringLiteral("prevPage")] = prev;
  buttons_[QStringLiteral("nextPage")] = next;
  // The arrows step from the number in the field: with "3" shown, the left arrow opens page 2. An
  // empty field reads as 0, so the left arrow asks for -1, which gets clamped.
  connect(prev, &QToolButton::clicked, this, [this] { OpenPage(page_field_->text().toLongLong() - 1); });
  connect(next, &QToolButton::clicked, this, [this] { OpenPage(page_field_->text().toLongLong() + 1); });
  connect(page_field_, &QLineEdit::returnPressed, this,
          [this] { OpenPage(page_field_->text().toLongLong()); });
  row->addWidget(prev);
  row->addWidget(page_field_);
  row->addWidget(next);
  row->addStretch(1);
  return bar;
}

QToolButton* TrendView::button(const QString& name) const {
  const auto it = buttons_.find(name);
  return it != buttons_.end() ? it->second : nullptr;
}

// The ids are always stored, but the feed starts only while the view is visible. Follow returns
// the generation that incoming messages must carry.
void TrendView::ShowProcessor(int app, int proc) {
  app_ = app;
  proc_ = proc;
  if (isVisible()) {
    following_ = true;
    generation_ = feed_->Follow(app_, proc_);
  }
}

// Clearing the ids after Drop keeps showEvent from following the processor again.
void TrendView::Release() {
  Drop();
  app_ = proc_ = 0;
}

// Stops the feed only if it was running. generation_ is set to the feed's current generation, and
// following_ goes false, so Apply drops any message still queued. The curves, legend and grid are
// emptied, freeing the page's points.
void TrendView::Drop() {
  if (following_) feed_->Stop();
  following_ = false;
  generation_ = feed_->generation();
  readout_timer_.stop();
  logic_.HideReadout();
  plot_->ClearCurves();
  legend_->clear();
  grid_model_->SetGrid({});
  plot_->Replot();
}

// Picks up again the processor kept by Drop, once the view is shown again.
void TrendView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (app_ > 0 && proc_ > 0 && !following_) ShowProcessor(app_, proc_);
}

// Drop keeps app_ and proc_, so the next show follows the same processor.
void TrendView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  Drop();
}

// A full message rebuilds every curve from info.trends and its legend list, and moves the points
// in rather than copying them. A trend that has no curve data stays empty. A partial message only
// appends new points.
void TrendView::Apply(const TrendFeedMessagePtr& m) {
  if (m->generation != generation_ || !following_) return;  // an answer to an earlier page or view
  ++received_;
  if (m->full) {
    plot_->ClearCurves();
    for (std::size_t i = 0; i < m->info.trends.size(); ++i) {
      const auto& t = m->info.trends[i];
      TrendGraph* g = plot_->AddCurve(t.name, t.color);
      if (i < m->curves.size()) g->points().Take(std::move(m->curves[i]));  // the one copy held
    }
    FillLegendList();
    page_field_->setText(QString::number(m->info.curPage));
    logic_.ShowPage(m->info);
  } else {
    // The loop is bounded by both sizes: with 3 curves and 5 point lists, only the first 3 lists
    // are used. Empty lists are skipped.
    for (std::size_t i = 0; i < m->points.size() && i < static_cast<std::size_t>(plot_->SeriesCount()); ++i)
      if (!m->points[i].empty()) plot_->Curve(static_cast<int>(i))->points().Append(m->points[i]);
    logic_.UpdatePage(m->info);
  }
  RefreshLegend();
  Q_EMIT pageDrawn(m->full);
}

void TrendView::FillLegendList() {
  // Blocking signals keeps itemChanged from running SetTicked and Replot for every item as it is
  // added. Each item starts checked.
  QSignalBlocker block(legend_);
  legend_->clear();
  for (int i = 0; i < plot_->SeriesCount(); ++i) {
    TrendGraph* g = plot_->Curve(i);
    auto* item = new QListWidgetItem(g->name(), legend_);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
    // The icon is a 14×10 block of the curve's pen colour.
    QPixmap swatch(14, 10);
    swatch.fill(g->pen().color());
    item->setIcon(QIcon(swatch));
  }
}

// Collects each curve's newest value, or nullopt when the curve has no points. Column widths are
// reset only when SetGrid returns true.
void TrendView::RefreshLegend() {
  std::vector<std::optional<double>> newest;
  for (int i = 0; i < plot_->SeriesCount(); ++i) {
    const auto last = plot_->LastPoint(i);
    newest.push_back(last ? std::optional<double>(last->value) : std::nullopt);
  }
  if (grid_model_->SetGrid(views::LegendGrid(logic_.page(), newest)))
    for (int c = 0; c < grid_model_->columnCount(); ++c)
      grid_->setColumnWidth(c, grid_model_->grid().columns[static_cast<std::size_t>(c)].width);
}

// Does nothing unless a processor is followed. The ids are copied because the change runs later on
// the engine thread, which looks the processor up again and skips it if it is gone. The empty
// function it returns means nothing is run afterwards.
void TrendView::ChangePage(std::function<void(TTrends&)> change) {
  if (!following_) return;
  const int app = app_, proc = proc_;
  feed_->Run([app, proc, change = std::move(change)](Station& st) -> std::function<void()> {
    if (TProcessor* p = FindProcessor(st, app, proc)) change(p->trends);
    return {};
  });
}

// The clamped number is written back, so the field shows the page actually asked for.
void TrendView::OpenPage(long long typed) {
  const int page = views::ClampPageNumber(typed);
  page_field_->setText(QString::number(page));
  logic_.HideReadout();
  ChangePage([page](TTrends& t) { openPage(t, page); });
}

// A double click that reads nothing stops the countdown instead of starting it.
void TrendView::ShowReadout(double x, double y) {
  if (logic_.ReadOut(x, y))
    readout_timer_.start();
  else
    readout_timer_.stop();
}

// A nullopt, meaning nothing was picked, is ignored. The grid is refreshed locally at once. The
// engine side sets pickSeries only in the all-in-one mode and only for a pick from 1 to numOfVar.
void TrendView::Highlighted(std::optional<int> trend) {
  if (!trend) return;
  const int pick = *trend;
  RefreshLegend();
  ChangePage([pick](TTrends& t) {
    TPage& page = t.page();
    if (!page.allInOneCheck || pick < 1 || pick > page.numOfVar) return;
    page.pickSeries = static_cast<int16_t>(pick);
    preparePenWidth(page);
  });
}

// The dialog opens preset from the logic and blocks until it closes. Only "Ок" applies the range.
void TrendView::OpenDateRange() {
  logic_.HideReadout();
  DateRangeDialog dialog(logic_.DatePreset(), this);
  if (dialog.exec() == QDialog::Accepted) ShowDates(dialog.Range());
}

void TrendView::ShowDates(const views::DateRange& range) {
  if (!logic_.ApplyDates(range)) return;
  // A range that starts before the points in memory comes from the archive.
  if (const auto axis = views::ApplyDateRange(range); axis && following_) feed_->LoadFrom(axis->min);
}

// Works in two steps. On the engine thread it builds a catalogue and a draft copy of the current
// page. The function it returns then opens the editor. The QPointer guards against the view being
// deleted in between.
void TrendView::OpenPageEditor() {
  if (!following_) return;
  const int app = app_, proc = proc_;
  QPointer<TrendView> self(this);
  feed_->Run([app, proc, self](Station& st) -> std::function<void()> {
    const TProcessor* p = FindProcessor(st, app, proc);
    if (p == nullptr) return {};
    // shared_ptr keeps the returned closure copyable, as std::function requires. The dialog then
    // moves the data out.
    auto catalogue = std::make_shared<views::TrendCatalogue>(views::BuildTrendCatalogue(*p));
    auto draft = std::make_shared<views::PageDraft>(
        views::DraftOfPage(p->trends.pages[p->trends.curPage], app, proc, p->trends.curPage));
    // This closure does nothing if the view has been deleted since the request.
    return [self, catalogue, draft] {
      if (!self) return;
      auto* dialog = new PageEditorDialog(std::move(*catalogue), std::move(*draft), self);
      dialog->setAttribute(Qt::WA_DeleteOnClose);
      QObject::connect(dialog, &QDialog::finished, self, [self, dialog](int result) {
        self->logic_.HideReadout();
        if (result != QDialog::Accepted) return;
        // The draft is copied out before the dialog, which deletes itself on close, goes away. It
        // carries its own app and proc, so a processor change made meanwhile does not redirect the
        // save.
        const views::PageDraft saved = dialog->draft();
        self->feed_->Run([saved](Station& st) -> std::function<void()> {
          TProcessor* p = FindProcessor(st, saved.app, saved.proc);
          if (p != nullptr) views::ApplyDraft(*p, saved);
          return {};
        });
      });
      // The signal is sent before open(), so whoever is connected gets the dialog before it is
      // shown.
      Q_EMIT self->pageEditorOpened(dialog);
      dialog->open();
    };
  });
}

}  // namespace velmora::console
