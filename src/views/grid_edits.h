// An edit made in a page's grid, as the console hands it to the engine thread: which page, grid,
// row and column, what was picked or typed, and enough to find the same element again (the page's
// element by identity, the row by its name), so a tree or set changed meanwhile cannot take it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/application_record.h"
#include "views/operator_edits.h"
#include "views/snapshot.h"

namespace velmora::views {

struct GridEdit {
  Page page = Page::FirstSheet;
  int grid = 0;
  int row = 0;                    // data row, 0-based
  std::string column;             // the edited column's caption
  std::string rowName;            // the row's first cell when the editor opened
  std::uint64_t pageElement = 0;  // identity of the page's application, processor or set; 0 on the overview
  std::string text;               // the picked entry or the typed number
  int entry = -1;                 // the picked entry's position in its list
};

// A pick in a header drop-down of a page: the requested mode of the page's application, processor
// or set ("ReqMode" in the audit entry), a processor's "Режим управления", or a setting of the economic
// function ("Способ оптимизации", "Оптимизация", "Запрашиваемый режим").
struct HeaderEdit {
  Page page = Page::FirstSheet;
  std::string caption;        // the header box's caption
  std::uint64_t element = 0;  // identity of the page's element
  std::string text;           // the picked entry
  int entry = -1;             // its position
};

// Whether the role may change this header box.
bool HeaderAllowed(Page page, std::string_view caption, Role role);

Outcome ApplyHeaderEdit(TContext& ctx, const HeaderEdit& edit, Role role, TUserLog* log);

// Whether the role may open the editor of this column on this page (checked when it opens; the
// command checks again when it is applied).
bool EditorAllowed(Page page, int grid, std::string_view column, Role role);

// Applies the edit through the operator's commands: requested modes of applications (overview),
// processors (application page), sets (processor page) and variables (set grids), the essential
// flags and the number fields. An element that is gone or a row that now shows another element is
// refused with a message and changes nothing.
Outcome ApplyGridEdit(TContext& ctx, const GridEdit& edit, Role role, TUserLog* log);

}  // namespace velmora::views
