// What the main window shows at one moment, built on the engine thread after each tick and command.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/station.h"
#include "history/unitUserLog.h"
#include "views/console_view.h"
#include "views/node_table.h"
#include "views/snapshot.h"

namespace velmora::views {

struct FrameSnapshot {
  ConsoleView view;       // page in front, colour mode, role, header text
  NodeTable nodes;        // the tree
  int selectedNode = -1;  // index in `nodes`; -1 for none
  bool countdownVisible = false;
  std::string countdownText;
  PageSnapshot page;  // the page in front
  // Audit events written since the previous frame, newest first, and how many there are in all.
  std::vector<TLogRow> newEvents;
  std::size_t eventCount = 0;
  int applicationCount = 0;
  bool anyApplicationActive = false;
};

using FrameSnapshotPtr = std::shared_ptr<const FrameSnapshot>;

// What the frames so far have handed over, so that the next one carries only what is new.
struct FrameCursors {
  std::size_t eventsSeen = 0;  // audit events logged so far (the list itself is bounded)
  DiagCursor diag;             // points of the processor page's chart; cleared on another page
};

// Builds the frame and advances the cursors.
FrameSnapshot BuildFrame(const Station& st, const ConsoleView& view, FrameCursors& cursors);

}  // namespace velmora::views
