// The main window: top bar, structure tree, pages, message strip, status bar and menu. It draws the
// frames the engine thread posts and turns the operator's input into commands for that thread; the
// menus, archive commands, table import, lab controls, trend tab and grid edits are parts it holds.
#pragma once

#include <QMainWindow>
#include <functional>
#include <map>

#include "console/element_pages.h"
#include "console/engine_worker.h"
#include "console/window_menus.h"
#include "console/window_state.h"
#include "views/frame_snapshot.h"
#include "views/page_double_click.h"
#include "views/roles.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QAction;
class QPushButton;
class QStackedWidget;
class QTableView;
class QToolButton;
class QTreeView;

namespace velmora::console {

class ArchiveCommands;
class DiagnosticsChartWidget;
class GridEdits;
class LabControls;
class MessageStripWidget;
class ModelMatrixView;
class PropertyPageWidget;
class ModelCellEditorWidget;
class NodeTreeModel;
class PromptHost;
class SnapshotPage;
class TableImportCommand;
class TableImportWindow;
class TrendTab;
class TrendView;

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  // `selectable`: the account may choose its role (an Administrator); otherwise the selector is
  // disabled on "Operator".
  MainWindow(EngineWorker* worker, PromptHost* prompts, views::Role role, bool selectable,
             QWidget* parent = nullptr);
  ~MainWindow() override;

  // The last frame drawn (null before the first).
  const views::FrameSnapshotPtr& frame() const { return state_.frame; }

  // The menus' entry `id`.
  QAction* menuAction(MenuAction id) const;
  // Shows or hides the message strip; folds or unfolds the left column.
  void SetStripOpen(bool open);
  void SetTreeOpen(bool open);

  // Opens the table import window of processor `proc` of application `app` (the processor's menu
  // entry and its page); `ready` gets the window once it shows.
  void OpenTableImport(int app, int proc, std::function<void(TableImportWindow*)> ready = {});

  // A double click on data row `row` of grid `grid` of the page in front, and on cell (r, c) of the
  // model matrix: what they open comes up once the engine has looked it up.
  void OnRowDoubleClicked(int grid, int row);
  void OnMatrixDoubleClicked(int r, int c);

  // Stops posting to the engine (it is going down).
  void Detach();

  // Closing asks first while an application is Active; `closeApproved` lets a test or script skip it.
  void ApproveClose(bool approved = true) { close_approved_ = approved; }

 public Q_SLOTS:
  void ShowFrame(velmora::views::FrameSnapshotPtr frame);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildTopBar(QWidget* host);
  QWidget* BuildLeftColumn();
  QWidget* BuildRightColumn();
  QWidget* BuildMessageStrip();
  void SetUpElementPages();
  // The parts: menus, archive commands, table import, grid edits (after the pages are built).
  void SetUpParts();

  // Runs the command on the engine thread; nothing once detached.
  void Post(EngineWorker::Command command) { state_.Post(std::move(command)); }

  // Puts the frame's nodes and selected node into the tree.
  void SyncTree(const views::FrameSnapshot& f);

  // Operator actions.
  void OnNodeClicked(const QModelIndex& index);
  void OnRoleChosen(int item);
  void OnEmergencyStop();
  void OnLoadApplication();
  void OnSaveApplication(bool as);
  void OnCloseApplication();
  // Double clicks and what they open (main_window_dialogs.cpp).
  void SetUpModelPages();
  void ShowRowTarget(const views::RowClick& click);
  void OpenLinkDialog(const views::LinkDialogOpen& open);
  void OnPropertySave();
  void OnOpcTest();
  void OnRefreshOpc();

  WindowState state_;
  // The last frame and the prompt host, as the application commands read them.
  const views::FrameSnapshotPtr& frame_ = state_.frame;
  PromptHost* const& prompts_ = state_.prompts;
  bool selectable_;
  bool close_approved_ = false;

  QLabel* countdown_ = nullptr;
  std::vector<QLabel*> indicators_;
  QCheckBox* colour_mode_ = nullptr;
  QComboBox* role_box_ = nullptr;
  QWidget* left_column_ = nullptr;
  QTreeView* tree_ = nullptr;
  NodeTreeModel* tree_model_ = nullptr;
  bool syncing_tree_ = false;  // the frame moves the tree's current item, not the operator
  int awaited_entry_ = -1;     // the node the operator moved to, until a frame shows it selected
  int stale_frames_ = 0;
  static constexpr int kStaleFramesAtMost = 5;
  QLabel* pages_header_ = nullptr;
  QToolButton* tree_toggle_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  std::map<views::Page, SnapshotPage*> pages_;
  DiagnosticsChartWidget* diagnostics_chart_ = nullptr;
  ModelMatrixView* matrix_view_ = nullptr;
  PropertyPageWidget* property_page_ = nullptr;
  std::uint64_t property_processor_ = 0;  // the processor of the variable the property page shows
  ModelCellEditorWidget* cell_editor_ = nullptr;
  QPushButton* opc_test_button_ = nullptr;
  QComboBox* group_box_ = nullptr;
  MessageStripWidget* message_strip_ = nullptr;
  QLabel* status_text_ = nullptr;

  // The parts, children of this window.
  GridEdits* edits_ = nullptr;
  TrendTab* trends_ = nullptr;
  LabControls* lab_ = nullptr;
  WindowMenus* menus_ = nullptr;
  ArchiveCommands* archive_ = nullptr;
  TableImportCommand* import_ = nullptr;
};

}  // namespace velmora::console
