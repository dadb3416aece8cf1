// The server parameters dialog.
#include "console/server_dialog_widget.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "console/dialog_buttons.h"

namespace velmora::console {

// Edits the alias and server name of a views::ServerDialog, capped at 255 characters each, with a
// wrapped label below showing the lines views::ServerSettingsLines gives for the name as currently
// typed. The label is filled once during construction and again on every edit of the name field,
// so it never lags behind it. Dialog() copies the state it was built with and replaces only these
// two fields, so every other member comes back as it was passed in.
ServerDialogWidget::ServerDialogWidget(const views::ServerDialog& dialog, QWidget* parent)
    : QDialog(parent), dialog_(dialog) {
  setWindowTitle(QStringLiteral("Параметры ОРС-источника"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  alias_ = new QLineEdit(QString::fromStdString(dialog.alias), this);
  name_ = new QLineEdit(QString::fromStdString(dialog.name), this);
  alias_->setMaxLength(255);
  name_->setMaxLength(255);
  form->addRow(QStringLiteral("Название источника"), alias_);
  form->addRow(QStringLiteral("Название сервера"), name_);
  layout->addLayout(form);
  auto* box = new QGroupBox(QStringLiteral("Подключение"), this);
  auto* box_layout = new QVBoxLayout(box);
  settings_ = new QLabel(box);
  settings_->setWordWrap(true);
  box_layout->addWidget(settings_);
  layout->addWidget(box);
  AddDialogButtons(*this, *layout, QStringLiteral("Применить"));
  connect(name_, &QLineEdit::textChanged, this, [this] { ShowSettings(); });
  ShowSettings();
  setMinimumWidth(480);
}

void ServerDialogWidget::ShowSettings() {
  QStringList lines;
  for (const auto& l : views::ServerSettingsLines(name_->text().toStdString()))
    lines << QString::fromStdString(l);
  settings_->setText(lines.join(QLatin1Char('\n')));
}

views::ServerDialog ServerDialogWidget::Dialog() const {
  views::ServerDialog d = dialog_;
  d.alias = alias_->text().toStdString();
  d.name = name_->text().toStdString();
  return d;
}

}  // namespace velmora::console
