// Navigation between the pages and the snapshot of the page in front.
#include "views/console_view.h"

#include "views/application_page.h"
#include "views/ef_page.h"
#include "views/frame_texts.h"
#include "views/opc_view_page.h"
#include "views/operator_edits.h"
#include "views/overview_page.h"
#include "views/processor_page.h"
#include "views/varset_page.h"

namespace velmora::views {
namespace {

// The name of the selected element for a page not built here yet.
std::string SelectedName(const TContext& ctx, Page page) {
  // Gives an empty name when no processor is selected. On the set and estimation pages it gives
  // the name of the element numbered SelNumber, or empty when there is none; any other page gets
  // the processor's name.
  const TProcessor* proc = SelectedProcessor(ctx);
  if (!proc) return {};
  if (page == Page::VarSetRT) {
    const TVarSet* set = proc->varsets.find(ctx.SelNumber);
    return set ? set->name : std::string();
  }
  if (page == Page::EstSheet) {
    const TEF* ef = proc->efs.find(ctx.SelNumber);
    return ef ? ef->name : std::string();
  }
  return proc->name;
}

}  // namespace

void ShowSelection(ConsoleView& view, const TContext& ctx) {
  // The front page follows the kind of selection only while CurApp is a valid application;
  // otherwise the start page shows.
  view.front = ctx.apps.valid(ctx.CurApp) ? PageOfKind(ctx.SelKind) : Page::FirstSheet;
  view.pagesHeader = std::string(kPagesHeader);
}

void ShowStartPage(ConsoleView& view) {
  view.pagesHeader.clear();
  view.front = Page::FirstSheet;
}

void ShowAppOverview(ConsoleView& view) { view.front = Page::AppOverview; }

void ShowOPCView(ConsoleView& view, const TContext& ctx) {
  // Acts only when the selection is a processor that exists; otherwise the view is left unchanged.
  if (ctx.SelKind != kSelProcessor || !SelectedProcessor(ctx)) return;
  view.front = Page::OPCview;
  view.pagesHeader = std::string(kPagesHeader);
}

void ShowLabHistory(ConsoleView& view, const TContext& ctx, TimePoint now, int period) {
  if (ctx.SelKind != kSelEF) return;
  const TProcessor* proc = SelectedProcessor(ctx);
  const TEF* ef = proc ? proc->efs.find(ctx.SelNumber) : nullptr;
  if (!ef) return;
  // An out-of-range period falls back to kDefaultLabPeriod. The rows are loaded from the archive
  // starting at the period's start, counted back from local now. They are held through a shared
  // pointer to const, so copies of labHistory share one row vector.
  if (period < 0 || period >= static_cast<int>(kLabPeriods.size())) period = kDefaultLabPeriod;
  auto rows = std::make_shared<const std::vector<LabHistoryRow>>(
      loadLabDataToGrid(proc->archive, *ef, LabPeriodStart(LocalCivilSeconds(now), period)));
  view.labHistory = {ef->id.value(), period, std::move(rows)};
}

// row is the zero-based grid row, and n = row + 1 is the element number under the current
// selection. For example, row 2 on the application page finds processor 3 of CurApp. Pages other
// than the three listed ignore double-clicks. A found node is clicked, and the front page then
// follows the new selection.
bool DoubleClickRow(ConsoleView& view, TContext& ctx, const NodeTable& table, int row) {
  if (row < 0) return false;
  const int n = row + 1;
  int index = -1;
  switch (view.front) {
    case Page::AppOverview:
      index = FindNode(table, kSelApplication, n, 0, 0);
      break;
    case Page::ApplicationRT:
      index = FindNode(table, kSelProcessor, ctx.CurApp, n, 0);
      break;
    case Page::ProcRT:
      index = FindNode(table, kSelVarSet, ctx.CurApp, ctx.CurProc, n);
      break;
    default:
      return false;
  }
  if (index < 0) return false;
  ClickNode(ctx, table, index);
  ShowSelection(view, ctx);
  return true;
}

// Each page is built from the context as it is now. When the selected element is missing, an empty
// snapshot carrying only the page kind is returned.
PageSnapshot BuildFrontPage(const TContext& ctx, const ConsoleView& view, DiagCursor* diag) {
  PageSnapshot page;
  page.page = view.front;
  switch (view.front) {
    case Page::FirstSheet:
      page.text = StartPageText();
      return page;
    case Page::AppOverview:
      return BuildAppOverview(ctx, view.colourMode);
    case Page::ApplicationRT:
      if (const TApp* app = ctx.apps.find(ctx.CurApp)) return BuildApplicationPage(*app, view.colourMode);
      return page;
    case Page::ProcRT:
      if (const TProcessor* proc = SelectedProcessor(ctx)) {
        // Each drop-down of the header gets its items from ProcessorModeItems, which also takes
        // the application into account.
        PageSnapshot built = BuildProcessorPage(*proc, view.colourMode, diag);
        // The requested-mode list of a processor follows its application's mode too.
        if (const TApp* app = ctx.apps.find(ctx.CurApp))
          for (HeaderField& f : built.header)
            if (f.kind == HeaderKind::DropDown) f.items = ProcessorModeItems(*app, *proc);
        return built;
      }
      return page;
    case Page::VarSetRT:
      if (const TProcessor* proc = SelectedProcessor(ctx))
        if (const TVarSet* set = proc->varsets.find(ctx.SelNumber))
          return BuildVarSetPage(*proc, *set, view.colourMode, view.paramGroup);
      return page;
    case Page::EstSheet:
      if (const TProcessor* proc = SelectedProcessor(ctx))
        if (const TEF* ef = proc->efs.find(ctx.SelNumber)) return BuildEFPage(*proc, *ef, view.labHistory);
      return page;
    case Page::OPCview:
      if (const TApp* app = ctx.apps.find(ctx.CurApp))
        if (const TProcessor* proc = SelectedProcessor(ctx)) return BuildOPCViewPage(*app, *proc);
      return page;
    default:
      // Pages without their own builder get only a title: the selected element's name.
      page.title = SelectedName(ctx, view.front);
      return page;
  }
}

}  // namespace velmora::views
