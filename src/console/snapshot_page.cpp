// Applies page snapshots to the page's widgets without rebuilding them.
#include "console/snapshot_page.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "console/grid_model.h"
#include "console/qt_ports.h"

namespace velmora::console {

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
  // Keeps a page of a title alone at the top; the grids and the text take the space when there.
  layout_->addStretch(0);
}

void SnapshotPage::EnsureGrids(std::size_t n) {
  while (tables_.size() < n) {
    auto* table = new QTableView(this);
    auto* model = new GridModel(table);
    table->setModel(model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);  // one line a cell: cheaper to lay out, and the grids never wrap
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(22);
    table->horizontalHeader()->setHighlightSections(false);
    const int grid = static_cast<int>(tables_.size());
    connect(table, &QTableView::doubleClicked, this,
            [this, grid](const QModelIndex& ix) { Q_EMIT rowDoubleClicked(grid, ix.row()); });
    layout_->insertWidget(layout_->count() - 1, table, 1);
    tables_.push_back(table);
    models_.push_back(model);
  }
  for (std::size_t i = 0; i < tables_.size(); ++i) tables_[i]->setVisible(i < n);
}

void SnapshotPage::Apply(const views::PageSnapshot& s) {
  title_->setText(Q(s.title));
  title_->setVisible(!s.title.empty());

  while (header_fields_.size() < s.header.size()) {
    const int n = static_cast<int>(header_fields_.size());
    auto* caption = new QLabel(header_box_);
    auto* value = new QLineEdit(header_box_);
    value->setReadOnly(true);
    value->setMinimumWidth(160);
    header_layout_->addWidget(caption, 0, n);
    header_layout_->addWidget(value, 1, n);
    header_fields_.emplace_back(caption, value);
  }
  for (std::size_t i = 0; i < header_fields_.size(); ++i) {
    const bool used = i < s.header.size();
    header_fields_[i].first->setVisible(used);
    header_fields_[i].second->setVisible(used);
    if (!used) continue;
    header_fields_[i].first->setText(Q(s.header[i].caption));
    if (header_fields_[i].second->text() != Q(s.header[i].value))
      header_fields_[i].second->setText(Q(s.header[i].value));
  }
  header_box_->setVisible(!s.header.empty());

  const QString text = Q(s.text);
  if (text_->toPlainText() != text) text_->setPlainText(text);
  text_->setVisible(!s.text.empty());

  EnsureGrids(s.grids.size());
  for (std::size_t g = 0; g < s.grids.size(); ++g) {
    if (!models_[g]->SetGrid(s.grids[g])) continue;
    // New columns: their widths; a width of 0 stretches the last column to the page.
    QHeaderView* h = tables_[g]->horizontalHeader();
    const auto& cols = models_[g]->grid().columns;
    h->setStretchLastSection(!cols.empty() && cols.back().width == 0);
    // The widths are minimums: a caption wider than its column widens it rather than being cut.
    const QFontMetrics fm(h->font());
    for (std::size_t c = 0; c < cols.size(); ++c)
      if (cols[c].width > 0)
        h->resizeSection(static_cast<int>(c),
                         std::max(cols[c].width, fm.horizontalAdvance(Q(cols[c].caption)) + 16));
  }
}

QTableView* SnapshotPage::Table(int n) const {
  return n >= 0 && n < static_cast<int>(tables_.size()) ? tables_[static_cast<std::size_t>(n)] : nullptr;
}

}  // namespace velmora::console
