// The engine's ports as the console answers them: messages shown without blocking, questions asked
// on the UI thread while the engine thread waits.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <set>
#include <string>

#include "model/ports.h"

namespace velmora::console {

// Lives on the UI thread and shows what the engine thread hands it.
class PromptHost : public QObject {
  Q_OBJECT
 public:
  explicit PromptHost(QWidget* parent_window);

  // An operator message in a box that does not block anything; a text already open is not repeated.
  void ShowMessage(const QString& text);
  // Modal questions; they run on the UI thread.
  ArchiveChoice AskArchive(const QString& processor, const ArchiveQuestion& question);
  bool AskConfirm(const QString& question);

  // Tests and the screens run answer without a person.
  void SetAutomatic(ArchiveChoice archive, bool confirm) {
    automatic_ = true;
    archive_ = archive;
    confirm_ = confirm;
  }
  // What was shown, newest last (tests read it).
  const QStringList& Shown() const { return shown_; }

 Q_SIGNALS:
  void messageShown(const QString& text);

 private:
  QPointer<QWidget> window_;
  std::set<QString> open_;
  QStringList shown_;
  bool automatic_ = false;
  ArchiveChoice archive_ = ArchiveChoice::Keep;
  bool confirm_ = true;
};

// Notifier of the engine thread: messages go to the host queued, never blocking the tick. The
// message-list lines are kept by the station (Station::messages) and reach the window in its frames;
// here they only go to the log category "velmora.list".
class QtNotifier final : public Notifier {
 public:
  explicit QtNotifier(PromptHost* host) : host_(host) {}
  void Message(std::string_view text) override;
  void MessageList(std::string_view line) override;
  void Trace(std::string_view line) override;

 private:
  QPointer<PromptHost> host_;
};

// Prompt of the engine thread: blocks it until the UI thread answers, as a modal box would.
class QtPrompt final : public OperatorPrompt {
 public:
  explicit QtPrompt(PromptHost* host) : host_(host) {}
  ArchiveChoice ArchiveDiffers(std::string_view processor_name, const ArchiveQuestion& question) override;
  bool Confirm(std::string_view question) override;

 private:
  QPointer<PromptHost> host_;
};

inline QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace velmora::console
