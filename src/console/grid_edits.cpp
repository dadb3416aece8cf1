// The operator's edits: which editors the role opens, and the edits posted to the engine thread,
// where the role is checked again and the element found by identity.
#include "console/grid_edits.h"

#include <QComboBox>
#include <QPushButton>

#include "console/cell_editors.h"
#include "console/element_pages.h"
#include "console/grid_model.h"
#include "console/qt_ports.h"
#include "console/snapshot_page.h"
#include "console/window_state.h"
#include "views/grid_edits.h"
#include "views/move_plan_view.h"

namespace velmora::console {

// state_ is held by reference, so the WindowState must outlive this object; every gate and edit
// reads the role current at that moment.
GridEdits::GridEdits(const WindowState& state, QObject* parent) : QObject(parent), state_(state) {}

void GridEdits::AddControlModeBox(QWidget* beside) {
  control_mode_ = console::AddControlModeBox(beside);
  // QComboBox::activated fires only on the operator's pick, so ShowControlMode setting the box
  // from a frame posts nothing back.
  connect(control_mode_, &QComboBox::activated, this, [this](int entry) {
    // The pick travels as a header edit of the processor page under the control-mode caption, with
    // the list position as its entry.
    OnHeaderEdit(views::Page::ProcRT, Q(views::kControlModeCaption), control_mode_->itemText(entry), entry);
  });
}

void GridEdits::ShowControlMode(const views::PlanView& plan) {
  console::ShowControlMode(
      control_mode_, plan,
      views::HeaderAllowed(views::Page::ProcRT, views::kControlModeCaption, state_.role));
}

void GridEdits::AddPage(SnapshotPage& page) {
  const views::Page p = page.page();
  // A second page with the same Page value replaces the earlier one in the map, and edits for that
  // Page then go to the newer widget.
  pages_[p] = &page;
  // The gates read state_.role on each call, so after a role change they answer for the new role
  // without being set again.
  page.SetEditGates(
      [this, p](int grid, const QString& column) {
        return views::EditorAllowed(p, grid, column.toStdString(), state_.role);
      },
      [this, p](const QString& caption) {
        return views::HeaderAllowed(p, caption.toStdString(), state_.role);
      });
  connect(&page, &SnapshotPage::cellListPicked, this,
          [this, p](int grid, int row, const QString& column, const QString& text, int entry) {
            OnGridEdit(p, grid, row, column, text, entry);
          });
  connect(&page, &SnapshotPage::cellNumberEntered, this,
          [this, p](int grid, int row, const QString& column, const QString& text) {
            // Typed numbers carry entry -1: no list position applies to them.
            OnGridEdit(p, grid, row, column, text, -1);
          });
  connect(&page, &SnapshotPage::headerPicked, this,
          [this, p](const QString& caption, const QString& text, int entry) {
            OnHeaderEdit(p, caption, text, entry);
          });
}

void GridEdits::CloseEditors() {
  // Editors(n) is walked from 0 until it returns null, closing each open editor of every
  // registered page.
  for (const auto& [p, page] : pages_)
    for (int n = 0; page->Editors(n) != nullptr; ++n) page->Editors(n)->Close();
}

void GridEdits::OnGridEdit(views::Page page, int grid, int row, const QString& column, const QString& text,
                           int entry) {
  auto it = pages_.find(page);
  SnapshotPage* widget = it == pages_.end() ? nullptr : it->second;
  // Edits for an unregistered page, a grid without a model, a row out of range or a row with no
  // cells are dropped without a post.
  if (!widget || !widget->Model(grid)) return;
  const views::Grid& shown = widget->Model(grid)->grid();
  if (row < 0 || row >= static_cast<int>(shown.rows.size()) ||
      shown.rows[static_cast<std::size_t>(row)].empty())
    return;
  views::GridEdit edit;
  edit.page = page;
  edit.grid = grid;
  edit.row = row;
  edit.column = column.toStdString();
  // The row's first cell text is captured now, from the grid as drawn, and travels with the row
  // number.
  edit.rowName = shown.rows[static_cast<std::size_t>(row)][0].text;
  // Edits on the application overview carry element 0; every other page carries the identity of
  // the element selected when the edit was made.
  edit.pageElement = page == views::Page::AppOverview ? 0 : state_.SelectedElementId();
  edit.text = text.toStdString();
  edit.entry = entry;
  // The edit is captured by value because the lambda runs later on the engine thread; the role
  // checked there is the view's role, not state_.role, and only a non-empty outcome text reaches
  // the operator.
  state_.Post([edit](Station& st, views::ConsoleView& v) {
    const Outcome r = views::ApplyGridEdit(st.ctx, edit, v.role, &st.log);
    if (!r.text.empty()) st.notifier.Message(r.text);
  });
}

void GridEdits::OnHeaderEdit(views::Page page, const QString& caption, const QString& text, int entry) {
  views::HeaderEdit edit;
  edit.page = page;
  edit.caption = caption.toStdString();
  // Unlike grid edits, header edits carry the selected element on every page, the overview
  // included.
  edit.element = state_.SelectedElementId();
  edit.text = text.toStdString();
  edit.entry = entry;
  state_.Post([edit](Station& st, views::ConsoleView& v) {
    const Outcome r = views::ApplyHeaderEdit(st.ctx, edit, v.role, &st.log);
    if (!r.text.empty()) st.notifier.Message(r.text);
  });
}

}  // namespace velmora::console
