// The MV watchdog dialog.
#include "console/mv_watchdog_dialog_widget.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "console/choice_box.h"
#include "console/dialog_buttons.h"

namespace velmora::console {
namespace {

// Fills a ChoiceBox with the items in their order, so an item's index equals its position in the
// view's list, and selects `chosen`.
QComboBox* List(QWidget* parent, const std::vector<std::string>& items, int chosen) {
  auto* c = new ChoiceBox(parent);
  for (const auto& i : items) c->addItem(QString::fromStdString(i));
  c->setCurrentIndex(chosen);
  return c;
}

}  // namespace

MvWatchdogDialogWidget::MvWatchdogDialogWidget(const views::MVWatchdogDialog& dialog, QWidget* parent)
    : QDialog(parent), dialog_(dialog) {
  setWindowTitle(QStringLiteral("Сторож MV"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  server_ = List(this, dialog.servers, dialog.server);
  var_ = List(this, dialog.mvNames, dialog.mv);
  tag_ = new QLineEdit(QString::fromStdString(dialog.tag), this);
  req_ = new QLineEdit(QString::fromStdString(dialog.tagReqMode), this);
  // Both tag addresses are limited to 255 characters at input.
  tag_->setMaxLength(255);
  req_->setMaxLength(255);
  action_ = List(this, views::WatchdogActionItems(), dialog.action);
  form->addRow(QStringLiteral("Сервер"), server_);
  form->addRow(QStringLiteral("Переменная"), var_);
  form->addRow(QStringLiteral("Адрес тэга статуса (чтение)"), tag_);
  form->addRow(QStringLiteral("Адрес тэга запроса на включение (запись)"), req_);
  form->addRow(QStringLiteral("Действие"), action_);
  layout->addLayout(form);
  AddDialogButtons(*this, *layout, QStringLiteral("Применить"));
  setMinimumWidth(520);
}

// Starts from the copy taken at construction and overwrites only the five edited fields; each
// combo index is a position in the list given to List.
views::MVWatchdogDialog MvWatchdogDialogWidget::Dialog() const {
  views::MVWatchdogDialog d = dialog_;
  d.server = server_->currentIndex();
  d.mv = var_->currentIndex();
  d.tag = tag_->text().toStdString();
  d.tagReqMode = req_->text().toStdString();
  d.action = action_->currentIndex();
  return d;
}

}  // namespace velmora::console
