// One page of the right column: a title line, header boxes, a read-only text, the page's tabs and the
// grids of a page snapshot, each grid a table view over its own model.
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "views/snapshot.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QTabWidget;
class QTableView;
class QVBoxLayout;

namespace velmora::console {

class GridModel;

class SnapshotPage : public QWidget {
  Q_OBJECT
 public:
  // The page's tabs (views::TabsOf) are made at once, empty; the grids come with the first snapshot.
  explicit SnapshotPage(views::Page page, QWidget* parent = nullptr);

  views::Page page() const { return page_; }
  // Shows the snapshot; the widgets are kept and only their contents change.
  void Apply(const views::PageSnapshot& snapshot);
  // The table view of grid n (tests and the screens run use it); null when there is none.
  QTableView* Table(int n) const;
  GridModel* Model(int n) const;

  // The tab widget (null on a page without tabs), a tab's layout (widgets a page adds to a tab go on
  // top of its grids) and a place above the tabs for a page's own controls.
  QTabWidget* tabs() const { return tabs_; }
  QVBoxLayout* TabLayout(int tab) const;
  void AddAboveTabs(QWidget* widget);
  // Puts a page's own widget (a property page, a cell editor, a button row) under the header
  // boxes, above any grid; it takes the page's free height when `stretch` is set.
  void AddBody(QWidget* widget, bool stretch);
  // Replaces what tab `tab` shows by `content` (a chart, a trend view); the page owns it then. The
  // old content (with the tab's grids, if any) stays with the page, hidden; it is returned.
  QWidget* SetTabContent(int tab, QWidget* content);
  QWidget* TabContent(int tab) const;

  // The value widgets of header box n (whichever its kind made); null when absent.
  QLineEdit* HeaderText(int n) const;
  QComboBox* HeaderDropDown(int n) const;
  QProgressBar* HeaderGauge(int n) const;

  // Who may open which editor: the in-grid editors by grid and column caption, the header
  // drop-downs by caption. Asked when an editor opens and at each refresh of the header.
  void SetEditGates(std::function<bool(int grid, const QString& column)> grid_gate,
                    std::function<bool(const QString& caption)> header_gate);
  // The in-grid editors of grid n; null when there is none.
  class CellEditors* Editors(int n) const;

 Q_SIGNALS:
  // A double click on data row `row` (0-based) of grid `grid`.
  void rowDoubleClicked(int grid, int row);
  // An entry picked in the drop-down over a cell, or a number entered in the number editor.
  void cellListPicked(int grid, int row, const QString& column, const QString& text, int entry);
  void cellNumberEntered(int grid, int row, const QString& column, const QString& text);
  // An entry picked in a header drop-down.
  void headerPicked(const QString& caption, const QString& text, int entry);
  void currentTabChanged(int tab);

 private:
  struct HeaderBox {
    views::HeaderKind kind = views::HeaderKind::Text;
    QLabel* caption = nullptr;
    QWidget* value = nullptr;
  };
  struct GridBox {
    QLabel* caption = nullptr;
    QTableView* table = nullptr;
    GridModel* model = nullptr;
    class CellEditors* editors = nullptr;
  };

  void EnsureGrids(const views::PageSnapshot& s);
  void ApplyHeader(const std::vector<views::HeaderField>& header);
  void FitHeight(GridBox& box);

  views::Page page_;
  QVBoxLayout* layout_;
  QLabel* title_;
  QWidget* header_box_;
  QGridLayout* header_layout_;
  std::vector<HeaderBox> header_fields_;
  QPlainTextEdit* text_;
  QWidget* above_tabs_ = nullptr;
  QVBoxLayout* above_tabs_layout_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  std::vector<QWidget*> tab_pages_;
  std::vector<GridBox> grids_;
  std::function<bool(int, const QString&)> grid_gate_;
  std::function<bool(const QString&)> header_gate_;
};

// The page `page` among the children of `root` (a window); null when it has none.
SnapshotPage* FindPage(const QObject& root, views::Page page);
// The page in front of the window's page stack (named "pages"); null when it has none.
SnapshotPage* FrontPage(const QObject& root);

}  // namespace velmora::console
