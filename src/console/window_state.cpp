// The main window's shared state: posting to the engine thread and the selection of the last frame.
#include "console/window_state.h"

#include "model/application_record.h"

namespace velmora::console {

void WindowState::Post(EngineWorker::Command command) const {
  if (worker) worker->Post(std::move(command));
}

const views::NodeEntry* WindowState::SelectedNode() const {
  if (!frame || frame->selectedNode < 0 || frame->selectedNode >= static_cast<int>(frame->nodes.size()))
    return nullptr;
  return &frame->nodes[static_cast<std::size_t>(frame->selectedNode)];
}

std::uint64_t WindowState::SelectedElementId() const {
  const views::NodeEntry* node = SelectedNode();
  return node ? node->id : 0;
}

std::uint64_t WindowState::SelectedProcessorId() const {
  const views::NodeEntry* node = SelectedNode();
  return node && node->kind == kSelProcessor ? node->id : 0;
}

}  // namespace velmora::console
