// What the main window shows at one moment, built on the engine thread after each tick and command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/station.h"
#include "history/audit_log.h"
#include "history/message_list.h"
#include "views/console_view.h"
#include "views/model_matrix.h"
#include "views/move_plan_view.h"
#include "views/node_table.h"
#include "views/property_page.h"
#include "views/snapshot.h"

namespace velmora::views {

struct FrameSnapshot {
  ConsoleView view;       // page in front, colour mode, role, header text
  NodeTable nodes;        // the tree
  int selectedNode = -1;  // index in `nodes`; -1 for none
  bool countdownVisible = false;
  std::string countdownText;
  PageSnapshot page;  // the page in front
  ModelMatrix matrix;  // the processor page's model matrix; empty on other pages
  std::string optLog;  // the processor page's optimiser log of the last run; empty on other pages
  PlanView plan;       // the processor page's "Прогноз" tab; empty on other pages
  PropertyPage property;  // the property page while it is in front; empty on other pages
  // Audit events written since the previous frame, newest first, and how many there are in all.
  std::vector<TLogRow> newEvents;
  std::size_t eventCount = 0;
  // Message-list lines added since the previous frame, oldest first, and how many the list holds.
  std::vector<MessageLine> newMessages;
  std::size_t messageCount = 0;
  int applicationCount = 0;
  bool anyApplicationActive = false;
};

using FrameSnapshotPtr = std::shared_ptr<const FrameSnapshot>;

// What the frames so far have handed over, so that the next one carries only what is new.
struct FrameCursors {
  std::size_t eventsSeen = 0;  // audit events logged so far (the list itself is bounded)
  std::uint64_t messagesSeen = 0;  // message-list lines added so far (the list is bounded too)
  DiagCursor diag;             // points of the processor page's chart; cleared on another page
};

// Tells the plant steps which processor's optimiser log the page in front shows (the processor
// page's), so that only that one is kept from the next run on.
void WatchFrontOptLog(Station& st, const ConsoleView& view);

// Builds the frame and advances the cursors. The start page carries the message list's line count.
FrameSnapshot BuildFrame(const Station& st, const ConsoleView& view, FrameCursors& cursors);

}  // namespace velmora::views
