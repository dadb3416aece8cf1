// The main window: top bar, structure tree, pages, message strip, status bar and menu. It draws the
// frames the engine thread posts and turns the operator's input into commands for that thread.
#pragma once

#include <QMainWindow>
#include <functional>
#include <map>

#include "console/element_pages.h"
#include "console/engine_worker.h"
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

class DiagnosticsChartWidget;
class MessageStripWidget;
class ModelMatrixView;
class PropertyPageWidget;
class ModelCellEditorWidget;
class NodeTreeModel;
class PromptHost;
class SnapshotPage;
class TableImportWindow;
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
  const views::FrameSnapshotPtr& frame() const { return frame_; }

  // Widgets the tests and the screens run reach.
  QTreeView* tree() const { return tree_; }
  QComboBox* roleSelector() const { return role_box_; }
  // The strip's audit events table, its fold arrow, and the strip with its message list.
  QTableView* messageStrip() const;
  QToolButton* stripToggle() const;
  MessageStripWidget* messageTabs() const { return message_strip_; }
  QLabel* statusText() const { return status_text_; }
  QLabel* countdown() const { return countdown_; }
  SnapshotPage* pageWidget(views::Page page) const;
  DiagnosticsChartWidget* diagnosticsChart() const { return diagnostics_chart_; }
  TrendView* trendView() const { return trends_; }
  QComboBox* paramGroupBox() const { return group_box_; }
  QComboBox* labPeriodBox() const { return lab_period_; }
  QPushButton* labShowButton() const { return lab_show_; }
  const LabEntryControls& labEntry() const { return lab_entry_; }
  QPushButton* tableImportButton() const { return table_import_; }
  SnapshotPage* frontPage() const;
  ModelMatrixView* matrixView() const { return matrix_view_; }
  PropertyPageWidget* propertyPage() const { return property_page_; }
  ModelCellEditorWidget* cellEditor() const { return cell_editor_; }
  QPushButton* opcTestButton() const { return opc_test_button_; }
  QAction* menuAction(const QString& text) const;
  QMenu* treeMenu() const { return tree_menu_; }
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
  // The trend view in the processor page's "Тренды" tab, holding a page only while in front
  // (main_window_trends.cpp).
  void SetUpTrends();
  void FollowTrends();
  void BuildMenus();
  void ApplyPermissions();
  void UpdateTreeMenu();

  // Runs the command on the engine thread; nothing once detached.
  void Post(EngineWorker::Command command);

  // Puts the frame's nodes and selected node into the tree.
  void SyncTree(const views::FrameSnapshot& f);

  // Operator actions.
  void OnNodeClicked(const QModelIndex& index);
  void OnRoleChosen(int item);
  void OnEmergencyStop();
  void OnLoadApplication();
  void OnSaveApplication(bool as);
  void OnCloseApplication();
  // The operator's edits in a page's grids and header drop-downs (main_window_edits.cpp).
  void SetUpEdits(SnapshotPage& page);
  void OnGridEdit(views::Page page, int grid, int row, const QString& column, const QString& text, int entry);
  void OnHeaderEdit(views::Page page, const QString& caption, const QString& text, int entry);
  // The identity of the element whose page is in front (the selected node's); 0 for none.
  std::uint64_t SelectedElementId() const;
  void CloseEditors();
  // Double clicks and what they open (main_window_dialogs.cpp).
  void SetUpModelPages();
  void ShowRowTarget(const views::RowClick& click);
  void OpenLinkDialog(const views::LinkDialogOpen& open);
  void OnPropertySave();
  void OnOpcTest();
  // The archive commands of the selected processor (main_window_archive.cpp).
  void OnLoadArchiveFile();
  void OnClearArchive();
  void OnExportArchive();
  // The identity of the selected processor node; 0 when the selection is not a processor.
  std::uint64_t SelectedProcessorId() const;
  // The processor page's button for the table import window (main_window_import.cpp).
  void SetUpImportButton();
  // "Режим управления" beside the import button: an opened list's pick goes as a header edit.
  void SetUpControlModeBox();
  // The laboratory value entry of the economic-function page (main_window_lab.cpp): placed and preset
  // with each frame, its texts posted to the function on the engine thread.
  void SetUpLabEntry(SnapshotPage& page);
  void ShowLabEntry(const views::FrameSnapshot& f);
  void OnPassLabValue();

  EngineWorker* worker_;
  PromptHost* prompts_;
  views::Role role_;
  bool selectable_;
  bool close_approved_ = false;
  views::FrameSnapshotPtr frame_;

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
  QMenu* tree_menu_ = nullptr;
  std::map<QString, QAction*> actions_;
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
  TrendView* trends_ = nullptr;
  QComboBox* group_box_ = nullptr;
  QComboBox* control_mode_ = nullptr;
  QComboBox* lab_period_ = nullptr;
  QPushButton* lab_show_ = nullptr;
  LabEntryControls lab_entry_;
  std::uint64_t lab_entry_for_ = 0;  // the function the entry was preset for; 0 while hidden
  QPushButton* table_import_ = nullptr;
  MessageStripWidget* message_strip_ = nullptr;
  QLabel* status_text_ = nullptr;
};

}  // namespace velmora::console
