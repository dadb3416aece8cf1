// The engine thread's work: ticks, commands and frames, with every failure reported, never fatal.
#include "console/engine_worker.h"

#include <chrono>
#include <exception>

#include "engine/tick.h"
#include "model/project_file.h"
#include "views/frame_texts.h"

namespace velmora::console {

EngineWorker::EngineWorker(EngineOptions opts, PromptHost* host) : opts_(std::move(opts)), host_(host) {
  qRegisterMetaType<views::FrameSnapshotPtr>();
  view_.role = opts_.role;
}

EngineWorker::~EngineWorker() = default;

void EngineWorker::Start() {
  notifier_ = std::make_unique<QtNotifier>(host_);
  prompt_ = std::make_unique<QtPrompt>(host_);
  const Clock* clock = &wall_;
  if (opts_.fast) {
    manual_ = std::make_unique<ManualClock>(std::chrono::time_point_cast<std::chrono::seconds>(wall_.now()));
    clock = manual_.get();
  }
  StationSetup setup{*clock, *notifier_, *prompt_, opts_.workDir};
  setup.settings = opts_.settings;
  setup.settingsProblems = opts_.settingsProblems;
  station_ = std::make_unique<Station>(std::move(setup));
  station_->log.SetUser(views::RoleName(view_.role));
  if (!opts_.project.empty()) {
    // The load makes the application current; the start page stays in front. A failure is recorded
    // and shown as a failed command's is.
    station_->Run([this](Station& st) { st.Load(opts_.project); });
  }
  if (opts_.activate) activation_ = std::make_unique<AutoActivation>(&station_->log, notifier_.get());
  timer_ = new QTimer(this);
  timer_->setTimerType(Qt::PreciseTimer);
  connect(timer_, &QTimer::timeout, this, &EngineWorker::OnTimer);
  timer_->start(opts_.fast ? 0 : opts_.intervalMs);
  Publish();
}

void EngineWorker::Shutdown() {
  if (timer_) timer_->stop();
  activation_.reset();
  station_.reset();  // every archive row and audit line is already whole on disk
  Q_EMIT stopped();
}

quint64 EngineWorker::Post(Command command) {
  const quint64 id = ++next_id_;
  QMetaObject::invokeMethod(
      this,
      [this, id, command = std::move(command)] {
        if (station_) {
          try {
            station_->Run([&](Station& st) { command(st, view_); });
          } catch (const std::exception& e) {
            Report(std::string("Критическая ошибка! ") + e.what());
          }
          Publish();
          RunListeners();
        }
        Q_EMIT commandDone(id);
      },
      Qt::QueuedConnection);
  return id;
}

void EngineWorker::AddListener(Listener listener) {
  QMetaObject::invokeMethod(
      this, [this, listener = std::move(listener)] { listeners_.push_back(listener); }, Qt::QueuedConnection);
}

void EngineWorker::RunListeners() {
  if (!station_) return;
  for (std::size_t i = 0; i < listeners_.size();) {
    bool keep = false;
    try {
      keep = listeners_[i](*station_);
    } catch (const std::exception& e) {
      Report(std::string("Критическая ошибка! ") + e.what());
    }
    if (keep)
      ++i;
    else
      listeners_.erase(listeners_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void EngineWorker::OnTimer() {
  if (!station_) return;
  if (opts_.ticks >= 0 && ticks_done_ >= opts_.ticks) {
    timer_->stop();
    Q_EMIT ticksDone();
    return;
  }
  if (manual_) manual_->Advance(std::chrono::seconds(1));
  try {
    if (activation_) activation_->BeforeTick(station_->ctx);
    station_->Tick();
  } catch (const std::exception& e) {
    Report(std::string("Критическая ошибка! ") + e.what());
  } catch (...) {
    Report("Критическая ошибка!");
  }
  ++ticks_done_;
  RunListeners();
  // A fast run publishes only its last frame: a frame a millisecond would flood the UI.
  if (!opts_.fast || (opts_.ticks >= 0 && ticks_done_ >= opts_.ticks)) Publish();
}

void EngineWorker::Publish() {
  try {
    views::WatchFrontOptLog(*station_, view_);
    auto frame = std::make_shared<views::FrameSnapshot>(views::BuildFrame(*station_, view_, cursors_));
    Q_EMIT frameReady(std::move(frame));
  } catch (const std::exception&) {
    Report(std::string(views::kRefreshError));
  }
}

void EngineWorker::Report(const std::string& text) {
  // The audit log's list is the message strip, so the operator sees it there; only a log that
  // cannot be written needs a box.
  try {
    station_->log.LogSystemMessage(log_event::Other, text);
  } catch (const std::exception& e) {
    notifier_->Message(e.what());
  }
}

}  // namespace velmora::console
