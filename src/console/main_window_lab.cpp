// The main window's laboratory value entry of the economic-function page, posted to the engine thread.
// The fields sit under the "Лабораторный анализ" grid and are preset each time the box shows.
#include <QDateEdit>
#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

#include "console/main_window.h"
#include "console/snapshot_page.h"
#include "views/lab_entry.h"

namespace velmora::console {

void MainWindow::SetUpLabEntry(SnapshotPage& page) {
  lab_entry_ = AddLabEntry(page);
  connect(lab_entry_.send, &QPushButton::clicked, this, &MainWindow::OnPassLabValue);
}

void MainWindow::ShowLabEntry(const views::FrameSnapshot& f) {
  SnapshotPage* page = pageWidget(views::Page::EstSheet);
  const bool shown = f.view.front == views::Page::EstSheet && page && PlaceLabEntry(*page, lab_entry_);
  const std::uint64_t ef = shown ? SelectedElementId() : 0;
  // Preset when the box shows for a function, then left to the operator while it stays in front.
  if (ef != 0 && ef != lab_entry_for_) {
    const QDateTime now = QDateTime::currentDateTime();
    lab_entry_.date->setDate(now.date());
    lab_entry_.time->setTime(now.time());
    lab_entry_.value->setText(QStringLiteral("0"));
  }
  lab_entry_for_ = ef;
  lab_entry_.send->setEnabled(views::PermissionsOf(role_).labValues);
}

void MainWindow::OnPassLabValue() {
  const std::uint64_t ef = lab_entry_for_;
  if (ef == 0 || !views::PermissionsOf(role_).labValues) return;
  const std::string date = LabDateText(lab_entry_).toStdString();
  const std::string time = LabTimeText(lab_entry_).toStdString();
  const std::string value = lab_entry_.value->text().toStdString();
  // Refusals (limits, a moment the archive does not know, no value) reach the operator from there.
  Post([ef, date, time, value](Station& st, views::ConsoleView& v) {
    views::EnterLabValue(st, ef, date, time, value, v.role);
  });
}

}  // namespace velmora::console
