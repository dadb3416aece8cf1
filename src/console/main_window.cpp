// The main window's widgets, the frames they draw and the commands the operator's input posts.
#include "console/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "console/archive_commands.h"
#include "console/choice_box.h"
#include "console/diagnostics_chart_widget.h"
#include "console/element_pages.h"
#include "console/grid_edits.h"
#include "console/lab_controls.h"
#include "console/message_strip_widget.h"
#include "console/model_matrix_view.h"
#include "console/node_icons.h"
#include "console/node_tree_model.h"
#include "console/property_page_widget.h"
#include "console/qt_ports.h"
#include "console/snapshot_page.h"
#include "console/table_import_command.h"
#include "console/trend_tab.h"
#include "console/trend_view.h"
#include "engine/project_loading.h"
#include "model/coded_values.h"
#include "model/project_file.h"
#include "views/console_view.h"
#include "views/frame_texts.h"
#include "views/grid_edits.h"
#include "views/project_commands.h"

namespace velmora::console {
namespace {

// The order of the stacked pages; each gets one SnapshotPage, registered in pages_ and with the
// edits object.
constexpr views::Page kAllPages[] = {
    views::Page::FirstSheet, views::Page::ApplicationRT, views::Page::ProcRT,
    views::Page::VarSetRT,   views::Page::EstSheet,      views::Page::PVPropRT,
    views::Page::RelProp,    views::Page::AppOverview,   views::Page::OPCview,
};

// The shared header look of the tree column and the pages column.
QLabel* HeaderLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setStyleSheet(
      QStringLiteral("QLabel { background: #3b5b7a; color: white; font-weight: bold; "
                     "padding: 3px 6px; }"));
  return label;
}

// Reports a failed file operation to the operator; the state is as before.
void TellFailure(Station& st, const std::exception& e) { st.notifier.Message(e.what()); }

}  // namespace

// Order matters here: state_ is filled before GridEdits, which keeps a reference to it; the
// columns create pages_ before the start page is applied; SetUpParts needs the tree and the pages.
MainWindow::MainWindow(EngineWorker* worker, PromptHost* prompts, views::Role role, bool selectable,
                       QWidget* parent)
    : QMainWindow(parent), selectable_(selectable) {
  state_.worker = worker;
  state_.prompts = prompts;
  state_.role = role;
  // edits_ must exist before BuildRightColumn, which registers each page with it.
  edits_ = new GridEdits(state_, this);
  setWindowTitle(Q(views::kWindowCaption));
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(4, 4, 4, 0);
  layout->setSpacing(4);
  BuildTopBar(central);

  auto* splitter = new QSplitter(Qt::Horizontal, central);
  splitter->addWidget(BuildLeftColumn());
  splitter->addWidget(BuildRightColumn());
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({260, 1000});
  layout->addWidget(splitter, 1);
  layout->addWidget(BuildMessageStrip());
  setCentralWidget(central);

  status_text_ = new QLabel(Q(views::kStatusBarText), this);
  status_text_->setObjectName(QStringLiteral("statusText"));
  statusBar()->addWidget(status_text_, 1);
  // Both the label and the bar get the filter, so a double-click on either reaches eventFilter and
  // asks for the start page.
  status_text_->installEventFilter(this);
  statusBar()->installEventFilter(this);

  // The start page needs no records: it shows before the engine's first frame (a load that waits for
  // an answer about an archive).
  views::PageSnapshot start;
  start.text = views::StartPageText();
  // pages_ was filled by BuildRightColumn above, so the start page exists here.
  pages_[views::Page::FirstSheet]->Apply(start);

  SetUpParts();
  // Frames arrive only through this connection, after every widget exists; ShowFrame ignores null
  // frames.
  connect(worker, &EngineWorker::frameReady, this, &MainWindow::ShowFrame);
}

MainWindow::~MainWindow() = default;

void MainWindow::Detach() {
  // Drops every connection from the worker to this window and clears the worker, so no frame
  // reaches the window afterwards.
  if (state_.worker) disconnect(state_.worker, nullptr, this, nullptr);
  state_.worker = nullptr;
}

void MainWindow::BuildTopBar(QWidget* host) {
  auto* bar = new QFrame(host);
  bar->setFrameShape(QFrame::StyledPanel);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(6, 4, 6, 4);
  auto* manager = new QPushButton(Q(views::kAppManagerButton), bar);
  connect(manager, &QPushButton::clicked, this,
          [this] { Post([](Station&, views::ConsoleView& v) { views::ShowAppOverview(v); }); });
  row->addWidget(manager);
  countdown_ = new QLabel(bar);
  countdown_->setObjectName(QStringLiteral("countdown"));
  countdown_->setMinimumWidth(280);
  countdown_->hide();
  row->addSpacing(12);
  row->addWidget(countdown_);
  // One hidden label per stage indicator, kept in indicators_ in the order of kStageIndicators.
  for (const auto& stage : views::kStageIndicators) {
    auto* label = new QLabel(Q(stage.caption), bar);
    label->setToolTip(Q(stage.hint));
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumWidth(28);
    label->setStyleSheet(QStringLiteral("QLabel { background: #f0c419; border: 1px solid #8a6d00; }"));
    label->hide();
    row->addWidget(label);
    indicators_.push_back(label);
  }
  row->addStretch(1);
  colour_mode_ = new QCheckBox(Q(views::kColourModeCaption), bar);
  connect(colour_mode_, &QCheckBox::toggled, this,
          [this](bool on) { Post([on](Station&, views::ConsoleView& v) { v.colourMode = on; }); });
  row->addWidget(colour_mode_);
  row->addSpacing(12);
  role_box_ = new ChoiceBox(bar);
  role_box_->setObjectName(QStringLiteral("roleSelector"));
  role_box_->addItem(Q(views::RoleName(views::Role::Administrator)));
  role_box_->addItem(Q(views::RoleName(views::Role::Operator)));
  // Position 0 is Administrator and 1 Operator, the same reading OnRoleChosen uses.
  role_box_->setCurrentIndex(state_.role == views::Role::Administrator ? 0 : 1);
  role_box_->setEnabled(selectable_);
  connect(role_box_, &QComboBox::activated, this, &MainWindow::OnRoleChosen);
  row->addWidget(role_box_);
  // The cast holds because the constructor gives the host a QVBoxLayout before calling this.
  static_cast<QVBoxLayout*>(host->layout())->addWidget(bar);
}

QWidget* MainWindow::BuildLeftColumn() {
  left_column_ = new QWidget(this);
  auto* col = new QVBoxLayout(left_column_);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(2);
  col->addWidget(HeaderLabel(Q(views::kTreeHeader), left_column_));
  tree_ = new QTreeView(left_column_);
  tree_->setObjectName(QStringLiteral("structureTree"));
  tree_model_ = new NodeTreeModel(tree_);
  tree_->setModel(tree_model_);
  tree_->setHeaderHidden(true);
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tree_, &QTreeView::clicked, this, [this](const QModelIndex& index) {
    // A click on a new node has moved the current item already (and posted it); a click on the
    // current one shows its page again.
    if (tree_model_->EntryOf(index) != awaited_entry_) OnNodeClicked(index);
  });
  // The arrow keys walk the tree: the page follows the current item.
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& now) {
            // syncing_tree_ is set while SyncTree moves the current item, so changes made from a
            // frame do not post a click back to the engine.
            if (syncing_tree_ || !now.isValid()) return;
            OnNodeClicked(now);
          });
  col->addWidget(tree_, 1);
  auto* stop = new QPushButton(Q(views::kEmergencyStopButton), left_column_);
  stop->setObjectName(QStringLiteral("emergencyStop"));
  stop->setMinimumHeight(36);
  stop->setStyleSheet(
      QStringLiteral("QPushButton { background: #c62828; color: white; font-weight: bold; }"));
  connect(stop, &QPushButton::clicked, this, &MainWindow::OnEmergencyStop);
  col->addWidget(stop);
  return left_column_;
}

QWidget* MainWindow::BuildRightColumn() {
  auto* right = new QWidget(this);
  auto* col = new QVBoxLayout(right);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(2);
  auto* header = new QWidget(right);
  header->setStyleSheet(QStringLiteral("background: #3b5b7a;"));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 2, 0);
  pages_header_ = HeaderLabel(Q(views::kPagesHeader), header);
  row->addWidget(pages_header_, 1);
  tree_toggle_ = new QToolButton(header);
  tree_toggle_->setIcon(ArrowIcon(Qt::LeftArrow, Qt::white));
  tree_toggle_->setAutoRaise(true);
  tree_toggle_->setToolTip(QStringLiteral("Скрыть или показать структуру"));
  // The toggle reads the column's actual visibility, so each click flips it whatever set it last.
  connect(tree_toggle_, &QToolButton::clicked, this, [this] { SetTreeOpen(!left_column_->isVisible()); });
  row->addWidget(tree_toggle_);
  col->addWidget(header);
  stack_ = new QStackedWidget(right);
  stack_->setObjectName(QStringLiteral("pages"));
  for (views::Page p : kAllPages) {
    auto* page = new SnapshotPage(p, stack_);
    connect(page, &SnapshotPage::rowDoubleClicked, this, &MainWindow::OnRowDoubleClicked);
    stack_->addWidget(page);
    pages_[p] = page;
    edits_->AddPage(*page);
  }
  // These set up widgets on pages taken from pages_, so they must follow the loop.
  SetUpElementPages();
  SetUpModelPages();
  col->addWidget(stack_, 1);
  return right;
}

void MainWindow::SetUpElementPages() {
  diagnostics_chart_ = SetUpProcessorPage(*pages_[views::Page::ProcRT]);
  trends_ = new TrendTab(*pages_[views::Page::ProcRT], *stack_, state_, this);

  SnapshotPage* sets = pages_[views::Page::VarSetRT];
  group_box_ = SetUpVarSetPage(*sets);
  group_box_->setObjectName(QStringLiteral("paramGroup"));
  // The drop-down shows the group of the tab in front and sets it.
  connect(sets, &SnapshotPage::currentTabChanged, this, [this](int tab) {
    // Only tabs 0 and 1 have a group, one per slot of paramGroup, and before the first frame there
    // is nothing to show; the blocker keeps the programmatic change from emitting the box's
    // signals.
    if (!state_.frame || tab < 0 || tab > 1) return;
    const QSignalBlocker block(group_box_);
    group_box_->setCurrentIndex(state_.frame->view.paramGroup[static_cast<std::size_t>(tab)]);
  });
  connect(group_box_, &QComboBox::activated, this, [this, sets](int group) {
    // The tab in front when the pick is made decides which slot of paramGroup gets the group.
    const int tab = sets->tabs()->currentIndex();
    if (tab < 0 || tab > 1) return;
    Post([tab, group](Station&, views::ConsoleView& v) {
      v.paramGroup[static_cast<std::size_t>(tab)] = group;
    });
  });

  // The lab controls need the economic-function page, so they are created after the pages.
  lab_ = new LabControls(*pages_[views::Page::EstSheet], state_, this);
}

QWidget* MainWindow::BuildMessageStrip() {
  message_strip_ = new MessageStripWidget(this);
  return message_strip_;
}

void MainWindow::SetUpParts() {
  // The menus are built on the tree and the OPC page, so the columns must exist already.
  menus_ = new WindowMenus(*this, *tree_, *pages_[views::Page::OPCview], state_);
  connect(menus_->action(MenuAction::LoadApplication), &QAction::triggered, this,
          &MainWindow::OnLoadApplication);
  connect(menus_->action(MenuAction::SaveApplication), &QAction::triggered, this,
          [this] { OnSaveApplication(false); });
  connect(menus_->action(MenuAction::SaveApplicationAs), &QAction::triggered, this,
          [this] { OnSaveApplication(true); });
  connect(menus_->action(MenuAction::CloseApplication), &QAction::triggered, this,
          &MainWindow::OnCloseApplication);
  connect(menus_->action(MenuAction::ViewLinks), &QAction::triggered, this,
          [this] { Post([](Station& st, views::ConsoleView& v) { views::ShowOPCView(v, st.ctx); }); });
  connect(menus_->action(MenuAction::RefreshOpc), &QAction::triggered, this, &MainWindow::OnRefreshOpc);
  archive_ = new ArchiveCommands(*this, *menus_, state_);
  import_ = new TableImportCommand(*this, *pages_[views::Page::ProcRT], *menus_, state_);
  // The control-mode box is placed beside the import button, so the import command must be created
  // first.
  edits_->AddControlModeBox(import_->button());
  // Permissions are applied for the starting role, and the menus follow once before any frame
  // arrives.
  menus_->ApplyPermissions();
  menus_->Follow();
}

QAction* MainWindow::menuAction(MenuAction id) const { return menus_->action(id); }

void MainWindow::OpenTableImport(int app, int proc, std::function<void(TableImportWindow*)> ready) {
  import_->Open(app, proc, std::move(ready));
}

void MainWindow::SetStripOpen(bool open) { message_strip_->SetOpen(open); }

void MainWindow::SetTreeOpen(bool open) {
  left_column_->setVisible(open);
  tree_toggle_->setIcon(ArrowIcon(open ? Qt::LeftArrow : Qt::RightArrow, Qt::white));
}

void MainWindow::ShowFrame(views::FrameSnapshotPtr frame) {
  if (!frame) return;
  // The frame is stored first because the tree, edits, lab controls and trends read it through
  // state_.
  state_.frame = std::move(frame);
  const views::FrameSnapshot& f = *state_.frame;

  // The tree is synced before the pages so the current item matches the frame being drawn.
  SyncTree(f);

  countdown_->setVisible(f.countdownVisible);
  if (f.countdownVisible) countdown_->setText(Q(f.countdownText));
  pages_header_->setText(Q(f.view.pagesHeader));
  // The check box is only set when it differs, and the blocker stops toggled from posting the
  // value that just arrived.
  if (colour_mode_->isChecked() != f.view.colourMode) {
    const QSignalBlocker block(colour_mode_);
    colour_mode_->setChecked(f.view.colourMode);
  }

  // Only the front page gets the frame's page snapshot, the others keep what they showed last; a
  // front page not in pages_ leaves the stack as it is.
  if (auto it = pages_.find(f.view.front); it != pages_.end()) {
    SnapshotPage* page = it->second;
    page->Apply(f.page);
    // The chart, matrix, optimiser log, move plan and control mode belong to the processor page
    // and are drawn only while it is in front.
    if (f.view.front == views::Page::ProcRT) {
      diagnostics_chart_->Apply(f.page.chart);
      matrix_view_->ShowMatrix(f.matrix);
      ShowOptimiserLog(*page, f.optLog);
      ShowMovePlan(*page, f.plan);
      edits_->ShowControlMode(f.plan);
    }
    if (f.view.front == views::Page::PVPropRT) property_page_->Follow(f.property);
    if (f.view.front == views::Page::VarSetRT) {
      const int tab = page->tabs()->currentIndex();
      const QSignalBlocker block(group_box_);
      // The same guard as for a tab change: only tabs 0 and 1 have a group slot.
      if (tab >= 0 && tab <= 1) group_box_->setCurrentIndex(f.view.paramGroup[static_cast<std::size_t>(tab)]);
    }
    // The stack is switched only when another page is in front.
    if (stack_->currentWidget() != page) stack_->setCurrentWidget(page);
  }
  // These follow every frame, whichever page is in front.
  lab_->Follow(f);
  message_strip_->Apply(f);
  menus_->Follow();
  trends_->Follow();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // A double-click on the status label or bar is consumed after posting the start page; every
  // other event goes to the base class.
  if ((watched == status_text_ || watched == statusBar()) && event->type() == QEvent::MouseButtonDblClick) {
    Post([](Station&, views::ConsoleView& v) { views::ShowStartPage(v); });
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The question is asked only when the last frame reports an active application and
  // close_approved_ is not set; otherwise the window closes at once.
  if (!close_approved_ && state_.frame && state_.frame->anyApplicationActive) {
    const auto answer = QMessageBox::question(
        this, Q(views::kWindowCaption),
        QStringLiteral("Есть приложения в режиме Active. Остановить станцию и закрыть программу?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // No, the default, or closing the box keeps the window open.
    if (answer != QMessageBox::Yes) {
      event->ignore();
      return;
    }
  }
  event->accept();
}

void MainWindow::SyncTree(const views::FrameSnapshot& f) {
  syncing_tree_ = true;
  // When SetNodes returns true the whole tree is expanded again.
  if (tree_model_->SetNodes(f.nodes)) tree_->expandAll();
  // Frames drawn before the operator's last move still show the node before it: they do not pull the
  // current item back (a few at most, in case the node went away meanwhile).
  if (awaited_entry_ >= 0 && f.selectedNode != awaited_entry_ && ++stale_frames_ <= kStaleFramesAtMost) {
    // syncing_tree_ is cleared on this early return too, or later operator moves would stop
    // posting.
    syncing_tree_ = false;
    return;
  }
  // E.g. the operator moves to entry 7 while frames still show 3: those frames are skipped and
  // counted until one shows 7 or the count passes kStaleFramesAtMost; then the wait ends and the
  // tree follows the frame again.
  awaited_entry_ = -1;
  const QModelIndex selected = tree_model_->IndexOfEntry(f.selectedNode);
  // An invalid index, for a node the model does not have, clears the selection instead.
  if (selected != tree_->currentIndex()) {
    if (selected.isValid())
      tree_->setCurrentIndex(selected);
    else
      tree_->clearSelection();
  }
  syncing_tree_ = false;
}

void MainWindow::OnNodeClicked(const QModelIndex& index) {
  const int entry = tree_model_->EntryOf(index);
  // A negative entry means the index maps to no node, so nothing is posted.
  if (entry < 0) return;
  // The expected node is recorded and the stale count restarts, so SyncTree holds the current item
  // until a frame shows it.
  awaited_entry_ = entry;
  stale_frames_ = 0;
  // The node is copied by value, since the model can be replaced before the post runs.
  const views::NodeEntry node = tree_model_->nodes()[static_cast<std::size_t>(entry)];
  Post([node](Station& st, views::ConsoleView& v) {
    // The tree may have changed since it was drawn: the node is found again by its numbers.
    const views::NodeTable table = views::BuildNodeTable(st.ctx);
    const int i = views::FindNode(table, node.kind, node.app, node.proc, node.element);
    if (i < 0) return;
    views::ClickNode(st.ctx, table, i);
    views::ShowSelection(v, st.ctx);
  });
}

void MainWindow::OnRoleChosen(int item) {
  // The same positions as set in BuildTopBar: 0 Administrator, any other Operator.
  const views::Role chosen = item == 0 ? views::Role::Administrator : views::Role::Operator;
  // Picking the role already held does nothing.
  if (chosen == state_.role) return;
  const views::Role before = state_.role;
  // The local role changes first, so the edit gates and menus answer for it at once, and editors
  // opened under the old role are closed; the engine's role follows through the post, which also
  // logs the switch with both roles.
  state_.role = chosen;
  edits_->CloseEditors();
  role_box_->setEnabled(selectable_);
  menus_->ApplyPermissions();
  Post([before, chosen](Station& st, views::ConsoleView& v) {
    v.role = chosen;
    views::SwitchRole(st.log, before, chosen);
  });
}

void MainWindow::OnEmergencyStop() {
  // With no frame or no applications nothing is asked.
  if (!frame_ || frame_->applicationCount == 0) return;
  const auto answer = QMessageBox::warning(this, Q(views::kEmergencyStopButton), Q(kEmergencyStopQuestion),
                                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  // Both answers post: Yes stops the station, any other answer is only logged.
  const bool stop = answer == QMessageBox::Yes;
  Post([stop](Station& st, views::ConsoleView&) {
    if (stop)
      st.EmergencyStop();
    else
      LogEmergencyStop(st);
  });
}

void MainWindow::OnLoadApplication() {
  // Loading is refused once the count reaches kMaxApplications; a cancelled file dialog gives an
  // empty name and posts nothing.
  if (frame_ && frame_->applicationCount >= kMaxApplications) return;
  const QString file = QFileDialog::getOpenFileName(
      this, QString(), QString(),
      QStringLiteral("Файлы приложений (*.flt);;Файды APL (*.apl);;Все файлы (*)"));
  if (file.isEmpty()) return;
  const std::filesystem::path path(file.toStdString());
  // The load runs on the engine thread with the role held there.
  Post([path](Station& st, views::ConsoleView& v) { views::LoadProjectOn(st, path, v.role); });
}

void MainWindow::OnSaveApplication(bool as) {
  if (!frame_ || frame_->applicationCount == 0) return;
  // A plain save needs no file name and goes straight to the engine; Save As asks for one first.
  if (!as) {
    Post([](Station& st, views::ConsoleView& v) { views::SaveProjectOn(st, v.role); });
    return;
  }
  const QString file = QFileDialog::getSaveFileName(
      this, QString(), QString(),
      QStringLiteral("Файлы приложений (*.flt);;Файлы APL (*.apl);;Все файлы (*)"));
  if (file.isEmpty()) return;
  const std::filesystem::path path(file.toStdString());
  Post([path](Station& st, views::ConsoleView& v) { views::SaveProjectAsOn(st, path, v.role); });
}

void MainWindow::OnCloseApplication() {
  if (!frame_ || frame_->applicationCount == 0) return;
  // The selected application, or the last one when none is selected.
  int app = frame_->applicationCount;
  // The selected node's application number replaces the default.
  if (frame_->selectedNode >= 0) app = frame_->nodes[static_cast<std::size_t>(frame_->selectedNode)].app;
  // The application's own node is found by kind and application number, with processor and element
  // 0.
  const int entry = views::FindNode(frame_->nodes, kSelApplication, app, 0, 0);
  if (entry < 0) return;
  const views::NodeEntry& node = frame_->nodes[static_cast<std::size_t>(entry)];
  // An active application is refused with a message before any question is asked.
  if (node.mode == kModeActive) {
    prompts_->ShowMessage(Q(kCloseActiveRefused));
    return;
  }
  const auto answer = QMessageBox::warning(this, Q(views::kWindowCaption),
                                           QStringLiteral("Закрыть приложение ") + Q(node.text) + "?",
                                           QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
  if (answer != QMessageBox::Ok) return;
  Post([app](Station& st, views::ConsoleView& v) {
    // The permission is checked again on the engine thread with the role held there.
    if (!views::PermissionsOf(v.role).closeApplication) return;
    try {
      st.Close(app);
      // After a close the start page comes to the front; a failure is reported and leaves the
      // front page as it was.
      v.front = views::Page::FirstSheet;
    } catch (const std::exception& e) {
      TellFailure(st, e);
    }
  });
}

}  // namespace velmora::console
