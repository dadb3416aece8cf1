// The main window's part in the operator's edits: which editors the role opens, and the edits
// posted to the engine thread, where the role is checked again and the element found by identity.
#include <QComboBox>
#include <QPushButton>

#include "console/cell_editors.h"
#include "console/element_pages.h"
#include "console/grid_model.h"
#include "console/main_window.h"
#include "console/qt_ports.h"
#include "console/snapshot_page.h"
#include "views/grid_edits.h"
#include "views/move_plan_view.h"

namespace velmora::console {

void MainWindow::SetUpControlModeBox() {
  // Choosing an entry in the control mode box counts as a header edit of the processor page under
  // the control-mode caption. It passes the entry's text and index.
  control_mode_ = AddControlModeBox(table_import_);
  connect(control_mode_, &QComboBox::activated, this, [this](int entry) {
    OnHeaderEdit(views::Page::ProcRT, Q(views::kControlModeCaption), control_mode_->itemText(entry), entry);
  });
}

void MainWindow::SetUpEdits(SnapshotPage& page) {
  const views::Page p = page.page();
  // Both gates read `role_` each time they are asked, not the role at setup. So a role change
  // affects the editors opened afterwards.
  page.SetEditGates(
      [this, p](int grid, const QString& column) {
        return views::EditorAllowed(p, grid, column.toStdString(), role_);
      },
      [this, p](const QString& caption) { return views::HeaderAllowed(p, caption.toStdString(), role_); });
  connect(&page, &SnapshotPage::cellListPicked, this,
          [this, p](int grid, int row, const QString& column, const QString& text, int entry) {
            OnGridEdit(p, grid, row, column, text, entry);
          });
  // A typed number has no list entry, so it is posted with entry -1.
  connect(&page, &SnapshotPage::cellNumberEntered, this,
          [this, p](int grid, int row, const QString& column, const QString& text) {
            OnGridEdit(p, grid, row, column, text, -1);
          });
  connect(&page, &SnapshotPage::headerPicked, this,
          [this, p](const QString& caption, const QString& text, int entry) {
            OnHeaderEdit(p, caption, text, entry);
          });
}

// Returns 0 when there is no frame, nothing is selected, or the index is past the frame's nodes.
std::uint64_t MainWindow::SelectedElementId() const {
  if (!frame_ || frame_->selectedNode < 0 || frame_->selectedNode >= static_cast<int>(frame_->nodes.size()))
    return 0;
  return frame_->nodes[static_cast<std::size_t>(frame_->selectedNode)].id;
}

void MainWindow::CloseEditors() {
  // Walks each page's editors from index 0 until Editors returns null.
  for (const auto& [p, page] : pages_)
    for (int n = 0; page->Editors(n) != nullptr; ++n) page->Editors(n)->Close();
}

void MainWindow::OnGridEdit(views::Page page, int grid, int row, const QString& column, const QString& text,
                            int entry) {
  SnapshotPage* widget = pageWidget(page);
  if (!widget || !widget->Model(grid)) return;
  // The row is read from the grid the widget currently shows, so the edit names the row the
  // operator saw.
  const views::Grid& shown = widget->Model(grid)->grid();
  if (row < 0 || row >= static_cast<int>(shown.rows.size()) ||
      shown.rows[static_cast<std::size_t>(row)].empty())
    return;
  views::GridEdit edit;
  edit.page = page;
  edit.grid = grid;
  edit.row = row;
  edit.column = column.toStdString();
  // The row's first cell is sent as its name. Rows with no cells were turned away above.
  edit.rowName = shown.rows[static_cast<std::size_t>(row)][0].text;
  // Edits on the application overview carry element 0; every other page carries the selected
  // element's identity.
  edit.pageElement = page == views::Page::AppOverview ? 0 : SelectedElementId();
  edit.text = text.toStdString();
  edit.entry = entry;
  Post([edit](Station& st, views::ConsoleView& v) {
    // The edit is checked again against `v.role` on the engine thread. Any text in the outcome,
    // refusal or note, goes to the notifier.
    const Outcome r = views::ApplyGridEdit(st.ctx, edit, v.role, &st.log);
    if (!r.text.empty()) st.notifier.Message(r.text);
  });
}

void MainWindow::OnHeaderEdit(views::Page page, const QString& caption, const QString& text, int entry) {
  views::HeaderEdit edit;
  edit.page = page;
  edit.caption = caption.toStdString();
  // Header edits carry the selected element on every page, the overview included, unlike grid
  // edits.
  edit.element = SelectedElementId();
  edit.text = text.toStdString();
  edit.entry = entry;
  Post([edit](Station& st, views::ConsoleView& v) {
    const Outcome r = views::ApplyHeaderEdit(st.ctx, edit, v.role, &st.log);
    if (!r.text.empty()) st.notifier.Message(r.text);
  });
}

}  // namespace velmora::console
