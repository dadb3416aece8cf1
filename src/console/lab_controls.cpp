// The laboratory controls of the economic-function page, posted to the engine thread. The entry's
// fields sit under the "Лабораторный анализ" grid and are preset each time the box shows.
#include "console/lab_controls.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

#include "console/snapshot_page.h"
#include "console/window_state.h"
#include "views/console_view.h"
#include "views/lab_entry.h"

namespace velmora::console {

LabControls::LabControls(SnapshotPage& ef_page, const WindowState& state, QObject* parent)
    : QObject(parent), page_(ef_page), state_(state) {
  history_ = SetUpEFPage(page_);
  history_.period->setObjectName(QStringLiteral("labPeriod"));
  history_.show->setObjectName(QStringLiteral("labShow"));
  entry_ = AddLabEntry(page_);
  connect(entry_.send, &QPushButton::clicked, this, &LabControls::PassValue);
  connect(history_.show, &QPushButton::clicked, this, &LabControls::ShowHistory);
}

void LabControls::ShowHistory() {
  const int period = history_.period->currentIndex();
  state_.Post([period](Station& st, views::ConsoleView& v) {
    try {
      views::ShowLabHistory(v, st.ctx, st.clock.now(), period);
    } catch (const std::exception& e) {
      st.notifier.Message(e.what());  // the rows shown before stay
    }
  });
}

void LabControls::Follow(const views::FrameSnapshot& f) {
  const bool shown = f.view.front == views::Page::EstSheet && PlaceLabEntry(page_, entry_);
  const std::uint64_t ef = shown ? state_.SelectedElementId() : 0;
  // Preset when the box shows for a function, then left to the operator while it stays in front.
  if (ef != 0 && ef != entry_for_) {
    const QDateTime now = QDateTime::currentDateTime();
    entry_.date->setDate(now.date());
    entry_.time->setTime(now.time());
    entry_.value->setText(QStringLiteral("0"));
  }
  entry_for_ = ef;
  entry_.send->setEnabled(views::PermissionsOf(state_.role).labValues);
}

void LabControls::PassValue() {
  const std::uint64_t ef = entry_for_;
  if (ef == 0 || !views::PermissionsOf(state_.role).labValues) return;
  const std::string date = LabDateText(entry_).toStdString();
  const std::string time = LabTimeText(entry_).toStdString();
  const std::string value = entry_.value->text().toStdString();
  // Refusals (limits, a moment the archive does not know, no value) reach the operator from there.
  state_.Post([ef, date, time, value](Station& st, views::ConsoleView& v) {
    views::EnterLabValue(st, ef, date, time, value, v.role);
  });
}

}  // namespace velmora::console
