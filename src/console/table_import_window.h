// The table import window "Таблица значений переменных" of one processor: file choice, marking
// buttons, mode label, the grid and the status bar. It works on its own copy of the processor's
// import settings; closing hands the result to the engine thread (closed()).
#pragma once

#include <QDialog>
#include <filesystem>
#include <vector>

#include "import/import_grid.h"

class QLabel;
class QPushButton;
class QStatusBar;
class QTableView;

namespace velmora::console {

class ImportGridModel;

class TableImportWindow : public QDialog {
  Q_OBJECT
 public:
  // `state` comes from OpenImport on the engine thread; `resolved` is where the stored file name
  // points (relative names are taken from the project's folder).
  TableImportWindow(TXLSImport state, std::filesystem::path resolved, QWidget* parent = nullptr);
  ~TableImportWindow() override;

  // Loads the processor's stored file, if it has one (a missing one gives the warning).
  void LoadStoredFile();
  // "Выбрать файл" with its choice made: stores the name, empties the bindings and loads it.
  void ChooseFile(const QString& file);

  // The operator's input, also used by the tests and the screens run.
  void PressMarkButton(uint8_t mode);
  void ClickCell(int row, int col);

  const TXLSImport& state() const { return state_; }
  QTableView* grid() const { return grid_; }
  QLabel* modeLabel() const { return mode_label_; }
  QLabel* statusLabel() const { return status_label_; }
  QStatusBar* statusBar() const { return status_bar_; }

 Q_SIGNALS:
  // The window closed: the settings to store and the variables to create.
  void closed(velmora::XLSSettings settings, std::vector<velmora::NewVariable> create);

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Escape: closing stores the binding and creates variables, so a key press alone neither closes
  // the window nor throws the marking away; the window closes by its close button.
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Reads `file`; true when a table was taken.
  bool Load(const std::filesystem::path& file, bool newChoice);
  void AskName(int col);
  void Refresh();
  void FitColumns();
  void Warn(const QString& text);

  TXLSImport state_;
  std::filesystem::path resolved_;
  ImportGridModel* model_;
  QTableView* grid_;
  QLabel* mode_label_;
  QLabel* status_label_;
  QStatusBar* status_bar_;
  std::vector<QPushButton*> mark_buttons_;
  bool closed_ = false;
};

}  // namespace velmora::console
