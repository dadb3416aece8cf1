// The reading thread of the progress window and its hand-over to the UI thread.
#include "console/table_load_window.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "console/qt_ports.h"
#include "import/table_load.h"

namespace velmora::console {

// The window is modal and only holds the progress bar and the "Прервать" button; Read() is what
// starts any work.
TableLoadWindow::TableLoadWindow(QWidget* parent) : QDialog(parent) {
  setWindowTitle(Q(kLoadWindowCaption));
  setModal(true);
  auto* col = new QVBoxLayout(this);
  bar_ = new QProgressBar(this);
  bar_->setRange(0, 100);
  bar_->setMinimumWidth(360);
  setMinimumSize(400, 120);
  col->addWidget(bar_);
  stop_ = new QPushButton(Q(kStopButton), this);
  connect(stop_, &QPushButton::clicked, this, &TableLoadWindow::Stop);
  col->addWidget(stop_, 0, Qt::AlignHCenter);
}

// Raises the stop flag the reader was given, then joins, so the thread never outlives the members
// it reaches through `this`.
TableLoadWindow::~TableLoadWindow() {
  stop_flag_ = true;
  if (reader_.joinable()) reader_.join();
}

// Only asks the reader to stop; the window closes later, when the reader's hand-over calls done().
void TableLoadWindow::Stop() {
  stop_flag_ = true;
  stop_->setEnabled(false);
}

// Escape and the close box do not close at once; they stop the reading, and the hand-over then
// closes the window.
void TableLoadWindow::reject() { Stop(); }

// Every outcome field and the stop flag are reset, so a Stop from an earlier call cannot cancel
// this read.
void TableLoadWindow::Read(const std::filesystem::path& file) {
  table_.reset();
  error_.clear();
  cancelled_ = false;
  stop_flag_ = false;
  stop_->setEnabled(true);
  bar_->setValue(kLoadStartPercent);
  // Progress calls are queued to the UI thread; the QPointer lets a call that arrives after the
  // window is gone do nothing.
  QPointer<TableLoadWindow> self(this);
  reader_ = std::thread([this, self, file] {
    ReadControl control;
    control.stop = &stop_flag_;
    control.progress = [self](int percent) {
      QMetaObject::invokeMethod(
          self.data(),
          [self, percent] {
            // The bar never drops below the start value: a report below kLoadStartPercent still
            // shows kLoadStartPercent.
            if (self) self->bar_->setValue(std::max(percent, kLoadStartPercent));
          },
          Qt::QueuedConnection);
    };
    std::optional<TableData> table;
    std::string error;
    bool cancelled = false;
    try {
      table = ReadTableFile(file, control);
    } catch (const TableReadCancelled&) {
      cancelled = true;
    } catch (const std::exception& e) {
      error = e.what();
    }
    // The outcome is moved into a queued call, so the members are set on the UI thread and done()
    // ends the exec() below.
    QMetaObject::invokeMethod(
        self.data(),
        [this, table = std::move(table), error = std::move(error), cancelled]() mutable {
          table_ = std::move(table);
          error_ = std::move(error);
          cancelled_ = cancelled;
          done(QDialog::Accepted);
        },
        Qt::QueuedConnection);
  });
  // The nested event loop delivers the queued progress and hand-over. The reader has posted its
  // last call by then, so the join returns promptly.
  exec();
  reader_.join();
}

}  // namespace velmora::console
