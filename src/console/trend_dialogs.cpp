// The date range dialog, the page editor "Выбор переменной" and the trend editor.
#include "console/trend_dialogs.h"

#include <QColorDialog>
#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <cmath>

#include "console/choice_box.h"
#include "console/grid_model.h"
#include "console/trend_graph.h"
#include "console/trend_view.h"

namespace velmora::console {
namespace {

// Turns a chart date-time through KeyOfTime into whole seconds since the epoch, rounding to the
// nearest second. It reads them as UTC, so no local offset moves the pickers.
QDateTime DateTimeOf(double dateTime) {
  const auto secs = static_cast<qint64>(std::llround(KeyOfTime(dateTime)));
  return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
}

// The inverse of DateTimeOf: the picked date and time are read as UTC and their seconds go back
// through TimeOfKey. Only whole seconds survive a round trip.
double DateTimeValueOf(const QDate& date, const QTime& time) {
  const QDateTime dt(date, time, Qt::UTC);
  return TimeOfKey(static_cast<double>(dt.toSecsSinceEpoch()));
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The colour is packed with red in the low byte, then green, then blue. For example, 0x00FF8000
// gives red 0x00, green 0x80 and blue 0xFF, which paints #0080ff.
void PaintSwatch(QPushButton* b, uint32_t color) {
  const QColor c(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  b->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray;").arg(c.name()));
}

}  // namespace

// Each end of the preset is split into a date editor and a time editor; Range() joins them again.
DateRangeDialog::DateRangeDialog(const views::DateRange& preset, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Диапазон по оси времени"));
  const QDateTime start = DateTimeOf(preset.start), end = DateTimeOf(preset.end);
  start_date_ = new QDateEdit(start.date());
  start_time_ = new QTimeEdit(start.time());
  end_date_ = new QDateEdit(end.date());
  end_time_ = new QTimeEdit(end.time());
  for (QDateEdit* d : {start_date_, end_date_}) {
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  }
  for (QTimeEdit* t : {start_time_, end_time_}) t->setDisplayFormat(QStringLiteral("H:mm:ss"));
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Начало диапазона:")), 0, 0);
  grid->addWidget(start_date_, 0, 1);
  grid->addWidget(start_time_, 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("Конец диапазона:")), 1, 0);
  grid->addWidget(end_date_, 1, 1);
  grid->addWidget(end_time_, 1, 2);
  auto* buttons = new QDialogButtonBox;
  buttons->addButton(QStringLiteral("Ок"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(buttons);
}

views::DateRange DateRangeDialog::Range() const {
  return {DateTimeValueOf(start_date_->date(), start_time_->time()),
          DateTimeValueOf(end_date_->date(), end_time_->time())};
}

// Only a reference to the catalogue is kept, so it must outlive the form. PageEditorDialog passes
// its own member, and TrendEditorDialog passes the reference it was given.
TrendFieldsForm::TrendFieldsForm(const views::TrendCatalogue& catalogue, bool multiLineRemark,
                                 QWidget* parent)
    : QWidget(parent), catalogue_(catalogue) {
  sets_ = new ChoiceBox;
  for (const auto& s : views::SetChoices(catalogue_)) sets_->addItem(Q(s));
  types_ = new ChoiceBox;
  for (const auto& t : views::TypeChoices()) types_->addItem(Q(t));
  vars_ = new QListWidget;
  params_ = new QListWidget;
  // The parameter list stays disabled until FillParameters finds a current variable.
  params_->setEnabled(false);
  unit_ = new QLineEdit;
  swatch_ = new QPushButton;
  swatch_->setFixedSize(60, 22);
  PaintSwatch(swatch_, colour_);
  auto* form = new QGridLayout(this);
  form->setContentsMargins(0, 0, 0, 0);
  form->addWidget(new QLabel(QStringLiteral("Набор")), 0, 0);
  form->addWidget(sets_, 1, 0);
  form->addWidget(new QLabel(QStringLiteral("Тип")), 0, 1);
  form->addWidget(types_, 1, 1);
  form->addWidget(new QLabel(QStringLiteral("Переменная")), 2, 0);
  form->addWidget(vars_, 3, 0);
  form->addWidget(new QLabel(QStringLiteral("Параметр")), 2, 1);
  form->addWidget(params_, 3, 1);
  auto* side = new QFormLayout;
  // The flag picks both the label spelling and the remark editor. Exactly one of remark_text_ and
  // remark_line_ is created, and the other stays null. Fields, Preset and ClearTexts rely on that.
  side->addRow(multiLineRemark ? QStringLiteral("Ед.изм.") : QStringLiteral("Ед.изм"), unit_);
  side->addRow(QStringLiteral("Цвет"), swatch_);
  if (multiLineRemark) {
    remark_text_ = new QPlainTextEdit;
    remark_text_->setFixedHeight(70);
    side->addRow(QStringLiteral("Комментарий"), remark_text_);
  } else {
    remark_line_ = new QLineEdit;
    side->addRow(QStringLiteral("Коментарий"), remark_line_);
  }
  form->addLayout(side, 0, 2, 4, 1);
  form->setColumnStretch(0, 1);
  form->setColumnStretch(1, 1);
  // A new set or type rebuilds the variable list, which also empties and disables the parameter
  // list.
  connect(sets_, &QComboBox::currentIndexChanged, this, [this] { FillVariables(); });
  connect(types_, &QComboBox::currentIndexChanged, this, [this] { FillVariables(); });
  connect(vars_, &QListWidget::currentRowChanged, this, [this] { FillParameters(); });
  connect(swatch_, &QPushButton::clicked, this, [this] { ChooseColour(); });
  FillVariables();
}

void TrendFieldsForm::FillVariables() {
  // clear() and setCurrentRow(-1) would emit currentRowChanged and run FillParameters halfway
  // through the rebuild. With the signals blocked, the parameters are emptied once at the end.
  QSignalBlocker block(vars_);
  vars_->clear();
  for (int n : views::VariableChoices(catalogue_, sets_->currentIndex(), types_->currentIndex())) {
    const views::EditorVariable* v = catalogue_.Find(n);
    // The catalogue number is stored in UserRole because list rows do not match catalogue numbers.
    // FillParameters and Fields read it back.
    auto* item = new QListWidgetItem(Q(v->name), vars_);
    item->setData(Qt::UserRole, n);
  }
  vars_->setCurrentRow(-1);
  params_->clear();
  params_->setEnabled(false);
}

// The parameter keys come from the current variable's role. With no current item or an unknown
// number, the list stays empty and disabled.
void TrendFieldsForm::FillParameters() {
  params_->clear();
  const QListWidgetItem* item = vars_->currentItem();
  const views::EditorVariable* v =
      item != nullptr ? catalogue_.Find(item->data(Qt::UserRole).toInt()) : nullptr;
  if (v == nullptr) {
    params_->setEnabled(false);
    return;
  }
  for (const auto& key : views::ParameterChoices(v->role)) params_->addItem(Q(key));
  params_->setCurrentRow(-1);
  params_->setEnabled(true);
}

// The set is reset to the first entry, and the type comes from OpenTrendEditor. FillVariables is
// called explicitly because setCurrentIndex emits nothing when the index is unchanged. Choosing
// the variable row fills the parameters through the signal, so the parameter row is set only
// afterwards. A negative variable leaves nothing selected.
void TrendFieldsForm::Preset(const views::DraftTrend& trend) {
  const views::TrendEditorStart start = views::OpenTrendEditor(catalogue_, trend);
  sets_->setCurrentIndex(0);
  types_->setCurrentIndex(start.type);
  FillVariables();
  if (start.variable >= 0) {
    vars_->setCurrentRow(start.variable);
    params_->setCurrentRow(start.parameter);
  }
  unit_->setText(Q(trend.unit));
  if (remark_text_ != nullptr) remark_text_->setPlainText(Q(trend.remark));
  if (remark_line_ != nullptr) remark_line_->setText(Q(trend.remark));
  SetColour(trend.color);
}

// A list counts only when its current item is also selected. A current item that is not selected
// leaves var or attr at their defaults.
views::TrendFields TrendFieldsForm::Fields() const {
  views::TrendFields f;
  if (const QListWidgetItem* item = vars_->currentItem(); item != nullptr && item->isSelected())
    f.var = catalogue_.Find(item->data(Qt::UserRole).toInt());
  if (const QListWidgetItem* item = params_->currentItem(); item != nullptr && item->isSelected())
    f.attr = item->text().toStdString();
  f.unit = unit_->text().toStdString();
  f.remark = remark_text_ != nullptr ? remark_text_->toPlainText().toStdString()
                                     : remark_line_->text().toStdString();
  f.color = colour_;
  return f;
}

void TrendFieldsForm::ClearTexts() {
  unit_->clear();
  if (remark_text_ != nullptr) remark_text_->clear();
  if (remark_line_ != nullptr) remark_line_->clear();
}

void TrendFieldsForm::SetColour(uint32_t color) {
  colour_ = color;
  PaintSwatch(swatch_, color);
}

// The picker opens near the cursor. Cancelling keeps the colour, and a chosen one is packed back
// in the same byte order PaintSwatch reads.
void TrendFieldsForm::ChooseColour() {
  QColorDialog dialog(QColor(colour_ & 0xFF, (colour_ >> 8) & 0xFF, (colour_ >> 16) & 0xFF), this);
  dialog.move(QCursor::pos() - QPoint(200, 150));
  if (dialog.exec() != QDialog::Accepted) return;
  const QColor c = dialog.selectedColor();
  SetColour(static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
            (static_cast<uint32_t>(c.blue()) << 16));
}

// The dialog works on its own copies of the catalogue and the draft. The form refers to
// catalogue_, which is already built when the body runs.
PageEditorDialog::PageEditorDialog(views::TrendCatalogue catalogue, views::PageDraft draft, QWidget* parent)
    : QDialog(parent), catalogue_(std::move(catalogue)), draft_(std::move(draft)) {
  setWindowTitle(QStringLiteral("Выбор переменной"));
  resize(760, 560);
  form_ = new TrendFieldsForm(catalogue_, false);
  auto* add = new QPushButton(QStringLiteral("Добавить"));
  grid_model_ = new GridModel(this);
  grid_ = new QTableView;
  grid_->setModel(grid_model_);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->verticalHeader()->hide();
  grid_->setWordWrap(false);
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  // Column 0 is drawn by SwatchDelegate; the other columns use the default delegate.
  grid_->setItemDelegateForColumn(0, new SwatchDelegate(grid_));
  auto* buttons = new QDialogButtonBox;
  buttons->addButton(QStringLiteral("Сохранить"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(add, &QPushButton::clicked, this, [this] {
    const QString message = Add();
    if (!message.isEmpty()) QMessageBox::warning(this, windowTitle(), message);
  });
  connect(grid_, &QTableView::customContextMenuRequested, this, [this](const QPoint& at) {
    // A right click below the last row gives row -1, and no menu is shown.
    const int row = grid_->indexAt(at).row();
    if (row < 0) return;
    QMenu menu(this);
    QAction* del = menu.addAction(QStringLiteral("Удалить переменную"));
    QAction* edit = menu.addAction(QStringLiteral("Редактировать переменную"));
    QAction* chosen = menu.exec(grid_->viewport()->mapToGlobal(at));
    if (chosen == del) {
      // The row is deleted only when the question's answer is Ok.
      const QString question = Q(views::DeleteQuestion(draft_, row));
      if (QMessageBox::critical(this, windowTitle(), question, QMessageBox::Ok | QMessageBox::Cancel) ==
          QMessageBox::Ok)
        DeleteRow(row);
    } else if (chosen == edit) {
      EditRow(row);
    }
  });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(form_, 1);
  layout->addWidget(add, 0, Qt::AlignRight);
  layout->addWidget(grid_, 1);
  layout->addWidget(buttons);
  RefreshGrid();
}

// AddToDraft checks the form's fields. When it fails, the form keeps every entry so the operator
// can correct it. When it succeeds, only the unit and remark are cleared, and a random colour is
// preset for the next trend.
QString PageEditorDialog::Add() {
  const Outcome added = views::AddToDraft(draft_, form_->Fields());
  if (!added.ok()) return Q(added.text);
  form_->ClearTexts();
  RefreshGrid();
  form_->SetColour(views::RandomSwatch(rng_));
  return {};
}

void PageEditorDialog::DeleteRow(int row) {
  views::DeleteFromDraft(draft_, row);
  RefreshGrid();
}

// The editor changes draft_ in place on "Сохранить". The grid is refreshed either way, since
// cancelling leaves the draft untouched.
void PageEditorDialog::EditRow(int row) {
  TrendEditorDialog editor(catalogue_, draft_, row, this);
  editor.exec();
  RefreshGrid();
}

// Column widths are copied from the new grid only when SetGrid returns true.
void PageEditorDialog::RefreshGrid() {
  if (grid_model_->SetGrid(views::DraftGrid(draft_)))
    for (int c = 0; c < grid_model_->columnCount(); ++c)
      grid_->setColumnWidth(c, grid_model_->grid().columns[static_cast<std::size_t>(c)].width);
}

// The editor holds the caller's draft by reference. A row outside the draft leaves the form
// unpreset.
TrendEditorDialog::TrendEditorDialog(const views::TrendCatalogue& catalogue, views::PageDraft& draft, int row,
                                     QWidget* parent)
    : QDialog(parent), draft_(draft), row_(row) {
  setWindowTitle(QStringLiteral("Редактирование тренда"));
  resize(640, 380);
  form_ = new TrendFieldsForm(catalogue, true);
  if (row >= 0 && row < static_cast<int>(draft.trends.size()))
    form_->Preset(draft.trends[static_cast<std::size_t>(row)]);
  auto* buttons = new QDialogButtonBox;
  buttons->addButton(QStringLiteral("Сохранить"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
  // EditInDraft checks the fields and writes the row. When it fails, its text is shown and the
  // dialog stays open with the entries kept.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    const Outcome edited = views::EditInDraft(draft_, row_, form_->Fields());
    if (!edited.ok()) {
      QMessageBox::warning(this, windowTitle(), Q(edited.text));
      return;
    }
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(form_, 1);
  layout->addWidget(buttons);
}

}  // namespace velmora::console
