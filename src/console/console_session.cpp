// Wiring of the engine thread, its worker and the window, and the orderly stop.
#include "console/console_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

namespace velmora::console {

ConsoleSession::ConsoleSession(EngineOptions opts, bool administrator) {
  opts.role = administrator ? views::Role::Administrator : views::Role::Operator;
  prompts_ = std::make_unique<PromptHost>(nullptr);
  const views::Role role = opts.role;
  worker_ = new EngineWorker(std::move(opts), prompts_.get());
  worker_->moveToThread(&thread_);
  thread_.setObjectName(QStringLiteral("engine"));
  QObject::connect(&thread_, &QThread::started, worker_, &EngineWorker::Start);
  window_ = std::make_unique<MainWindow>(worker_, prompts_.get(), role, administrator);
  QObject::connect(worker_, &EngineWorker::ticksDone, window_.get(), [this] { ticks_done_ = true; });
}

ConsoleSession::~ConsoleSession() { Stop(); }

void ConsoleSession::Start() {
  if (started_) return;
  started_ = true;
  thread_.start();
}

void ConsoleSession::Stop() {
  if (stopped_ || !started_) return;
  stopped_ = true;
  prompts_->SetAutomatic(ArchiveChoice::Cancel, false);
  window_->Detach();
  bool done = false;
  auto connection = QObject::connect(
      worker_, &EngineWorker::stopped, prompts_.get(), [&done] { done = true; }, Qt::QueuedConnection);
  QMetaObject::invokeMethod(worker_, &EngineWorker::Shutdown, Qt::QueuedConnection);
  // The engine may be waiting for an answer from this thread: keep serving events until it is down.
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  QObject::disconnect(connection);
  thread_.quit();
  thread_.wait();
  delete worker_;  // its thread has ended, so it may go from here
  worker_ = nullptr;
}

void ConsoleSession::RunAndWait(EngineWorker::Command command) {
  bool done = false;
  quint64 want = 0;
  auto connection = QObject::connect(worker_, &EngineWorker::commandDone, window_.get(), [&](quint64 id) {
    if (id == want) done = true;
  });
  want = worker_->Post(std::move(command));
  // The frame is queued before commandDone, so it has been drawn once done is seen.
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  QObject::disconnect(connection);
}

bool ConsoleSession::WaitForTicks(int timeout_ms) {
  QElapsedTimer t;
  t.start();
  while (!ticks_done_ && t.elapsed() < timeout_ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  return ticks_done_;
}

}  // namespace velmora::console
