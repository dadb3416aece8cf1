// The import window's widgets and how the operator's clicks reach the import logic.
#include "console/table_import_window.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "console/column_naming_dialog_widget.h"
#include "console/import_grid_model.h"
#include "console/qt_ports.h"
#include "console/table_load_window.h"
#include "import/column_naming.h"
#include "import/table_load.h"

namespace velmora::console {

// Hosts the import dialog over a TXLSImport state owned by the window. Every operator action
// (choosing a file, pressing a mark button, clicking a cell, clicking the mode label) calls an
// import function on state_ and then Refresh, which copies the state's grid, labels and mode back
// onto the widgets. A file is read through TableLoadWindow only after an existence check and a
// file-kind check pass. Escape does nothing. Closing checks the variables to create against the
// processor's remaining capacity, then emits closed once with the settings and those variables and
// ends the dialog as Accepted.
TableImportWindow::TableImportWindow(TXLSImport state, std::filesystem::path resolved, QWidget* parent)
    : QDialog(parent), state_(std::move(state)), resolved_(std::move(resolved)) {
  setWindowTitle(Q(kImportWindowCaption));
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  resize(1000, 640);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(6, 6, 6, 0);

  auto* bar = new QHBoxLayout;
  auto* choose = new QPushButton(QStringLiteral("Выбрать файл"), this);
  connect(choose, &QPushButton::clicked, this, [this] {
    const QString file = QFileDialog::getOpenFileName(
        this, QString(), QString(),
        QStringLiteral("XLS-файлы (*.xls *.xlsx);;Текстовые файлы (*.txt);;Все файлы (*)"));
    if (!file.isEmpty()) ChooseFile(file);
  });
  bar->addWidget(choose);
  bar->addSpacing(16);
  bar->addWidget(new QLabel(QStringLiteral("Отметить:"), this));
  // Button i stands for mode i + kMarkTitle; Refresh relies on the same mapping when it checks one
  // button.
  for (uint8_t mode = kMarkTitle; mode <= kMarkCV; ++mode) {
    auto* button = new QPushButton(Q(kMarkButtons[mode]), this);
    button->setCheckable(true);
    connect(button, &QPushButton::clicked, this, [this, mode] { PressMarkButton(mode); });
    bar->addWidget(button);
    mark_buttons_.push_back(button);
  }
  bar->addSpacing(16);
  mode_label_ = new QLabel(this);
  mode_label_->setMinimumWidth(220);
  mode_label_->setStyleSheet(QStringLiteral("QLabel { color: #1f4e79; font-weight: bold; }"));
  mode_label_->setToolTip(QStringLiteral("Щелчок снимает выбор"));
  // The label acts as a button: eventFilter turns a press on it into ClickModeLabel.
  mode_label_->installEventFilter(this);
  bar->addWidget(mode_label_);
  bar->addStretch(1);
  col->addLayout(bar);

  status_label_ = new QLabel(this);
  status_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  col->addWidget(status_label_);

  grid_ = new QTableView(this);
  // The model reads state_ through a pointer, so it sees every change once Refresh calls its own
  // Refresh.
  model_ = new ImportGridModel(&state_, grid_);
  grid_->setModel(model_);
  grid_->horizontalHeader()->hide();
  grid_->verticalHeader()->hide();
  grid_->horizontalHeader()->setDefaultSectionSize(110);
  grid_->verticalHeader()->setDefaultSectionSize(22);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Nothing is selected; clicks reach the import logic only through ClickCell.
  grid_->setSelectionMode(QAbstractItemView::NoSelection);
  grid_->setWordWrap(false);
  connect(grid_, &QTableView::clicked, this,
          [this](const QModelIndex& index) { ClickCell(index.row(), index.column()); });
  col->addWidget(grid_, 1);

  status_bar_ = new QStatusBar(this);
  status_bar_->setSizeGripEnabled(false);
  col->addWidget(status_bar_);
  // Shows the initial state; the stored file is loaded later by LoadStoredFile, not here.
  Refresh();
}

TableImportWindow::~TableImportWindow() = default;

void TableImportWindow::Warn(const QString& text) {
  QMessageBox::warning(this, Q(kImportWindowCaption), text, QMessageBox::Ok);
}

void TableImportWindow::Refresh() {
  model_->Refresh();
  mode_label_->setText(Q(state_.modeLabel));
  status_label_->setText(Q(state_.statusLabel));
  for (std::size_t i = 0; i < mark_buttons_.size(); ++i)
    mark_buttons_[i]->setChecked(state_.mode == static_cast<uint8_t>(i + kMarkTitle));
  if (state_.fileChosen)
    status_bar_->showMessage(Q(kImportStatusBar));
  else
    status_bar_->clearMessage();
}

void TableImportWindow::FitColumns() {
  // Sized to the rows in view (Qt measures only those), within bounds a person can scan.
  grid_->resizeColumnsToContents();
  // For example, a column whose contents measure 300 px gets 260, and column 0 measuring 30 px
  // gets 60.
  for (int c = 0; c < model_->columnCount(); ++c)
    grid_->setColumnWidth(c, std::clamp(grid_->columnWidth(c) + 8, c == 0 ? 60 : 80, 260));
}

void TableImportWindow::LoadStoredFile() {
  // Uses the path resolved when the window was made; false keeps the stored file name in the
  // settings.
  if (state_.settings.hasFile && !state_.settings.fileName.empty()) Load(resolved_, false);
}

void TableImportWindow::ChooseFile(const QString& file) {
  resolved_ = file.toStdString();
  Load(resolved_, true);
}

bool TableImportWindow::Load(const std::filesystem::path& file, bool newChoice) {
  // A new choice records the full path chosen; a stored load keeps the name as stored.
  const std::string name = newChoice ? file.string() : state_.settings.fileName;
  std::error_code ec;
  // The error_code overload does not throw, so an unreadable path counts as missing.
  if (!std::filesystem::exists(file, ec)) {
    MarkFileMissing(state_);
    Refresh();
    Warn(Q(MissingFileWarning(name)));
    return false;
  }
  if (TableKindOf(file.string()) == TableFileKind::NotRead) {
    // Only a new choice is recorded as the unread file; a stored file keeps its settings.
    if (newChoice) TakeUnreadFile(state_, name);
    Refresh();
    Warn(QStringLiteral(
             "Файл %1 не прочитан: читаются файлы .xls, .xlsx и .txt (расширение строчными буквами).")
             .arg(Q(file.string())));
    return false;
  }
  // The loading status shows while the read runs, then the previous label comes back whatever the
  // outcome.
  const std::string before = state_.statusLabel;
  state_.statusLabel = kLoadingStatus;
  Refresh();
  TableLoadWindow loading(this);
  loading.Read(file);
  state_.statusLabel = before;
  if (loading.table()) {
    TakeTable(state_, name, std::move(*loading.table()), newChoice);
    Refresh();
    FitColumns();
    return true;
  }
  Refresh();
  // A cancelled read closes without a warning; a failed one shows the reader's error.
  if (!loading.cancelled()) Warn(QStringLiteral("Файл не прочитан: ") + Q(loading.error()));
  return false;
}

void TableImportWindow::PressMarkButton(uint8_t mode) {
  velmora::PressMarkButton(state_, mode);
  Refresh();
}

void TableImportWindow::ClickCell(int row, int col) {
  const ClickResult result = ClickGrid(state_, row, col);
  Refresh();
  if (!result.error.empty()) Warn(Q(result.error));
  // Column 0 never asks for a name, since only a column above 0 does.
  if (result.nameColumn > 0) AskName(result.nameColumn);
}

void TableImportWindow::AskName(int col) {
  ColumnNamingDialogWidget dialog(NamingChoices(state_, col), this);
  if (dialog.exec() != QDialog::Accepted) return;
  NameColumn(state_, col, dialog.chosenItem(), dialog.typedText());
  Refresh();
}

bool TableImportWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == mode_label_ && event->type() == QEvent::MouseButtonPress) {
    ClickModeLabel(state_);
    Refresh();
    // The press is consumed so the label does nothing else with it.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Left empty, so Escape does not close the dialog; only a close event ends it.
void TableImportWindow::reject() {}

void TableImportWindow::closeEvent(QCloseEvent* event) {
  // Once closed has been emitted, a later close is accepted without checking or emitting again.
  if (closed_) {
    event->accept();
    return;
  }
  const std::vector<NewVariable> create = VariablesToCreate(state_);
  // For example, 5 new variables with room for 3 shows the warning and keeps the window open, so
  // the operator can remove links.
  if (static_cast<int>(create.size()) > state_.varCapacityLeft) {
    Warn(QStringLiteral(
             "Нельзя создать %1 новых переменных: процессор примет ещё %2. Снимите лишние привязки.")
             .arg(create.size())
             .arg(state_.varCapacityLeft));
    event->ignore();
    return;
  }
  closed_ = true;
  Q_EMIT closed(state_.settings, create);
  event->accept();
  // Emitted before the dialog ends, so the receiver gets the settings while the window still
  // exists.
  QDialog::done(QDialog::Accepted);
}

}  // namespace velmora::console
