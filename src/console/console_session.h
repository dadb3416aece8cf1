// One console run: the engine thread with its worker, the prompt host and the main window, started
// and stopped in the right order.
#pragma once

#include <QObject>
#include <QThread>
#include <memory>

#include "console/engine_worker.h"
#include "console/main_window.h"
#include "console/qt_ports.h"

namespace velmora::console {

class ConsoleSession {
 public:
  // The role comes from the account: an Administrator may switch roles, an Operator may not.
  ConsoleSession(EngineOptions opts, bool administrator);
  ~ConsoleSession();
  ConsoleSession(const ConsoleSession&) = delete;
  ConsoleSession& operator=(const ConsoleSession&) = delete;

  // Starts the engine thread (the station is built there and the project opened).
  void Start();
  // Stops the timer, closes the station on its thread and joins it; questions the engine asks
  // meanwhile are answered "cancel". Safe to call twice.
  void Stop();

  MainWindow& window() { return *window_; }
  EngineWorker& worker() { return *worker_; }
  PromptHost& prompts() { return *prompts_; }

  // Runs a command on the engine thread and waits (serving the UI's events) until its frame has
  // been drawn.
  void RunAndWait(EngineWorker::Command command);
  // Waits (serving events) until the fast run's ticks are done; false after timeout_ms.
  bool WaitForTicks(int timeout_ms);

 private:
  std::unique_ptr<PromptHost> prompts_;
  QThread thread_;
  EngineWorker* worker_;  // lives on the engine thread; deleted once that thread has ended
  std::unique_ptr<MainWindow> window_;
  bool ticks_done_ = false;
  bool started_ = false;
  bool stopped_ = false;
};

}  // namespace velmora::console
