// The processor watchdog dialog.
#include "console/processor_watchdog_dialog_widget.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "console/choice_box.h"
#include "console/dialog_buttons.h"

namespace velmora::console {

// The form starts from a copy of the view's dialog, so Dialog() can hand back every field this
// form does not show unchanged.
ProcessorWatchdogDialogWidget::ProcessorWatchdogDialogWidget(const views::ProcessorWatchdogDialog& dialog,
                                                             QWidget* parent)
    : QDialog(parent), dialog_(dialog) {
  setWindowTitle(QStringLiteral("Сторож процессора"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  server_ = new ChoiceBox(this);
  for (const auto& s : dialog.servers) server_->addItem(QString::fromStdString(s));
  server_->setCurrentIndex(dialog.server);
  is_alive_ = new QLineEdit(QString::fromStdString(dialog.isAliveTag), this);
  it_is_alive_ = new QLineEdit(QString::fromStdString(dialog.itIsAliveTag), this);
  // Both tag fields take at most 255 characters. The time field has no limit or validator, so its
  // text goes back exactly as typed.
  is_alive_->setMaxLength(255);
  it_is_alive_->setMaxLength(255);
  time_ = new QLineEdit(QString::fromStdString(dialog.aliveTime), this);
  auto* time_row = new QHBoxLayout;
  time_row->addWidget(time_, 1);
  time_row->addWidget(new QLabel(QStringLiteral("мин"), this));
  form->addRow(QStringLiteral("Источник"), server_);
  form->addRow(QStringLiteral("Тэг IsAlive (на запись)"), is_alive_);
  form->addRow(QStringLiteral("Тэг ItIsAlive(на чтение)"), it_is_alive_);
  form->addRow(QStringLiteral("Active Time Limit"), time_row);
  layout->addLayout(form);
  AddDialogButtons(*this, *layout, QStringLiteral("Применить"));
  setMinimumWidth(460);
}

// Copies the stored dialog and overwrites only the four edited fields. The server is the list's
// index, and QComboBox reports -1 when no entry is current.
views::ProcessorWatchdogDialog ProcessorWatchdogDialogWidget::Dialog() const {
  views::ProcessorWatchdogDialog d = dialog_;
  d.server = server_->currentIndex();
  d.isAliveTag = is_alive_->text().toStdString();
  d.itIsAliveTag = it_is_alive_->text().toStdString();
  // The time limit stays a string here; no number is parsed or checked.
  d.aliveTime = time_->text().toStdString();
  return d;
}

}  // namespace velmora::console
