// The priority dialog.
#include "console/priority_dialog_widget.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "console/dialog_buttons.h"

namespace velmora::console {

PriorityDialogWidget::PriorityDialogWidget(const views::PriorityDialog& dialog, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QString::fromStdString(dialog.title));
  auto* layout = new QVBoxLayout(this);
  // The title again inside the dialog, where it is read most easily.
  auto* title = new QLabel(windowTitle(), this);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  layout->addWidget(title);
  layout->addWidget(new QLabel(QString::fromStdString(std::string(views::kPriorityLabel)), this));
  field_ = new QLineEdit(QString::fromStdString(dialog.text), this);
  // Whole numbers only: what the strict integer parser reads.
  field_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]{0,10}")), field_));
  layout->addWidget(field_);
  AddDialogButtons(*this, *layout, QStringLiteral("Изменить"), true);
  setMinimumSize(360, 130);
}

std::string PriorityDialogWidget::text() const { return field_->text().toStdString(); }

}  // namespace velmora::console
