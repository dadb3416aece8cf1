// The progress window "Загрузка файла": reads a table file on a thread of its own, shows the
// reader's progress and stops it with "Прервать".
#pragma once

#include <QDialog>
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "import/table_data.h"

class QProgressBar;
class QPushButton;

namespace velmora::console {

class TableLoadWindow : public QDialog {
  Q_OBJECT
 public:
  explicit TableLoadWindow(QWidget* parent = nullptr);
  ~TableLoadWindow() override;

  // Reads the file while the window shows (modal); returns when the reading has ended.
  // Afterwards exactly one of table(), error() and cancelled() tells the outcome.
  void Read(const std::filesystem::path& file);

  std::optional<TableData>& table() { return table_; }
  const std::string& error() const { return error_; }
  bool cancelled() const { return cancelled_; }

  QProgressBar* bar() const { return bar_; }
  QPushButton* stopButton() const { return stop_; }

 protected:
  void reject() override;  // Escape and the window's close stop the reading too

 private:
  void Stop();

  QProgressBar* bar_;
  QPushButton* stop_;
  std::atomic<bool> stop_flag_{false};
  std::thread reader_;
  std::optional<TableData> table_;
  std::string error_;
  bool cancelled_ = false;
};

}  // namespace velmora::console
