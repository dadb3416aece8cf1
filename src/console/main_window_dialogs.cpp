// The main window's double clicks and what they open: the model matrix tab, the property page, the
// model cell editor, the priority, coefficient, watchdog, server and link dialogs and the OPC test.
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>

#include "console/ef_term_dialog_widget.h"
#include "console/link_dialog_widget.h"
#include "console/main_window.h"
#include "console/model_cell_editor_widget.h"
#include "console/model_matrix_view.h"
#include "console/mv_watchdog_dialog_widget.h"
#include "console/opc_test_window.h"
#include "console/priority_dialog_widget.h"
#include "console/processor_watchdog_dialog_widget.h"
#include "console/property_page_widget.h"
#include "console/qt_ports.h"
#include "console/server_dialog_widget.h"
#include "console/snapshot_page.h"
#include "engine/station.h"
#include "views/dialog_commands.h"
#include "views/opc_test.h"
#include "views/page_double_click.h"
#include "views/processor_page.h"

namespace velmora::console {
namespace {

// Tells the operator why a dialog stored nothing; a quiet refusal says nothing.
void Tell(Station& st, const std::string& message) {
  // An empty text means success or a refusal meant to stay quiet, so nothing reaches the notifier.
  if (!message.empty()) st.notifier.Message(message);
}

// Opens a dialog without blocking the window; `apply` runs when it is accepted.
template <typename Dialog, typename Apply>
void OpenDialog(Dialog* dialog, Apply apply) {
  // The dialog is created with `new` by each caller, and this attribute makes it free itself when
  // closed.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::ApplicationModal);
  // The dialog itself is the connection's context, so the connection goes away with it. `apply` is
  // a copy held by the lambda.
  QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, apply] { apply(*dialog); });
  // open() returns at once, unlike exec(). Application modality still blocks input to other
  // windows while the dialog is up.
  dialog->open();
}

}  // namespace

// Expects `pages_` to already hold the ProcRT, PVPropRT, RelProp and OPCview pages. Each is looked
// up with operator[] and used directly.
void MainWindow::SetUpModelPages() {
  SnapshotPage* proc_page = pages_[views::Page::ProcRT];
  matrix_view_ = new ModelMatrixView(proc_page);
  proc_page->SetTabContent(views::kModelTab, matrix_view_);
  connect(matrix_view_, &ModelMatrixView::modelChosen, this,
          [this](int model) { Post([model](Station&, views::ConsoleView& v) { v.matrixModel = model; }); });
  connect(matrix_view_, &ModelMatrixView::cellDoubleClicked, this, &MainWindow::OnMatrixDoubleClicked);

  property_page_ = new PropertyPageWidget(pages_[views::Page::PVPropRT]);
  pages_[views::Page::PVPropRT]->AddBody(property_page_, true);
  connect(property_page_, &PropertyPageWidget::saveRequested, this, &MainWindow::OnPropertySave);
  connect(property_page_, &PropertyPageWidget::exitRequested, this,
          [this] { Post([](Station& st, views::ConsoleView& v) { views::ShowSelection(v, st.ctx); }); });

  cell_editor_ = new ModelCellEditorWidget(pages_[views::Page::RelProp]);
  pages_[views::Page::RelProp]->AddBody(cell_editor_, true);
  connect(cell_editor_, &ModelCellEditorWidget::okRequested, this, [this] {
    // The editor's contents are copied on the UI thread, so the engine works on a snapshot and
    // never touches the widget.
    const views::CellEditor editor = cell_editor_->Editor();
    Post([editor](Station& st, views::ConsoleView& v) {
      const Outcome out = views::ApplyCellEditorOn(st, editor, v.role);
      if (out.ok())
        views::ShowSelection(v, st.ctx);  // the processor page with the matrix refreshed
      else
        Tell(st, out.text);
    });
  });
  connect(cell_editor_, &ModelCellEditorWidget::backRequested, this,
          [this] { Post([](Station& st, views::ConsoleView& v) { views::ShowSelection(v, st.ctx); }); });
  connect(cell_editor_, &ModelCellEditorWidget::checkRequested, this, [this] {
    // The window may be destroyed before the engine answers. The QPointer turns null then, and the
    // queued callback checks it before using the widget.
    QPointer<MainWindow> self(this);
    views::CellEditor editor = cell_editor_->Editor();
    Post([self, editor](Station& st, views::ConsoleView&) mutable {
      // The check writes its result into this copy of the editor; that is why the lambda is
      // mutable. `checkResult` is then sent back to the UI thread.
      const Outcome out = views::CheckCellExpressionOn(st, editor);
      if (!out.ok()) {
        Tell(st, out.text);
        return;
      }
      QMetaObject::invokeMethod(
          self.data(),
          [self, result = editor.checkResult] {
            if (self) self->cell_editor_->ShowCheckResult(Q(result));
          },
          Qt::QueuedConnection);
    });
  });
  connect(cell_editor_, &ModelCellEditorWidget::kFunctionToggled, this, [this](bool on) {
    views::CellEditor editor = cell_editor_->Editor();
    // A toggle is stored on the spot, without waiting for OK. A refusal is told through the
    // notifier.
    Post([editor, on](Station& st, views::ConsoleView&) mutable {
      Tell(st, views::StoreKFunctionOn(st, editor, on).text);
    });
  });

  SnapshotPage* opc_page = pages_[views::Page::OPCview];
  // A row holding only the OPCtest button is added to the OPC page. The stretch after it keeps the
  // button at the left edge.
  auto* row = new QWidget(opc_page);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  opc_test_button_ = new QPushButton(QStringLiteral("OPCtest"), row);
  opc_test_button_->setObjectName(QStringLiteral("opcTest"));
  layout->addWidget(opc_test_button_);
  layout->addStretch(1);
  opc_page->AddBody(row, false);
  connect(opc_test_button_, &QPushButton::clicked, this, &MainWindow::OnOpcTest);
}

void MainWindow::OnRefreshOpc() {
  // Here the permission is checked only on the engine thread. The processor is looked up again by
  // identity, so a processor removed meanwhile is skipped.
  const std::uint64_t id = state_.SelectedProcessorId();
  if (id == 0) return;
  Post([id](Station& st, views::ConsoleView& v) {
    if (!views::PermissionsOf(v.role).refreshOpc) return;
    if (const auto at = views::FindProcessorById(st.ctx, id)) st.RefreshOpc(at->app, at->proc);
  });
}

void MainWindow::OnRowDoubleClicked(int grid, int row) {
  // `grid` and `row` come from the page widget, so both are checked against the last frame before
  // it is indexed.
  if (!frame_ || grid < 0 || grid >= static_cast<int>(frame_->page.grids.size())) return;
  const views::Grid& g = frame_->page.grids[static_cast<std::size_t>(grid)];
  if (row < 0 || row >= static_cast<int>(g.rows.size())) return;
  // The first cell's text is sent along with the row index; a row with no cells sends an empty
  // name.
  const std::string name = g.rows[static_cast<std::size_t>(row)].empty()
                               ? std::string()
                               : g.rows[static_cast<std::size_t>(row)][0].text;
  QPointer<MainWindow> self(this);
  Post([self, grid, row, name](Station& st, views::ConsoleView& v) {
    views::RowClick click =
        views::DoubleClickGridRow(v, st.ctx, views::BuildNodeTable(st.ctx), grid, row, name, v.role);
    // Only targets that need a widget are sent back to the UI thread. An empty target or a node
    // selection ends here on the engine side.
    if (std::holds_alternative<std::monostate>(click.target) ||
        std::holds_alternative<views::NodeSelected>(click.target))
      return;
    QMetaObject::invokeMethod(
        self.data(),
        [self, click = std::move(click)] {
          if (self) self->ShowRowTarget(click);
        },
        Qt::QueuedConnection);
  });
}

void MainWindow::ShowRowTarget(const views::RowClick& click) {
  const std::uint64_t processor = click.processor;
  if (const auto* page = std::get_if<views::PropertyPage>(&click.target)) {
    // The processor is remembered for OnPropertySave, which posts the page's edits against it
    // later.
    property_processor_ = processor;
    property_page_->ShowPage(*page);
  } else if (const auto* term = std::get_if<views::TermDialog>(&click.target)) {
    // The term and processor are captured when the dialog opens. The dialog's text is read only
    // when it is accepted.
    OpenDialog(new EfTermDialogWidget(*term, this), [this, processor, term = *term](EfTermDialogWidget& d) {
      Post([processor, term, text = d.text()](Station& st, views::ConsoleView& v) {
        Tell(st, views::ApplyTermOn(st, processor, term, text, v.role).text);
      });
    });
  } else if (const auto* wd = std::get_if<views::ProcessorWatchdogDialog>(&click.target)) {
    OpenDialog(new ProcessorWatchdogDialogWidget(*wd, this), [this](ProcessorWatchdogDialogWidget& d) {
      Post([dialog = d.Dialog()](Station& st, views::ConsoleView& v) {
        Tell(st, views::ApplyProcessorWatchdogOn(st, dialog, v.role).text);
      });
    });
  } else if (const auto* mv = std::get_if<views::MVWatchdogDialog>(&click.target)) {
    OpenDialog(new MvWatchdogDialogWidget(*mv, this), [this](MvWatchdogDialogWidget& d) {
      Post([dialog = d.Dialog()](Station& st, views::ConsoleView& v) {
        Tell(st, views::ApplyMVWatchdogOn(st, dialog, v.role).text);
      });
    });
  } else if (const auto* server = std::get_if<views::ServerDialog>(&click.target)) {
    OpenDialog(new ServerDialogWidget(*server, this), [this](ServerDialogWidget& d) {
      Post([dialog = d.Dialog()](Station& st, views::ConsoleView& v) {
        Tell(st, views::ApplyServerDialogOn(st, dialog, v.role).text);
      });
    });
  } else if (const auto* link = std::get_if<views::LinkDialogOpen>(&click.target)) {
    OpenLinkDialog(*link);
  }
}

void MainWindow::OpenLinkDialog(const views::LinkDialogOpen& open) {
  // The source lists are copied into the lookup and the accept handler, so both outlive `open`.
  // The lookup gives an empty list for any index out of range.
  auto lists = open.sourceVariables;
  auto* dialog = new LinkDialogWidget(
      open.dialog,
      [lists](int i) {
        return i >= 0 && i < static_cast<int>(lists.size()) ? lists[static_cast<std::size_t>(i)]
                                                            : std::vector<std::string>();
      },
      this);
  OpenDialog(dialog, [this, lists](LinkDialogWidget& d) {
    // The QPointer is taken when the dialog is accepted, because the engine's refusal may arrive
    // after the window is gone.
    QPointer<MainWindow> self(this);
    Post([self, lists, dialog = d.Dialog()](Station& st, views::ConsoleView& v) {
      const Outcome out = views::ApplyLinkDialogOn(st, dialog, v.role);
      // A success, or a refusal with no text, ends here. Only a refusal with a warning reopens the
      // dialog.
      if (out.ok() || out.text.empty()) return;
      // A refused choice keeps the dialog: it opens again as the operator left it, with the warning.
      st.notifier.Message(out.text);
      QMetaObject::invokeMethod(
          self.data(),
          [self, again = views::LinkDialogOpen{dialog, lists}] {
            if (self) self->OpenLinkDialog(again);
          },
          Qt::QueuedConnection);
    });
  });
}

void MainWindow::OnMatrixDoubleClicked(int r, int c) {
  // Matrix clicks count only while the processor page is in front in the last frame.
  if (!frame_ || frame_->view.front != views::Page::ProcRT) return;
  // Whether the cell opens anything, and which dialog, is decided on the UI thread from the
  // frame's matrix and the current role.
  const views::MatrixClick click = views::MatrixDoubleClick(frame_->matrix, r, c, state_.role);
  if (click.target == views::MatrixTarget::Nothing) return;
  const std::uint64_t id = state_.SelectedProcessorId();
  // The model number is taken from the frame. The engine checks it with `valid` because the
  // processor's models may have changed since that frame.
  const int model = frame_->matrix.model;
  if (id == 0) return;
  QPointer<MainWindow> self(this);
  Post([self, id, model, click](Station& st, views::ConsoleView& v) {
    const auto at = views::FindProcessorById(st.ctx, id);
    if (!at) return;
    TProcessor& proc = st.ctx.apps[at->app].proc(at->proc);
    if (!proc.models.valid(model)) return;
    if (click.target == views::MatrixTarget::CellEditor) {
      views::CellEditor editor = views::OpenCellEditor(proc, model, click.row, click.column);
      // The engine's view is switched to the cell editor page, and the editor's contents are sent
      // to the widget by a queued call. The next frame then brings the filled page to the front.
      v.front = views::Page::RelProp;
      QMetaObject::invokeMethod(
          self.data(),
          [self, editor = std::move(editor)] {
            if (self) self->cell_editor_->ShowEditor(editor);
          },
          Qt::QueuedConnection);
      return;
    }
    // No dialog comes back when the click does not lead to a priority, and then nothing opens.
    std::optional<views::PriorityDialog> dialog = views::OpenMatrixPriority(proc, model, click);
    if (!dialog) return;
    QMetaObject::invokeMethod(
        self.data(),
        [self, dialog = *dialog] {
          if (!self) return;
          // `self` is checked again on accept: the dialog can outlive the moment it was opened,
          // and it posts through the window.
          OpenDialog(new PriorityDialogWidget(dialog, self), [self, dialog](PriorityDialogWidget& d) {
            if (!self) return;
            self->Post([dialog, text = d.text()](Station& st, views::ConsoleView& v) {
              Tell(st, views::ApplyPriorityOn(st, dialog, text, v.role).text);
            });
          });
        },
        Qt::QueuedConnection);
  });
}

void MainWindow::OnPropertySave() {
  // The page and the operator's edits are copied now; the processor is the one ShowRowTarget
  // recorded.
  const views::PropertyPage page = property_page_->page();
  const views::PropertyEdits edits = property_page_->Edits();
  const std::uint64_t processor = property_processor_;
  Post([processor, page, edits](Station& st, views::ConsoleView& v) {
    const Outcome out = views::SavePropertyPageOn(st, processor, page, edits, v.role);
    if (!out.ok()) {
      Tell(st, out.text);  // the page stays with the operator's texts
      return;
    }
    // Only a successful save leaves the property page for the selection's own page.
    views::ShowSelection(v, st.ctx);
  });
}

void MainWindow::OnOpcTest() {
  const std::uint64_t id = state_.SelectedProcessorId();
  if (id == 0) return;
  QPointer<MainWindow> self(this);
  Post([self, id](Station& st, views::ConsoleView&) {
    const auto at = views::FindProcessorById(st.ctx, id);
    if (!at) return;
    const TApp& app = st.ctx.apps[at->app];
    // The test plan is built on the engine thread from the application and processor. Only the
    // plan is sent to the UI thread.
    views::OpcTestPlan plan = views::PlanOpcTest(app, app.proc(at->proc));
    QMetaObject::invokeMethod(
        self.data(),
        [self, plan = std::move(plan)] {
          if (!self) return;
          auto* window = new OpcTestWindow(self);
          // The Window flag makes it a separate top-level window while it stays a child of the
          // main window. WA_DeleteOnClose frees it when closed.
          window->setWindowFlag(Qt::Window);
          window->setAttribute(Qt::WA_DeleteOnClose);
          window->show();
          // The test starts only after the window is shown.
          window->StartTest(plan);
        },
        Qt::QueuedConnection);
  });
}

}  // namespace velmora::console
