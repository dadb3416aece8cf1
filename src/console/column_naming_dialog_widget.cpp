// The naming dialog's widgets: an editable combo box that starts empty, "Добавить" while it has text.
#include "console/column_naming_dialog_widget.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "console/choice_box.h"
#include "console/qt_ports.h"

namespace velmora::console {

ColumnNamingDialogWidget::ColumnNamingDialogWidget(const std::vector<NamingChoice>& items, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(Q(kNamingCaption));
  auto* col = new QVBoxLayout(this);
  combo_ = new ChoiceBox(this);
  combo_->setEditable(true);
  // NoInsert keeps a typed name out of the list when Enter is pressed.
  combo_->setInsertPolicy(QComboBox::NoInsert);
  combo_->setMinimumWidth(300);
  setMinimumSize(380, 120);
  for (const NamingChoice& item : items) combo_->addItem(Q(item.text));
  // With no current item the text starts empty, so "Добавить" starts disabled.
  combo_->setCurrentIndex(-1);
  combo_->lineEdit()->setMaxLength(30);
  col->addWidget(combo_);
  auto* row = new QHBoxLayout;
  add_ = new QPushButton(Q(kNamingAdd), this);
  // As the default button, "Добавить" takes Enter, but only while it is enabled.
  add_->setDefault(true);
  add_->setEnabled(false);
  auto* cancel = new QPushButton(Q(kNamingCancel), this);
  row->addStretch(1);
  row->addWidget(add_);
  row->addWidget(cancel);
  col->addLayout(row);
  // Text made only of spaces keeps "Добавить" disabled.
  connect(combo_, &QComboBox::currentTextChanged, this,
          [this](const QString& text) { add_->setEnabled(!text.trimmed().isEmpty()); });
  connect(add_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// An item counts as chosen only while the text still equals it exactly. Picking "Uin" and then
// typing "Uin2" can leave the index on "Uin", yet this returns -1.
int ColumnNamingDialogWidget::chosenItem() const {
  const int item = combo_->currentIndex();
  return item >= 0 && combo_->itemText(item) == combo_->currentText() ? item : -1;
}

// The text is returned as typed, spaces included.
std::string ColumnNamingDialogWidget::typedText() const { return combo_->currentText().toStdString(); }

}  // namespace velmora::console
