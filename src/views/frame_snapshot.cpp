// Builds the main window's frame snapshot from the station's records.
#include "views/frame_snapshot.h"

#include <algorithm>

#include "engine/live_cycle_steps.h"
#include "model/coded_values.h"
#include "views/frame_texts.h"
#include "views/property_page_live.h"

namespace velmora::views {

void WatchFrontOptLog(Station& st, const ConsoleView& view) {
  LiveCycleSteps* plant = st.Plant();
  if (!plant) return;
  const TProcessor* proc = view.front == Page::ProcRT ? SelectedProcessor(st.ctx) : nullptr;
  plant->WatchOptLog(proc ? proc->id.value() : 0);
}

FrameSnapshot BuildFrame(const Station& st, const ConsoleView& view, FrameCursors& cursors) {
  FrameSnapshot f;
  f.view = view;
  f.nodes = BuildNodeTable(st.ctx);
  f.selectedNode = SelectedNode(st.ctx, f.nodes);
  f.countdownVisible = st.countdownVisible;
  f.countdownText = st.countdownText;
  // Advanced only once the frame is whole: a frame that fails hands nothing over.
  FrameCursors next = cursors;
  // The chart starts again whenever the processor page comes to the front.
  if (view.front != Page::ProcRT) next.diag = {};
  f.page = BuildFrontPage(st.ctx, view, &next.diag);
  if (view.front == Page::FirstSheet) f.page.text = StartPageText(st.messages.Lines().size());
  if (view.front == Page::ProcRT) {
    if (const TProcessor* proc = SelectedProcessor(st.ctx)) {
      f.matrix = BuildModelMatrix(*proc, view.matrixModel);
      f.plan = BuildPlanView(*proc);
    }
    if (const LiveCycleSteps* plant = st.Plant()) f.optLog = plant->WatchedOptLog();
  }
  if (view.front == Page::PVPropRT) f.property = BuildOpenPropertyPage(st.ctx, view);
  std::size_t& events_seen = next.eventsSeen;

  const auto& rows = st.log.Rows();
  f.eventCount = rows.size();
  // Events logged since the last frame sit at the list's top (as many as it still holds).
  const std::uint64_t logged = st.log.EventsLogged();
  const std::size_t fresh = static_cast<std::size_t>(
      std::min<std::uint64_t>(logged > events_seen ? logged - events_seen : 0, rows.size()));
  f.newEvents.assign(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(fresh));
  events_seen = static_cast<std::size_t>(logged);

  // Lines added since the last frame sit at the list's end (as many as it still holds).
  const auto& lines = st.messages.Lines();
  f.messageCount = lines.size();
  const std::uint64_t added = st.messages.LinesAdded();
  const std::size_t unsent = static_cast<std::size_t>(
      std::min<std::uint64_t>(added > next.messagesSeen ? added - next.messagesSeen : 0, lines.size()));
  f.newMessages.assign(lines.end() - static_cast<std::ptrdiff_t>(unsent), lines.end());
  next.messagesSeen = added;

  f.applicationCount = st.ctx.AppN();
  for (const TApp& a : st.ctx.apps)
    if (a.ActMode == kModeActive) f.anyApplicationActive = true;
  cursors = next;
  return f;
}

}  // namespace velmora::views
