// Ctrl+C on a grid: the selected rows as tab-separated text with a header line, for any item view.
#pragma once

#include <QString>

class QAbstractItemView;

namespace velmora::console {

// The selected rows of a flat view, top to bottom: first the column captions, then one line per
// row, the cells' texts separated by tabs, in the columns' on-screen order without hidden ones. A tab
// or line break inside a cell becomes a blank, so a row never shifts. Empty without a selection.
QString SelectedRowsText(const QAbstractItemView& view);

// Makes Ctrl+C (the platform's copy keys) on the view put SelectedRowsText on the clipboard, in place
// of the single cell an item view copies by itself.
void EnableRowCopy(QAbstractItemView* view);

}  // namespace velmora::console
