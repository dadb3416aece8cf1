// The property page widget: header boxes, buttons and the panels laid out two by two.
#include "console/property_page_widget.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "console/choice_box.h"
#include "console/property_panel_grid.h"

namespace velmora::console {
namespace {

// A header box the operator can read and select from but not edit.
QLineEdit* ReadOnlyBox(QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setReadOnly(true);
  e->setMinimumWidth(140);
  return e;
}

// Same panels, rows and editors: the page can follow value by value.
bool SameRows(const views::PropertyPage& a, const views::PropertyPage& b) {
  if (a.panels.size() != b.panels.size()) return false;
  for (std::size_t p = 0; p < a.panels.size(); ++p) {
    const auto& ra = a.panels[p].rows;
    const auto& rb = b.panels[p].rows;
    if (a.panels[p].title != b.panels[p].title || ra.size() != rb.size()) return false;
    // Only titles, keys and editor kinds are compared, never values. A page whose values alone
    // changed therefore still follows cell by cell.
    for (std::size_t r = 0; r < ra.size(); ++r)
      if (ra[r].key != rb[r].key || ra[r].editor != rb[r].editor) return false;
  }
  return true;
}

void SetText(QLineEdit* box, const std::string& text) {
  const QString q = QString::fromStdString(text);
  // Writing only on a change keeps the box's cursor and selection from being reset every frame
  // while the text stays the same.
  if (box->text() != q) box->setText(q);
}

QWidget* Labelled(const QString& caption, QWidget* box, QWidget* parent) {
  auto* w = new QWidget(parent);
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(2);
  l->addWidget(new QLabel(caption, w));
  l->addWidget(box);
  return w;
}

}  // namespace

PropertyPageWidget::PropertyPageWidget(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  auto* header = new QHBoxLayout;
  name_ = ReadOnlyBox(this);
  status_ = ReadOnlyBox(this);
  act_mode_ = ReadOnlyBox(this);
  req_mode_ = new ChoiceBox(this);
  req_mode_->setMinimumWidth(120);
  save_ = new QPushButton(QStringLiteral("Save"), this);
  exit_ = new QPushButton(QStringLiteral("Exit"), this);
  header->addWidget(Labelled(QStringLiteral("Имя переменной"), name_, this));
  header->addWidget(Labelled(QStringLiteral("Статус"), status_, this));
  header->addWidget(Labelled(QStringLiteral("Активный режим"), act_mode_, this));
  header->addWidget(Labelled(QStringLiteral("Запрашиваемый режим"), req_mode_, this));
  header->addStretch(1);
  header->addWidget(save_, 0, Qt::AlignBottom);
  header->addWidget(exit_, 0, Qt::AlignBottom);
  layout->addLayout(header);
  gone_ = new QLabel(this);
  gone_->setWordWrap(true);
  gone_->setStyleSheet(QStringLiteral("color: rgb(170, 0, 0); font-weight: bold;"));
  gone_->hide();
  layout->addWidget(gone_);
  panels_host_ = new QWidget(this);
  // No pointer to the grid layout is kept; BuildPanels gets it back through
  // panels_host_->layout().
  new QGridLayout(panels_host_);
  layout->addWidget(panels_host_, 1);
  connect(save_, &QPushButton::clicked, this, [this] { Q_EMIT saveRequested(); });
  connect(exit_, &QPushButton::clicked, this, [this] { Q_EMIT exitRequested(); });
  // activated fires only on the operator's choice, not on setCurrentIndex from code, so
  // ShowHeader's own updates never set the held flag.
  connect(req_mode_, &QComboBox::activated, this, [this] { req_mode_held_ = true; });
}

void PropertyPageWidget::ShowPage(const views::PropertyPage& page) {
  page_ = page;
  // The flag is cleared before ShowHeader so the requested mode follows the new page. BuildPanels
  // then replaces every grid, which drops all held values.
  req_mode_held_ = false;
  ShowHeader(page);
  BuildPanels(page);
}

void PropertyPageWidget::Follow(const views::PropertyPage& page) {
  if (page.variable != page_.variable) {
    ShowPage(page);
    return;
  }
  // page_ keeps its old panels here, so Edits still reads the last shown values. Only the header
  // is redrawn, and "Save" is turned off.
  if (!page.gone.empty()) {
    // The last values stay in sight; nothing of them can be stored any more.
    page_.gone = page.gone;
    ShowHeader(page_);
    return;
  }
  if (SameRows(page, page_)) {
    // grids_ was built from page_, and SameRows checked that the panel counts match, so index i is
    // valid in both.
    for (std::size_t i = 0; i < grids_.size(); ++i) grids_[i]->FollowPanel(page.panels[i]);
  } else {
    // Other rows (the variable's role or kind, or the operator's role, changed): the panels are
    // built again and the operator's texts put back where the same row still takes them.
    std::vector<std::pair<std::string, QString>> held;
    // The held texts are collected against the old page_'s row keys, which is why page_ is
    // replaced only after the rebuild.
    for (std::size_t p = 0; p < grids_.size(); ++p)
      for (int r = 0; r < grids_[p]->rowCount(); ++r)
        if (grids_[p]->Held(r)) held.emplace_back(page_.panels[p].rows[r].key, grids_[p]->item(r, 2)->text());
    BuildPanels(page);
    // Each held text goes to every new row with the same key that has an editor, on any panel. A
    // key whose row now has no editor loses its text. Example: "HL" held at 12 and still a text
    // row gives 12, held again.
    for (const auto& [key, text] : held)
      for (std::size_t p = 0; p < page.panels.size(); ++p)
        for (std::size_t r = 0; r < page.panels[p].rows.size(); ++r)
          if (page.panels[p].rows[r].key == key && page.panels[p].rows[r].editor != views::PanelEditor::None)
            grids_[p]->Hold(static_cast<int>(r), text);
  }
  page_ = page;
  ShowHeader(page);
}

void PropertyPageWidget::ShowHeader(const views::PropertyPage& page) {
  SetText(name_, page.name);
  SetText(status_, page.status);
  SetText(act_mode_, page.actMode);
  // The requested mode follows the record until the operator chooses one, and never under an open list.
  if (!req_mode_held_ && !req_mode_->view()->isVisible()) {
    QStringList items;
    for (const auto& item : page.reqModeItems) items << QString::fromStdString(item);
    QStringList shown;
    for (int i = 0; i < req_mode_->count(); ++i) shown << req_mode_->itemText(i);
    // The list is rebuilt only when its entries differ, because clear() would also drop the
    // current entry every frame.
    if (shown != items) {
      req_mode_->clear();
      req_mode_->addItems(items);
    }
    if (req_mode_->currentIndex() != page.reqModeItem) req_mode_->setCurrentIndex(page.reqModeItem);
  }
  const bool live = page.gone.empty();
  // A gone page disables the requested mode whatever reqModeEnabled says.
  req_mode_->setEnabled(live && page.reqModeEnabled);
  save_->setEnabled(live);
  gone_->setText(QString::fromStdString(page.gone));
  gone_->setVisible(!live);
}

void PropertyPageWidget::BuildPanels(const views::PropertyPage& page) {
  // The static_cast relies on the constructor having given panels_host_ a QGridLayout.
  auto* grid = static_cast<QGridLayout*>(panels_host_->layout());
  // Deleting each item's widget deletes the group box and the grid inside it, so the old pointers
  // in grids_ dangle and are cleared next.
  while (QLayoutItem* item = grid->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  grids_.clear();
  for (std::size_t i = 0; i < page.panels.size(); ++i) {
    auto* box = new QGroupBox(QString::fromStdString(page.panels[i].title), panels_host_);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(4, 4, 4, 4);
    auto* g = new PropertyPanelGrid(box);
    g->ShowPanel(page.panels[i]);
    l->addWidget(g);
    // Two panels per row: panel i goes to row i/2, column i%2. Example: panel 3 lands in row 1,
    // column 1.
    grid->addWidget(box, static_cast<int>(i) / 2, static_cast<int>(i) % 2);
    grids_.push_back(g);
  }
}

views::PropertyEdits PropertyPageWidget::Edits() const {
  views::PropertyEdits edits;
  for (std::size_t p = 0; p < grids_.size(); ++p) {
    std::vector<std::string> values = grids_[p]->Values();
    // A value the operator left alone is the page's, whatever its cell shows under an open editor.
    const auto& rows = page_.panels[p].rows;  // the grids are built from the page's panels
    for (std::size_t r = 0; r < values.size() && r < rows.size(); ++r)
      if (!grids_[p]->Held(static_cast<int>(r))) values[r] = rows[r].value;
    edits.values.push_back(std::move(values));
  }
  // Without the operator's choice, reqMode keeps the PropertyEdits default.
  if (req_mode_held_) edits.reqMode = req_mode_->currentText().toStdString();
  return edits;
}

void PropertyPageWidget::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // click() emits clicked, so Escape reaches exitRequested by the same connection as a mouse
    // click.
    exit_->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace velmora::console
