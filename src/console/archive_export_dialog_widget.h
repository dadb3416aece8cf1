// ArchiveExportDialogWidget "Фильтрация архива": the export window (mask file and an optional period).
#pragma once

#include <QDialog>
#include <optional>

#include "history/archive_export.h"

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QTimeEdit;

namespace velmora::console {

class ArchiveExportDialogWidget : public QDialog {
  Q_OBJECT
 public:
  explicit ArchiveExportDialogWidget(QWidget* parent = nullptr);

  // The mask file's path; empty for none.
  QString maskFile() const;
  // Whether "Получить данные определенного периода" is ticked.
  bool periodWanted() const;
  // The period of the four fields; nothing when the end is before the start.
  std::optional<ExportPeriod> period() const;

  QLineEdit* maskEdit() const { return mask_; }
  QCheckBox* periodBox() const { return period_box_; }

 private:
  void ShowPeriod(bool shown);

  QLineEdit* mask_;
  QCheckBox* period_box_;
  QGroupBox* period_group_;
  QDateEdit* from_date_;
  QTimeEdit* from_time_;
  QDateEdit* to_date_;
  QTimeEdit* to_time_;
};

}  // namespace velmora::console
