// The link dialog's widgets.
#include "console/link_dialog_widget.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "console/choice_box.h"
#include "console/dialog_buttons.h"

namespace velmora::console {
namespace {

// The items go in order, so a list position equals the index in items; chosen -1 leaves nothing
// selected.
QComboBox* List(QWidget* parent, const std::vector<std::string>& items, int chosen, bool editable = false) {
  auto* c = new ChoiceBox(parent);
  c->setEditable(editable);
  for (const auto& i : items) c->addItem(QString::fromStdString(i));
  c->setCurrentIndex(chosen);
  return c;
}

QComboBox* AttributeList(QWidget* parent, const std::string& text) {
  // Attribute lists are editable and start with no entry chosen; the stored text is then set as
  // the current text, so a value not in the list is kept as typed.
  QComboBox* c = List(parent, views::LinkAttributeItems(), -1, true);
  c->setCurrentText(QString::fromStdString(text));
  return c;
}

}  // namespace

LinkDialogWidget::LinkDialogWidget(const views::LinkDialog& dialog,
                                   std::function<std::vector<std::string>(int)> source_variables,
                                   QWidget* parent)
    : QDialog(parent), dialog_(dialog), source_variables_(std::move(source_variables)) {
  setWindowTitle(QStringLiteral("Связь по интерфейсу"));
  auto* layout = new QVBoxLayout(this);
  pages_ = new QTabWidget(this);

  auto* opc = new QWidget(pages_);
  auto* opc_form = new QFormLayout(opc);
  var_ = List(opc, dialog.variables, dialog.variable);
  server_ = List(opc, dialog.servers, dialog.server);
  tag_ = new QLineEdit(QString::fromStdString(dialog.tag), opc);
  // The tag address is limited to 255 characters.
  tag_->setMaxLength(255);
  attr_ = AttributeList(opc, dialog.attr);
  arrow_ = new QToolButton(opc);
  arrow_->setMinimumSize(60, 28);
  direction_ = new QLabel(opc);
  auto* arrow_box = new QVBoxLayout;
  arrow_box->addWidget(arrow_, 0, Qt::AlignHCenter);
  arrow_box->addWidget(direction_, 0, Qt::AlignHCenter);
  opc_form->addRow(QStringLiteral("Переменная"), var_);
  opc_form->addRow(QStringLiteral("Атрибут"), attr_);
  opc_form->addRow(QStringLiteral("Направление"), arrow_box);
  opc_form->addRow(QStringLiteral("Источник"), server_);
  opc_form->addRow(QStringLiteral("Адрес тэга"), tag_);
  pages_->addTab(opc, QStringLiteral("OPC-интерфейс"));

  auto* between = new QWidget(pages_);
  auto* b_form = new QFormLayout(between);
  proc_ = List(between, dialog.processors, dialog.sourceProcessor);
  source_ = List(between, dialog.sourceVariables, dialog.sourceVariable);
  receiving_ = List(between, dialog.variables, dialog.receiving);
  proc_attr_ = AttributeList(between, dialog.procAttr);
  b_form->addRow(QStringLiteral("Процессор"), proc_);
  b_form->addRow(QStringLiteral("Переменная-источник (Value)"), source_);
  b_form->addRow(QStringLiteral("Переменная-приёмник"), receiving_);
  b_form->addRow(QStringLiteral("Атрибут"), proc_attr_);
  pages_->addTab(between, QStringLiteral("Между процессорами"));
  // dialog.page picks the tab in the order added: 0 the OPC page, 1 the page between processors.
  pages_->setCurrentIndex(dialog.page);
  layout->addWidget(pages_);

  AddDialogButtons(*this, *layout, QStringLiteral("Применить"));
  connect(arrow_, &QToolButton::clicked, this, [this] {
    // SwapDirection changes dialog_ itself, so the new direction survives into Dialog(), which
    // starts from a copy of dialog_.
    views::SwapDirection(dialog_);
    ShowDirection();
  });
  // activated fires only on the operator's pick; the position picked is passed to the callback to
  // refill the source list.
  connect(proc_, &QComboBox::activated, this, [this](int i) {
    source_->clear();
    if (source_variables_)
      for (const auto& v : source_variables_(i)) source_->addItem(QString::fromStdString(v));
    // The refilled list has nothing chosen, so no variable of the processor chosen before stays
    // selected; without a callback the list is just left empty.
    source_->setCurrentIndex(-1);
  });
  // Called once here so the arrow and label show the starting direction before any click.
  ShowDirection();
  setMinimumWidth(520);
}

void LinkDialogWidget::ShowDirection() {
  // The arrow points right while dialog_.write is set and left otherwise; the label text comes
  // from DirectionLabel for the same flag.
  arrow_->setText(dialog_.write ? QStringLiteral("⟶  ОРС") : QStringLiteral("⟵  ОРС"));
  direction_->setText(QString::fromStdString(std::string(views::DirectionLabel(dialog_.write))));
}

views::LinkDialog LinkDialogWidget::Dialog() const {
  // Starting from dialog_ keeps the lists and the direction, which no widget edits; every widget
  // field then overwrites, from both tabs whichever is in front.
  views::LinkDialog d = dialog_;
  d.page = pages_->currentIndex();
  d.variable = var_->currentIndex();
  d.server = server_->currentIndex();
  d.tag = tag_->text().toStdString();
  d.attr = attr_->currentText().toStdString();
  d.sourceProcessor = proc_->currentIndex();
  d.sourceVariable = source_->currentIndex();
  d.receiving = receiving_->currentIndex();
  d.procAttr = proc_attr_->currentText().toStdString();
  return d;
}

}  // namespace velmora::console
