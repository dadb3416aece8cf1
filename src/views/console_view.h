// What the console shows besides the records: the page in front, colour mode, role, header text;
// the navigation that changes it; and the snapshot of the page in front.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "model/application_record.h"
#include "model/ports.h"
#include "views/diagnostics_chart.h"
#include "views/lab_history.h"
#include "views/node_table.h"
#include "views/roles.h"
#include "views/snapshot.h"

namespace velmora::views {

inline constexpr std::string_view kGroupControl = "Управление";
inline constexpr std::string_view kGroupTuning = "Тюнинг";

// The variable whose property page is open: its processor's and its own identity, and its name when
// the page opened (the page still names it once the variable is gone).
struct PropertyTarget {
  std::uint64_t processor = 0;
  std::uint64_t variable = 0;
  std::string name;
};

struct ConsoleView {
  Page front = Page::FirstSheet;
  bool colourMode = false;
  Role role = Role::Operator;
  // The text of the "Параметры" header; the status bar double click clears it.
  std::string pagesHeader = "Параметры";
  // Parameter group of the two tabs of the variable-set page: 0 "Управление", 1 "Тюнинг".
  std::array<int, 2> paramGroup{0, 0};
  // The laboratory history last read for the "Обзор" tab of an economic function.
  LabHistoryState labHistory;
  // The model the processor page's "Матрица управлений" tab shows (1-based; 0 for the first).
  int matrixModel = 0;
  // The variable of the property page; the page is built again for every frame while in front.
  PropertyTarget property;
};

// Brings the page of the selected node to the front (the start page when nothing is selected) and
// restores the "Параметры" header text.
void ShowSelection(ConsoleView& view, const TContext& ctx);
// The status bar double click: the header text cleared, the start page in front.
void ShowStartPage(ConsoleView& view);
// "Менеджер приложений".
void ShowAppOverview(ConsoleView& view);

// "Просмотреть связи": the OPC view of the selected processor. Nothing when no processor node is
// selected.
void ShowOPCView(ConsoleView& view, const TContext& ctx);

// "Показать" on the "Обзор" tab: reads the laboratory history of the selected economic function for
// `period` (an index into kLabPeriods) ending at `now` from its processor's archive. Nothing when no
// economic function is selected. Throws ArchiveError when the archive cannot be read; the rows shown
// before stay.
void ShowLabHistory(ConsoleView& view, const TContext& ctx, TimePoint now, int period);

// A double click on data row `row` (0-based) of the page in front: on the applications overview it
// selects that application, on the application page that processor, on the processor page's set
// grid that set; the node is looked up in the table, selected and its page brought to the front.
// Returns false (nothing changes) for a row or page that selects nothing.
bool DoubleClickRow(ConsoleView& view, TContext& ctx, const NodeTable& table, int row);

// The snapshot of the page in front, built from the records: the start text on the start page
// whatever is selected; the overview; the selected application's, processor's, variable set's or
// economic function's page, or the selected processor's OPC view (a snapshot holding only `page` when
// the selection names none); for the pages not built here, `page` and the selected element's name as
// `title`. The processor page's chart takes the points the cursor has not seen (all without one).
PageSnapshot BuildFrontPage(const TContext& ctx, const ConsoleView& view, DiagCursor* diag = nullptr);

}  // namespace velmora::views
