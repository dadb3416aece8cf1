// The property page widget: header boxes, buttons and the panels laid out two by two.
#include "console/property_page_widget.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "console/choice_box.h"
#include "console/property_panel_grid.h"

namespace velmora::console {
namespace {

QLineEdit* ReadOnlyBox(QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setReadOnly(true);
  e->setMinimumWidth(140);
  return e;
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
  panels_host_ = new QWidget(this);
  new QGridLayout(panels_host_);
  layout->addWidget(panels_host_, 1);
  connect(save_, &QPushButton::clicked, this, [this] { Q_EMIT saveRequested(); });
  connect(exit_, &QPushButton::clicked, this, [this] { Q_EMIT exitRequested(); });
}

void PropertyPageWidget::ShowPage(const views::PropertyPage& page) {
  page_ = page;
  name_->setText(QString::fromStdString(page.name));
  status_->setText(QString::fromStdString(page.status));
  act_mode_->setText(QString::fromStdString(page.actMode));
  req_mode_->clear();
  for (const auto& item : page.reqModeItems) req_mode_->addItem(QString::fromStdString(item));
  req_mode_->setCurrentIndex(page.reqModeItem);
  req_mode_->setEnabled(page.reqModeEnabled);
  auto* grid = static_cast<QGridLayout*>(panels_host_->layout());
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
    grid->addWidget(box, static_cast<int>(i) / 2, static_cast<int>(i) % 2);
    grids_.push_back(g);
  }
}

views::PropertyEdits PropertyPageWidget::Edits() const {
  views::PropertyEdits edits;
  for (const auto* g : grids_) edits.values.push_back(g->Values());
  edits.reqMode = req_mode_->currentText().toStdString();
  return edits;
}

}  // namespace velmora::console
