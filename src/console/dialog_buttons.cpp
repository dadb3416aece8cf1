// The accept and "Отмена" buttons of the console's small dialogs.
#include "console/dialog_buttons.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

namespace velmora::console {

// Both buttons are parented to the dialog and their row is added to `layout`; the leading stretch
// pushes them to the right, accept before "Отмена". The accept button is returned so the caller
// can change it further.
QPushButton* AddDialogButtons(QDialog& dialog, QBoxLayout& layout, const QString& accept_caption,
                              bool accept_is_default) {
  auto* buttons = new QHBoxLayout;
  auto* accept = new QPushButton(accept_caption, &dialog);
  auto* cancel = new QPushButton(QStringLiteral("Отмена"), &dialog);
  if (accept_is_default) accept->setDefault(true);
  buttons->addStretch(1);
  buttons->addWidget(accept);
  buttons->addWidget(cancel);
  layout.addLayout(buttons);
  QObject::connect(accept, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  return accept;
}

}  // namespace velmora::console
