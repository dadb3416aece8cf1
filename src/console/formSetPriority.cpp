// The priority dialog.
#include "console/formSetPriority.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace velmora::console {

// Only builds the widgets from the view's title and text; accept() and reject() give the dialog's
// result, and the entered value is read back through text().
TFormSetPriority::TFormSetPriority(const views::PriorityDialog& dialog, QWidget* parent) : QDialog(parent) {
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
  auto* buttons = new QHBoxLayout;
  auto* change = new QPushButton(QStringLiteral("Изменить"), this);
  auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
  // As the default button, "Изменить" is pressed by Enter in the field, so Enter accepts the
  // dialog.
  change->setDefault(true);
  buttons->addStretch(1);
  buttons->addWidget(change);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(change, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  setMinimumSize(360, 130);
}

// The field's text as it stands, unparsed, converted to a UTF-8 std::string.
std::string TFormSetPriority::text() const { return field_->text().toStdString(); }

}  // namespace velmora::console
