// The economic-function page's laboratory controls: the history period with "Показать", and the entry
// of a new laboratory value under the "Лабораторный анализ" grid, preset each time it shows. What
// they ask is posted to the function on the engine thread.
#pragma once

#include <QObject>
#include <cstdint>

#include "console/element_pages.h"
#include "views/frame_snapshot.h"

namespace velmora::console {

struct WindowState;
class SnapshotPage;

class LabControls : public QObject {
  Q_OBJECT
 public:
  LabControls(SnapshotPage& ef_page, const WindowState& state, QObject* parent);

  // Places and presets the entry for the frame drawn.
  void Follow(const views::FrameSnapshot& f);

 public Q_SLOTS:
  void ShowHistory();
  void PassValue();

 private:
  SnapshotPage& page_;
  const WindowState& state_;
  LabHistoryControls history_;
  LabEntryControls entry_;
  std::uint64_t entry_for_ = 0;  // the function the entry was preset for; 0 while hidden
};

}  // namespace velmora::console
