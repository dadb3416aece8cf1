// Applies page snapshots to the page's widgets without rebuilding them.
#include "console/snapshot_page.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "console/cell_delegate.h"
#include "console/cell_editors.h"
#include "console/choice_box.h"
#include "console/grid_model.h"
#include "console/qt_ports.h"
#include "console/row_copy.h"
#include "views/page_tabs.h"

namespace velmora::console {
namespace {

// Builds a page's widgets once and then updates them in place from each PageSnapshot. Apply sets
// the title and text, ApplyHeader grows or reuses the header boxes, and EnsureGrids adds tables
// only as later snapshots need more of them. Each grid then gets its data through its own
// GridModel, and FitHeight caps the table's height. Grid n's caption, table, model and editors
// live at grids_[n], and every grid signal carries that n. Edit rights come from the gates set by
// SetEditGates; while a gate is unset, its editors and drop-downs stay shut. The main layout ends
// in a stretch, so inserted widgets go before that stretch, or before above_tabs_ when the page
// has tabs.
constexpr int kRowHeight = 22;

// Picks the value widget for a header kind; all of them get the same 160 px minimum width so the
// header columns line up.
QWidget* MakeValueWidget(views::HeaderKind kind, QWidget* parent) {
  switch (kind) {
    case views::HeaderKind::DropDown: {
      auto* combo = new ChoiceBox(parent);
      combo->setMinimumWidth(160);
      combo->setEnabled(false);  // until the page's gate says the role may change it
      return combo;
    }
    case views::HeaderKind::Gauge: {
      auto* gauge = new QProgressBar(parent);
      gauge->setRange(0, 100);
      gauge->setMinimumWidth(160);
      // Shows the bare value instead of Qt's default percentage text.
      gauge->setFormat(QStringLiteral("%v"));
      return gauge;
    }
    case views::HeaderKind::Text:
      break;
  }
  // Text, and any kind the switch does not return for, gets a read-only line edit.
  auto* edit = new QLineEdit(parent);
  edit->setReadOnly(true);
  edit->setMinimumWidth(160);
  return edit;
}

// Enter or Return on a grid's current row: what a double click on it does.
class EnterOpensRow : public QObject {
 public:
  // Parented to the table, so the filter is deleted together with it.
  EnterOpensRow(QTableView* table, std::function<void(int row)> open)
      : QObject(table), table_(table), open_(std::move(open)) {
    table->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == table_ && event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      // Only a valid current index opens a row; returning true consumes the key so the view does
      // not also act on it.
      if ((key == Qt::Key_Return || key == Qt::Key_Enter) && table_->currentIndex().isValid()) {
        open_(table_->currentIndex().row());
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QTableView* table_;
  std::function<void(int)> open_;
};

// The entry equal to `value` without regard to case; -1 for none.
int MatchItem(const QStringList& items, const QString& value) {
  for (int k = 0; k < items.size(); ++k)
    if (items[k].compare(value, Qt::CaseInsensitive) == 0) return k;
  return -1;
}

}  // namespace

// Stacks the title, the header grid, the text and then the tabs, all hidden until a snapshot fills
// them; grids are inserted later between these.
SnapshotPage::SnapshotPage(views::Page page, QWidget* parent) : QWidget(parent), page_(page) {
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(6, 6, 6, 6);
  title_ = new QLabel(this);
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  title_->hide();
  layout_->addWidget(title_);
  header_box_ = new QWidget(this);
  header_layout_ = new QGridLayout(header_box_);
  header_layout_->setContentsMargins(0, 0, 0, 0);
  header_box_->hide();
  layout_->addWidget(header_box_);
  text_ = new QPlainTextEdit(this);
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setFrameShape(QFrame::NoFrame);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPointSize(11);
  text_->setFont(mono);
  text_->hide();
  layout_->addWidget(text_, 1);

  // A page without tabs gets no tab widget and no above_tabs_ area, and tabs_ stays null; the
  // methods below check that.
  const std::vector<views::PageTab> tabs = views::TabsOf(page);
  if (!tabs.empty()) {
    above_tabs_ = new QWidget(this);
    above_tabs_layout_ = new QVBoxLayout(above_tabs_);
    above_tabs_layout_->setContentsMargins(0, 0, 0, 0);
    above_tabs_->hide();
    layout_->addWidget(above_tabs_);
    tabs_ = new QTabWidget(this);
    for (const views::PageTab& t : tabs) {
      auto* content = new QWidget(tabs_);
      auto* col = new QVBoxLayout(content);
      col->setContentsMargins(4, 4, 4, 4);
      col->addStretch(0);  // keeps short grids at the top
      tabs_->addTab(content, Q(t.caption));
      tab_pages_.push_back(content);
    }
    connect(tabs_, &QTabWidget::currentChanged, this, &SnapshotPage::currentTabChanged);
    layout_->addWidget(tabs_, 1);
  }
  // Keeps a page of a title alone at the top; the grids and the text take the space when there.
  layout_->addStretch(0);
}

// Returns null for an index outside the tabs; the cast relies on each tab page having been given a
// QVBoxLayout in the constructor.
QVBoxLayout* SnapshotPage::TabLayout(int tab) const {
  if (tab < 0 || tab >= static_cast<int>(tab_pages_.size())) return nullptr;
  return static_cast<QVBoxLayout*>(tab_pages_[static_cast<std::size_t>(tab)]->layout());
}

void SnapshotPage::AddAboveTabs(QWidget* widget) {
  // A page without tabs has no area above the tabs, so the widget is not added anywhere.
  if (!above_tabs_) return;
  above_tabs_layout_->addWidget(widget);
  above_tabs_->show();
}

void SnapshotPage::AddBody(QWidget* widget, bool stretch) {
  // With tabs the widget goes just before above_tabs_, so after any body widgets added earlier;
  // without tabs it goes before the closing stretch.
  const int at = tabs_ ? layout_->indexOf(above_tabs_) : layout_->count() - 1;
  layout_->insertWidget(at, widget, stretch ? 1 : 0);
}

QWidget* SnapshotPage::TabContent(int tab) const {
  return tabs_ && tab >= 0 && tab < tabs_->count() ? tabs_->widget(tab) : nullptr;
}

// Returns null and changes nothing for a bad tab index or a null content.
QWidget* SnapshotPage::SetTabContent(int tab, QWidget* content) {
  if (!tabs_ || tab < 0 || tab >= tabs_->count() || !content) return nullptr;
  QWidget* old = tabs_->widget(tab);
  const QString caption = tabs_->tabText(tab);
  const bool visible = tabs_->isTabVisible(tab);
  const bool current = tabs_->currentIndex() == tab;
  // Blocks currentChanged, so removing and re-inserting the current tab does not emit
  // currentTabChanged with a passing index.
  const QSignalBlocker block(tabs_);
  tabs_->removeTab(tab);
  // removeTab does not delete the old content; parenting it to the page keeps it alive, with the
  // tab's grids, so it can be returned.
  old->setParent(this);
  old->hide();
  tabs_->insertTab(tab, content, caption);
  tabs_->setTabVisible(tab, visible);
  // Restores the current tab, which removeTab would otherwise have moved to a neighbour.
  if (current) tabs_->setCurrentIndex(tab);
  return old;
}

// Grids only ever grow: a snapshot with 3 grids after one with 2 creates one table, index 2, and a
// later snapshot with 1 grid hides the other two.
void SnapshotPage::EnsureGrids(const views::PageSnapshot& s) {
  while (grids_.size() < s.grids.size()) {
    const int n = static_cast<int>(grids_.size());
    const int tab = s.grids[static_cast<std::size_t>(n)].tab;
    QVBoxLayout* host = TabLayout(tab);
    // A grid whose tab index names no tab goes into the page body instead.
    QWidget* parent = host ? tab_pages_[static_cast<std::size_t>(tab)] : this;
    GridBox box;
    box.caption = new QLabel(parent);
    QFont bold = box.caption->font();
    bold.setBold(true);
    box.caption->setFont(bold);
    box.caption->hide();
    box.table = new QTableView(parent);
    box.model = new GridModel(box.table);
    box.table->setModel(box.model);
    UseCellDelegate(box.table);
    box.table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows may be selected (Shift, Ctrl) for Ctrl+C; the editors follow the current cell.
    box.table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    EnableRowCopy(box.table);
    box.table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    box.table->setWordWrap(false);  // one line a cell: cheaper to lay out, and the grids never wrap
    box.table->verticalHeader()->hide();
    box.table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    box.table->horizontalHeader()->setHighlightSections(false);
    // n is captured by value, so each table's signals name its own grid even after later grids are
    // added.
    connect(box.table, &QTableView::doubleClicked, this,
            [this, n](const QModelIndex& ix) { Q_EMIT rowDoubleClicked(n, ix.row()); });
    new EnterOpensRow(box.table, [this, n](int row) { Q_EMIT rowDoubleClicked(n, row); });
    box.editors = new CellEditors(box.table, box.model, [this, n](const QString& column) {
      // While no grid gate is set, no in-grid editor opens.
      return grid_gate_ && grid_gate_(n, column);
    });
    connect(box.editors, &CellEditors::listPicked, this,
            [this, n](int row, const QString& column, const QString& text, int entry) {
              Q_EMIT cellListPicked(n, row, column, text, entry);
            });
    connect(box.editors, &CellEditors::numberEntered, this,
            [this, n](int row, const QString& column, const QString& text) {
              Q_EMIT cellNumberEntered(n, row, column, text);
            });
    if (host) {
      // Before the tab's closing stretch.
      host->insertWidget(host->count() - 1, box.caption);
      host->insertWidget(host->count() - 1, box.table, 1);
    } else {
      // Same insertion point as AddBody; the table goes right after its caption.
      const int at = tabs_ ? layout_->indexOf(above_tabs_) : layout_->count() - 1;
      layout_->insertWidget(at, box.caption);
      layout_->insertWidget(at + 1, box.table, 1);
    }
    grids_.push_back(box);
  }
  for (std::size_t i = 0; i < grids_.size(); ++i) {
    // A grid is shown only when the snapshot has it and it has columns; its caption also needs
    // text.
    const bool used = i < s.grids.size() && !s.grids[i].columns.empty();
    grids_[i].table->setVisible(used);
    grids_[i].caption->setVisible(used && !s.grids[i].caption.empty());
  }
}

// Header box i puts its caption in row 0 and its value in row 1 of grid column i; boxes are added
// one index at a time and never removed.
void SnapshotPage::ApplyHeader(const std::vector<views::HeaderField>& header) {
  for (std::size_t i = 0; i < header.size(); ++i) {
    const views::HeaderField& f = header[i];
    if (i == header_fields_.size()) {
      HeaderBox box;
      box.caption = new QLabel(header_box_);
      header_layout_->addWidget(box.caption, 0, static_cast<int>(i));
      header_fields_.push_back(box);
    }
    HeaderBox& box = header_fields_[i];
    // A changed kind deletes the old value widget and makes a new one in the same cell; only a new
    // combo gets the activated connection, so it is connected once.
    if (!box.value || box.kind != f.kind) {
      delete box.value;
      box.kind = f.kind;
      box.value = MakeValueWidget(f.kind, header_box_);
      header_layout_->addWidget(box.value, 1, static_cast<int>(i));
      if (auto* combo = qobject_cast<QComboBox*>(box.value)) {
        QLabel* caption = box.caption;
        // activated fires only on a user's pick, so the setCurrentIndex calls below never emit
        // headerPicked.
        connect(combo, &QComboBox::activated, this, [this, combo, caption](int entry) {
          Q_EMIT headerPicked(caption->text(), combo->itemText(entry), entry);
        });
      }
    }
    box.caption->setText(Q(f.caption));
    const QString value = Q(f.value);
    if (auto* edit = qobject_cast<QLineEdit*>(box.value)) {
      // Setting identical text again is skipped, so an unchanged value leaves the edit untouched.
      if (edit->text() != value) edit->setText(value);
    } else if (auto* combo = qobject_cast<QComboBox*>(box.value)) {
      QStringList items;
      for (const std::string& item : f.items) items << Q(item);
      // The items are rebuilt only when their count or any text differs, so a refresh with the
      // same list keeps the combo as it is.
      bool same = combo->count() == items.size();
      for (int k = 0; same && k < items.size(); ++k) same = combo->itemText(k) == items[k];
      if (!same) {
        combo->clear();
        combo->addItems(items);
      }
      // The element's value, matched by its text without regard to case; none when no entry matches.
      combo->setCurrentIndex(MatchItem(items, value));
      // The header gate is asked again on every refresh, so a role change takes effect at the next
      // snapshot.
      combo->setEnabled(header_gate_ && header_gate_(Q(f.caption)));
    } else if (auto* gauge = qobject_cast<QProgressBar*>(box.value)) {
      // A value that is not a number reads as 0; out-of-range values are clamped, so "150" shows
      // 100 and "-5" shows 0.
      gauge->setValue(std::clamp(value.toInt(), 0, 100));
    }
  }
  for (std::size_t i = 0; i < header_fields_.size(); ++i) {
    // Boxes beyond the snapshot's header are hidden, not deleted, and are reused if a later header
    // is longer.
    const bool used = i < header.size();
    header_fields_[i].caption->setVisible(used);
    if (header_fields_[i].value) header_fields_[i].value->setVisible(used);
  }
  header_box_->setVisible(!header.empty());
}

void SnapshotPage::FitHeight(GridBox& box) {
  // A grid is as tall as its rows (and a scroll bar) need; a long one shares the tab with the others.
  const int frame = 2 * box.table->frameWidth();
  const int header = box.table->horizontalHeader()->sizeHint().height();
  const int bar = box.table->horizontalScrollBar()->sizeHint().height();
  // An empty grid is still sized for one row. For example, a frame width of 1, a 24 px header, a
  // 16 px bar and 5 rows give 2 + 24 + 16 + 110 = 152 px.
  const int rows = std::max(1, box.model->rowCount());
  box.table->setMaximumHeight(frame + header + bar + rows * kRowHeight);
}

// EnsureGrids must run before the loop, because the loop reads grids_[g] for every grid in the
// snapshot.
void SnapshotPage::Apply(const views::PageSnapshot& s) {
  title_->setText(Q(s.title));
  title_->setVisible(!s.title.empty());
  ApplyHeader(s.header);

  const QString text = Q(s.text);
  if (text_->toPlainText() != text) text_->setPlainText(text);
  text_->setVisible(!s.text.empty());

  // Only tabs present both in the snapshot and in the widget are touched, and only when their
  // visibility differs.
  if (tabs_)
    for (std::size_t t = 0; t < s.tabs.size() && static_cast<int>(t) < tabs_->count(); ++t)
      if (tabs_->isTabVisible(static_cast<int>(t)) != s.tabs[t].visible)
        tabs_->setTabVisible(static_cast<int>(t), s.tabs[t].visible);

  EnsureGrids(s);
  for (std::size_t g = 0; g < s.grids.size(); ++g) {
    GridBox& box = grids_[g];
    const views::Grid& grid = s.grids[g];
    if (box.caption->text() != Q(grid.caption)) box.caption->setText(Q(grid.caption));
    // The height is refitted on every snapshot because the row count may change; header style and
    // widths are reset only when SetGrid reports new columns.
    const bool new_columns = box.model->SetGrid(grid);
    FitHeight(box);
    if (!new_columns) continue;
    QHeaderView* h = box.table->horizontalHeader();
    // A header with no background set clears any earlier style sheet.
    h->setStyleSheet(grid.headerBackground.none
                         ? QString()
                         : QStringLiteral("QHeaderView::section { background-color: rgb(%1, %2, %3); }")
                               .arg(grid.headerBackground.r)
                               .arg(grid.headerBackground.g)
                               .arg(grid.headerBackground.b));
    // New columns: their widths; a width of 0 stretches the last column to the page.
    const auto& cols = box.model->grid().columns;
    h->setStretchLastSection(!cols.empty() && cols.back().width == 0);
    // The widths are minimums: a caption wider than its column widens it rather than being cut.
    const QFontMetrics fm(h->font());
    // For example, a column of width 50 whose caption measures 80 px gets 96 px; columns of width
    // 0 keep the header's sizing.
    for (std::size_t c = 0; c < cols.size(); ++c)
      if (cols[c].width > 0)
        h->resizeSection(static_cast<int>(c),
                         std::max(cols[c].width, fm.horizontalAdvance(Q(cols[c].caption)) + 16));
  }
}

QTableView* SnapshotPage::Table(int n) const {
  // Table, Model and Editors give null for any index the page has not created yet.
  return n >= 0 && n < static_cast<int>(grids_.size()) ? grids_[static_cast<std::size_t>(n)].table : nullptr;
}

GridModel* SnapshotPage::Model(int n) const {
  return n >= 0 && n < static_cast<int>(grids_.size()) ? grids_[static_cast<std::size_t>(n)].model : nullptr;
}

QLineEdit* SnapshotPage::HeaderText(int n) const {
  // qobject_cast gives null when box n holds a widget of another kind, so each accessor answers
  // only for its own kind.
  return n >= 0 && n < static_cast<int>(header_fields_.size())
             ? qobject_cast<QLineEdit*>(header_fields_[static_cast<std::size_t>(n)].value)
             : nullptr;
}

QComboBox* SnapshotPage::HeaderDropDown(int n) const {
  return n >= 0 && n < static_cast<int>(header_fields_.size())
             ? qobject_cast<QComboBox*>(header_fields_[static_cast<std::size_t>(n)].value)
             : nullptr;
}

QProgressBar* SnapshotPage::HeaderGauge(int n) const {
  return n >= 0 && n < static_cast<int>(header_fields_.size())
             ? qobject_cast<QProgressBar*>(header_fields_[static_cast<std::size_t>(n)].value)
             : nullptr;
}

}  // namespace velmora::console

namespace velmora::console {

// Replaces both gates at once; an empty function shuts the editors it governs.
void SnapshotPage::SetEditGates(std::function<bool(int, const QString&)> grid_gate,
                                std::function<bool(const QString&)> header_gate) {
  grid_gate_ = std::move(grid_gate);
  header_gate_ = std::move(header_gate);
}

CellEditors* SnapshotPage::Editors(int n) const {
  return n >= 0 && n < static_cast<int>(grids_.size()) ? grids_[static_cast<std::size_t>(n)].editors
                                                       : nullptr;
}

// findChildren searches all descendants, so the first page found with that value wins if several
// exist.
SnapshotPage* FindPage(const QObject& root, views::Page page) {
  const auto pages = root.findChildren<SnapshotPage*>();
  for (SnapshotPage* p : pages)
    if (p->page() == page) return p;
  return nullptr;
}

SnapshotPage* FrontPage(const QObject& root) {
  const auto* stack = root.findChild<QStackedWidget*>(QStringLiteral("pages"));
  // Null also when the stack's front widget is not a SnapshotPage.
  return stack ? qobject_cast<SnapshotPage*>(stack->currentWidget()) : nullptr;
}

}  // namespace velmora::console
