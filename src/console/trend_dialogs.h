// The trend view's dialogs: the date range, the page editor "Выбор переменной" and the trend editor.
#pragma once

#include <QDialog>
#include <random>

#include "views/trend_axes.h"
#include "views/trend_editors.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTimeEdit;

namespace velmora::console {

class GridModel;

// "Задать диапазон": a date and a time picker for each end, "Ок" and "Отмена".
class DateRangeDialog : public QDialog {
  Q_OBJECT
 public:
  DateRangeDialog(const views::DateRange& preset, QWidget* parent = nullptr);
  views::DateRange Range() const;

 private:
  QDateEdit* start_date_;
  QTimeEdit* start_time_;
  QDateEdit* end_date_;
  QTimeEdit* end_time_;
};

// The set, type, variable and parameter lists both editors share, with unit, remark and colour.
class TrendFieldsForm : public QWidget {
  Q_OBJECT
 public:
  TrendFieldsForm(const views::TrendCatalogue& catalogue, bool multiLineRemark, QWidget* parent = nullptr);
  // Fills the variable list for the chosen set and type (nothing selected).
  void FillVariables();
  // Selects: type item, variable (its number), parameter key.
  void Preset(const views::DraftTrend& trend);
  views::TrendFields Fields() const;
  void ClearTexts();
  void SetColour(uint32_t color);
  uint32_t colour() const { return colour_; }

  QComboBox* sets() const { return sets_; }
  QComboBox* types() const { return types_; }
  QListWidget* variables() const { return vars_; }
  QListWidget* parameters() const { return params_; }
  QLineEdit* unit() const { return unit_; }

 private:
  void FillParameters();
  void ChooseColour();

  const views::TrendCatalogue& catalogue_;
  QComboBox* sets_;
  QComboBox* types_;
  QListWidget* vars_;
  QListWidget* params_;
  QLineEdit* unit_;
  QLineEdit* remark_line_ = nullptr;
  QPlainTextEdit* remark_text_ = nullptr;
  QPushButton* swatch_;
  uint32_t colour_ = views::kSkyBlue;
};

// "Выбор переменной": edits a working copy of the page; "Сохранить" accepts it.
class PageEditorDialog : public QDialog {
  Q_OBJECT
 public:
  PageEditorDialog(views::TrendCatalogue catalogue, views::PageDraft draft, QWidget* parent = nullptr);
  const views::PageDraft& draft() const { return draft_; }
  TrendFieldsForm* form() const { return form_; }
  QTableView* grid() const { return grid_; }
  // "Добавить"; returns the message shown ("" when the trend was added).
  QString Add();
  // The grid's popup menu items for row `row`.
  void DeleteRow(int row);
  void EditRow(int row);

 private:
  void RefreshGrid();

  views::TrendCatalogue catalogue_;
  views::PageDraft draft_;
  TrendFieldsForm* form_;
  QTableView* grid_;
  GridModel* grid_model_;
  std::mt19937 rng_{std::random_device{}()};
};

// The trend editor of one trend of the working copy; "Сохранить" writes it back.
class TrendEditorDialog : public QDialog {
  Q_OBJECT
 public:
  TrendEditorDialog(const views::TrendCatalogue& catalogue, views::PageDraft& draft, int row,
                    QWidget* parent = nullptr);

 private:
  views::PageDraft& draft_;
  int row_;
  TrendFieldsForm* form_;
};

}  // namespace velmora::console
