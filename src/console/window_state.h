// What the main window's parts share: the way to the engine thread, the prompt host, the role and the
// last frame drawn. The window owns it; each part reads it when the operator acts.
#pragma once

#include <cstdint>

#include "console/engine_worker.h"
#include "views/frame_snapshot.h"
#include "views/roles.h"

namespace velmora::console {

class PromptHost;

struct WindowState {
  EngineWorker* worker = nullptr;  // null once detached: nothing is posted any more
  PromptHost* prompts = nullptr;
  views::Role role = views::Role::Operator;
  views::FrameSnapshotPtr frame;  // null before the first frame

  // Runs the command on the engine thread; nothing once detached.
  void Post(EngineWorker::Command command) const;
  // The selected node of the last frame; null for none.
  const views::NodeEntry* SelectedNode() const;
  // The identity of the element whose page is in front (the selected node's); 0 for none.
  std::uint64_t SelectedElementId() const;
  // The identity of the selected processor node; 0 when the selection is not a processor.
  std::uint64_t SelectedProcessorId() const;
};

}  // namespace velmora::console
