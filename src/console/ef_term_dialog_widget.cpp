// The economic-function term dialog with its key filter.
#include "console/ef_term_dialog_widget.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "console/dialog_buttons.h"

namespace velmora::console {

EfTermDialogWidget::EfTermDialogWidget(const views::TermDialog& dialog, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromStdString(dialog.title));
  auto* layout = new QVBoxLayout(this);
  // The title again inside the dialog, where it is read most easily.
  auto* title = new QLabel(windowTitle(), this);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  layout->addWidget(title);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("Коэффициент"), this));
  field_ = new QLineEdit(QString::fromStdString(dialog.text), this);
  field_->installEventFilter(this);
  row->addWidget(field_, 1);
  layout->addLayout(row);
  AddDialogButtons(*this, *layout, QStringLiteral("OK"), true);
  setMinimumSize(420, 120);
}

std::string EfTermDialogWidget::text() const { return field_->text().toStdString(); }

bool EfTermDialogWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const QString t = key->text();
    // Editing keys pass; a printable key passes only when the filter takes it.
    if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right || key->key() == Qt::Key_Delete ||
        key->key() == Qt::Key_Home || key->key() == Qt::Key_End || key->key() == Qt::Key_Backspace ||
        key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape)
      return false;
    if (t.isEmpty()) return false;
    if (!views::TermKeyAccepted(t.at(0).unicode())) return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace velmora::console
