// The row of a dialog's own buttons at its bottom right: the one that accepts it and "Отмена".
#pragma once

#include <QString>

class QBoxLayout;
class QDialog;
class QPushButton;

namespace velmora::console {

// Adds the row to `layout`: `accept_caption` accepts the dialog, "Отмена" rejects it. With
// `accept_is_default` Enter presses the accepting button. Returns it.
QPushButton* AddDialogButtons(QDialog& dialog, QBoxLayout& layout, const QString& accept_caption,
                              bool accept_is_default = false);

}  // namespace velmora::console
