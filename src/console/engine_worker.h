// The engine thread: owns the station, runs the one-second timer, the ticks and the operator
// commands one after another, and posts a frame snapshot to the UI after each of them.
#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/qt_ports.h"
#include "engine/auto_activation.h"
#include "engine/station.h"
#include "views/console_view.h"
#include "views/frame_snapshot.h"

namespace velmora::console {

struct EngineOptions {
  std::filesystem::path workDir = ".";  // holds data/ and applog.log
  std::filesystem::path project;        // opened at start; empty for none
  bool fast = false;                    // ticks back to back on a clock advancing one second each
  long long ticks = -1;                 // stop ticking after this many; -1 never
  int intervalMs = 1000;
  bool activate = false;  // bring every element into service, as velmora-tool run --activate
  views::Role role = views::Role::Operator;
  // The station's settings (station.conf and the options) and what was refused in them.
  StationSettings settings{};
  std::vector<std::string> settingsProblems{};
};

class EngineWorker : public QObject {
  Q_OBJECT
 public:
  using Command = std::function<void(Station&, views::ConsoleView&)>;

  EngineWorker(EngineOptions opts, PromptHost* host);
  ~EngineWorker() override;

  // From any thread: runs the command on the engine thread between two ticks, then publishes a
  // frame and reports `commandDone(id)`. Returns the id.
  quint64 Post(Command command);

  // Something that follows the station after every tick and every command, on the engine thread
  // (the trend view's feed of new points). It is dropped once it returns false.
  using Listener = std::function<bool(const Station&)>;
  // From any thread: adds a listener (it runs from the next tick or command on).
  void AddListener(Listener listener);

 public Q_SLOTS:
  // On the engine thread: builds the station, opens the project, starts the timer.
  void Start();
  // On the engine thread: stops the timer and closes the station (files flushed), then `stopped`.
  void Shutdown();

 Q_SIGNALS:
  void frameReady(velmora::views::FrameSnapshotPtr frame);
  void commandDone(quint64 id);
  void ticksDone();
  void stopped();

 private:
  void OnTimer();
  void Publish();
  void RunListeners();
  // Reports a failure of the engine thread in the audit log and to the operator.
  void Report(const std::string& text);

  EngineOptions opts_;
  PromptHost* host_;
  SystemClock wall_;
  std::unique_ptr<ManualClock> manual_;
  std::unique_ptr<QtNotifier> notifier_;
  std::unique_ptr<QtPrompt> prompt_;
  std::unique_ptr<Station> station_;
  std::unique_ptr<AutoActivation> activation_;
  views::ConsoleView view_;
  views::FrameCursors cursors_;
  QTimer* timer_ = nullptr;
  long long ticks_done_ = 0;
  std::atomic<quint64> next_id_{0};
  std::vector<Listener> listeners_;
};

}  // namespace velmora::console

Q_DECLARE_METATYPE(velmora::views::FrameSnapshotPtr)
