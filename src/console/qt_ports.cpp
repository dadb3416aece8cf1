// Messages and questions of the engine, shown and asked on the UI thread.
#include "console/qt_ports.h"

#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QWidget>
#include <QtDebug>

#include "console/archive_compare_dialog_widget.h"

namespace velmora::console {

// Off unless asked for (QT_LOGGING_RULES="velmora.*.debug=true;velmora.*.info=true").
Q_LOGGING_CATEGORY(lcList, "velmora.list", QtWarningMsg)
Q_LOGGING_CATEGORY(lcTrace, "velmora.trace", QtWarningMsg)

PromptHost::PromptHost(QWidget* parent_window) : window_(parent_window) {}

// Every text is recorded and signalled even when no box opens. In automatic mode, or while a box
// with the same text is open, nothing more happens.
void PromptHost::ShowMessage(const QString& text) {
  shown_ << text;
  Q_EMIT messageShown(text);
  if (automatic_ || open_.count(text)) return;
  auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Velmora Control"), text,
                              QMessageBox::Ok, window_);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  open_.insert(text);
  // The box deletes itself on close, and its destruction removes the text from open_ so it can be
  // shown again.
  connect(box, &QObject::destroyed, this, [this, text] { open_.erase(text); });
  box->show();
}

ArchiveChoice PromptHost::AskArchive(const QString& processor, const ArchiveQuestion& question) {
  shown_ << QString::fromStdString(question.text);
  // Automatic mode answers with the preset choice and opens no dialog.
  if (automatic_) return archive_;
  ArchiveCompareDialogWidget window(processor, question, window_);
  // exec blocks in a nested event loop until the operator closes the dialog.
  window.exec();
  return window.choice();
}

bool PromptHost::AskConfirm(const QString& question) {
  shown_ << question;
  if (automatic_) return confirm_;
  return QMessageBox::question(window_, QStringLiteral("Velmora Control"), question,
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void QtNotifier::Message(std::string_view text) {
  // host_ is a QPointer and is null once the host is destroyed.
  if (!host_) return;
  QMetaObject::invokeMethod(
      host_,
      [host = host_, t = Q(text)] {
        if (host) host->ShowMessage(t);
      },
      Qt::QueuedConnection);
}

void QtNotifier::MessageList(std::string_view line) { qCInfo(lcList).noquote() << Q(line); }

void QtNotifier::Trace(std::string_view line) { qCDebug(lcTrace).noquote() << Q(line); }

namespace {
// Runs f on the host's thread and waits for its answer; the fallback when there is no host.
template <class R, class F>
R AskOnUiThread(const QPointer<PromptHost>& host, R fallback, F f) {
  if (!host) return fallback;
  // On the host's own thread f runs directly, since a blocking queued call to one's own thread
  // deadlocks.
  if (host->thread() == QThread::currentThread()) return f();
  R answer = fallback;
  // Capturing by reference is sound because the call returns only after f has finished on the UI
  // thread.
  QMetaObject::invokeMethod(
      host, [&] { answer = f(); }, Qt::BlockingQueuedConnection);
  return answer;
}
}  // namespace

ArchiveChoice QtPrompt::ArchiveDiffers(std::string_view processor_name, const ArchiveQuestion& question) {
  const QString p = Q(processor_name);
  // Without a host the answer is Cancel.
  return AskOnUiThread(host_, ArchiveChoice::Cancel, [&] { return host_->AskArchive(p, question); });
}

bool QtPrompt::Confirm(std::string_view question) {
  const QString q = Q(question);
  // Without a host the answer is false.
  return AskOnUiThread(host_, false, [&] { return host_->AskConfirm(q); });
}

}  // namespace velmora::console
