// The export window: a mask file chosen with "Обзор" and, when ticked, the period group.
#include "console/archive_export_dialog_widget.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "views/archive_commands.h"

namespace velmora::console {
namespace {

// The smallest fixed heights without and with the period group; the size hint wins when it is
// larger.
constexpr int kShortHeight = 167;
constexpr int kTallHeight = 267;
// The same formats serve the editors' display and the texts handed to ExportPeriodOf, so what is
// shown is what gets parsed.
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");
const QString kTimeFormat = QStringLiteral("H:mm:ss");

}  // namespace

ArchiveExportDialogWidget::ArchiveExportDialogWidget(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Фильтрация архива"));
  auto* layout = new QVBoxLayout(this);

  layout->addWidget(new QLabel(QStringLiteral("Файл маски:"), this));
  auto* mask_row = new QHBoxLayout;
  mask_ = new QLineEdit(this);
  mask_->setObjectName(QStringLiteral("mask"));
  auto* browse = new QPushButton(QStringLiteral("Обзор"), this);
  mask_row->addWidget(mask_, 1);
  mask_row->addWidget(browse);
  layout->addLayout(mask_row);
  connect(browse, &QPushButton::clicked, this, [this] {
    const QString file = QFileDialog::getOpenFileName(
        this, QString(), QString(), QStringLiteral("Файлы приложений (*.txt);;Все файлы (*)"));
    // A cancelled chooser leaves the field as it was.
    if (!file.isEmpty()) mask_->setText(file);
  });

  period_box_ = new QCheckBox(QStringLiteral("Получить данные определенного периода"), this);
  layout->addWidget(period_box_);

  period_group_ = new QGroupBox(QStringLiteral("Получить данные в периоде:"), this);
  auto* grid = new QGridLayout(period_group_);
  // Both ends start at today, 12:00:00, so an untouched period begins and ends at the same moment.
  const QDate today = QDate::currentDate();
  const QTime noon(12, 0, 0);
  // The editors are parented to the group, so they hide and show with it.
  auto date_edit = [&] {
    auto* e = new QDateEdit(today, period_group_);
    e->setDisplayFormat(kDateFormat);
    e->setCalendarPopup(true);
    return e;
  };
  auto time_edit = [&] {
    auto* e = new QTimeEdit(noon, period_group_);
    e->setDisplayFormat(kTimeFormat);
    return e;
  };
  from_date_ = date_edit();
  from_time_ = time_edit();
  to_date_ = date_edit();
  to_time_ = time_edit();
  grid->addWidget(new QLabel(QStringLiteral("С:"), period_group_), 0, 0);
  grid->addWidget(from_date_, 0, 1);
  grid->addWidget(from_time_, 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("По:"), period_group_), 1, 0);
  grid->addWidget(to_date_, 1, 1);
  grid->addWidget(to_time_, 1, 2);
  layout->addWidget(period_group_);
  layout->addStretch(1);

  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("Сохранить"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  connect(period_box_, &QCheckBox::toggled, this, &ArchiveExportDialogWidget::ShowPeriod);
  setMinimumWidth(420);
  // Called once here so that the window starts with the group hidden and at the short height; the
  // checkbox drives it afterwards.
  ShowPeriod(false);
}

void ArchiveExportDialogWidget::ShowPeriod(bool shown) {
  period_group_->setVisible(shown);
  // The window grows by the group's height, as the period asks.
  setFixedHeight(shown ? std::max(kTallHeight, sizeHint().height())
                       : std::max(kShortHeight, sizeHint().height()));
}

// The text is trimmed, so a field of spaces means no mask.
QString ArchiveExportDialogWidget::maskFile() const { return mask_->text().trimmed(); }

bool ArchiveExportDialogWidget::periodWanted() const { return period_box_->isChecked(); }

std::optional<ExportPeriod> ArchiveExportDialogWidget::period() const {
  // The four fields go as texts in the display formats. A start at 12:00:00 and an end at 11:00:00
  // on the same day gives no period.
  return views::ExportPeriodOf(from_date_->date().toString(kDateFormat).toStdString(),
                               from_time_->time().toString(kTimeFormat).toStdString(),
                               to_date_->date().toString(kDateFormat).toStdString(),
                               to_time_->time().toString(kTimeFormat).toStdString());
}

}  // namespace velmora::console
