// The operator's edits in the pages' grids and header drop-downs, and the processor page's
// "Режим управления": which editors the role opens, and the edits posted to the engine thread,
// where the role is checked again and the element found by identity.
#pragma once

#include <QObject>
#include <QString>
#include <map>

#include "views/move_plan_view.h"
#include "views/snapshot.h"

class QComboBox;
class QWidget;

namespace velmora::console {

struct WindowState;
class SnapshotPage;

class GridEdits : public QObject {
  Q_OBJECT
 public:
  GridEdits(const WindowState& state, QObject* parent);

  // Opens `page`'s editors as the role allows and posts what they take.
  void AddPage(SnapshotPage& page);
  // "Режим управления" in the row of `beside`, after it: an opened list's pick goes as a header edit.
  void AddControlModeBox(QWidget* beside);
  // The processor's ControlMode in the box, enabled as the role allows.
  void ShowControlMode(const views::PlanView& plan);
  // Closes every open editor (the role changed).
  void CloseEditors();

 private:
  void OnGridEdit(views::Page page, int grid, int row, const QString& column, const QString& text, int entry);
  void OnHeaderEdit(views::Page page, const QString& caption, const QString& text, int entry);

  const WindowState& state_;
  std::map<views::Page, SnapshotPage*> pages_;
  QComboBox* control_mode_ = nullptr;
};

}  // namespace velmora::console
