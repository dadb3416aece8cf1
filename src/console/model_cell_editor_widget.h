// ModelCellEditorWidget: the model cell editor page (link kind, its panel, "OK" and "Назад") and the picture
// of W(s) drawn from the cell's own numerator, denominator, gain and dead time.
#pragma once

#include <QWidget>

#include "views/model_cell_editor.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace velmora::console {

// W(s) = K · N(s) / D(s) · e^(−τs), laid out as a fraction with superscript powers.
class TransferFunctionPicture : public QWidget {
  Q_OBJECT
 public:
  explicit TransferFunctionPicture(QWidget* parent = nullptr);
  void SetFunction(const QString& gain, const QString& num, const QString& denum, const QString& delay);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString gain_, num_, denum_, delay_;
};

class ModelCellEditorWidget : public QWidget {
  Q_OBJECT
 public:
  explicit ModelCellEditorWidget(QWidget* parent = nullptr);

  // Shows the editor's state: title, kind, fields and check result.
  void ShowEditor(const views::CellEditor& editor);
  // The state with the fields as the operator left them.
  views::CellEditor Editor() const;
  // Shows the result of "Проверка" in the box of the kind shown.
  void ShowCheckResult(const QString& text);

  QRadioButton* kindButton(views::LinkKind kind) const;
  QCheckBox* controlBox() const { return control_; }
  QCheckBox* kFunctionBox() const { return kfunction_; }
  QLineEdit* gainEdit() const { return lin_k_; }
  QLineEdit* offsetEdit() const { return lin_c_; }
  QLineEdit* tfGainEdit() const { return tf_k_; }
  QLineEdit* numEdit() const { return tf_num_; }
  QLineEdit* denumEdit() const { return tf_denum_; }
  QLineEdit* delayEdit() const { return tf_delay_; }
  QLineEdit* tfOffsetEdit() const { return tf_c_; }
  QLineEdit* expressionEdit() const { return alg_expr_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* backButton() const { return back_; }
  TransferFunctionPicture* picture() const { return picture_; }

 Q_SIGNALS:
  void okRequested();
  void backRequested();
  // "Проверка": the expression (or K) field is to be stored and checked.
  void checkRequested();
  // "К - функция" ticked or cleared: stored at once.
  void kFunctionToggled(bool on);

 protected:
  // Escape leaves as "Назад" does: nothing stored.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ShowKind(views::LinkKind kind);
  void UpdatePicture();

  views::CellEditor editor_;
  QLabel* title_;
  QButtonGroup* kinds_;
  QCheckBox* control_;
  QStackedWidget* panels_;
  QLineEdit* lin_k_;
  QLineEdit* lin_c_;
  QLineEdit* alg_expr_;
  QPlainTextEdit* alg_result_;
  TransferFunctionPicture* picture_;
  QLineEdit* tf_k_;
  QLineEdit* tf_num_;
  QLineEdit* tf_denum_;
  QLineEdit* tf_delay_;
  QLineEdit* tf_c_;
  QCheckBox* kfunction_;
  QWidget* kbox_;
  QLabel* tf_result_;
  QPushButton* ok_;
  QPushButton* back_;
};

}  // namespace velmora::console
