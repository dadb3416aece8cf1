// The model cell editor page and the W(s) picture.
#include "console/model_cell_editor_widget.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "model/number_text.h"

namespace velmora::console {
namespace {

using views::LinkKind;

// Order of the radio buttons from top to bottom. Each button's id in the group is its kind's
// integer value, so `idClicked` maps back to the kind by a plain cast.
constexpr LinkKind kKinds[] = {LinkKind::Equality, LinkKind::Linear, LinkKind::Algebraic, LinkKind::Transfer,
                               LinkKind::None};
// Stacked panel of each kind: equality and none show an empty panel.
int PanelOf(LinkKind kind) {
  // These indices follow the order in which the constructor adds the panels: 0 is the empty one,
  // then linear, algebraic and transfer.
  switch (kind) {
    case LinkKind::Linear:
      return 1;
    case LinkKind::Algebraic:
      return 2;
    case LinkKind::Transfer:
      return 3;
    default:
      return 0;
  }
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A number field that takes only what the tolerant real parser reads.
QLineEdit* NumberEdit(QWidget* parent) {
  auto* e = new QLineEdit(parent);
  // Accepts partial text while typing, such as "-", "3," or "1e", and the empty text too; both '.'
  // and ',' are accepted as the decimal mark.
  static const QRegularExpression number(QStringLiteral("[-+]?[0-9]*([.,][0-9]*)?([eE][-+]?[0-9]*)?"));
  e->setValidator(new QRegularExpressionValidator(number, e));
  return e;
}

// A coefficient list: numbers separated by blanks.
QLineEdit* ListEdit(QWidget* parent) {
  auto* e = new QLineEdit(parent);
  // Allows only signs, digits, separators, exponent letters and blanks, up to 255 characters.
  static const QRegularExpression list(QStringLiteral("[-+0-9.,eE ]*"));
  e->setValidator(new QRegularExpressionValidator(list, e));
  e->setMaxLength(255);
  return e;
}

// One polynomial's terms from a coefficient text, highest power first.
struct Term {
  QString coefficient;  // without its sign; empty for a unit coefficient of s
  bool negative = false;
  int power = 0;
};

std::vector<Term> Terms(const QString& text) {
  // Coefficients run from the highest power down, so "1 2 3" gives powers 2, 1 and 0, drawn as s²
  // + 2·s + 3.
  const std::vector<double> c = TextToRealList(text.toStdString());
  std::vector<Term> terms;
  const int n = static_cast<int>(c.size());
  for (int i = 0; i < n; ++i) {
    const double v = c[i];
    // Zero coefficients are dropped unless there is only one coefficient. So "0 1" leaves one
    // term, 1 at power 0.
    if (v == 0 && n > 1) continue;
    Term t;
    t.negative = v < 0;
    t.power = n - 1 - i;
    const double a = v < 0 ? -v : v;
    // A magnitude of 1 is left out only next to s: −1 at power 1 draws as "−s", while 1 at power 0
    // stays "1".
    t.coefficient = (a == 1 && t.power > 0) ? QString() : Q(RealToText(a));
    terms.push_back(t);
  }
  // If every term was dropped, as with "0 0", the polynomial reads as a single 0.
  if (terms.empty()) terms.push_back({QStringLiteral("0"), false, 0});
  return terms;
}

// Draws a polynomial at (x, baseline) or, with draw false, only measures it; returns its width.
int Polynomial(QPainter& p, const std::vector<Term>& terms, int x, int baseline, bool draw) {
  // Widths come from the same metrics whether or not the terms are drawn, so the measuring pass
  // and the drawing pass agree. The painter's font goes back to `base` after each exponent.
  const QFont base = p.font();
  QFont sup = base;
  sup.setPointSizeF(base.pointSizeF() * 0.7);
  const QFontMetrics fm(base), sm(sup);
  int w = 0;
  for (std::size_t i = 0; i < terms.size(); ++i) {
    const Term& t = terms[i];
    // Only the first term's minus sign sits right against it; later terms get an operator with a
    // space on each side.
    QString lead = i == 0 ? (t.negative ? QStringLiteral("−") : QString())
                          : (t.negative ? QStringLiteral(" − ") : QStringLiteral(" + "));
    QString body = lead + t.coefficient;
    if (t.power > 0) body += t.coefficient.isEmpty() ? QStringLiteral("s") : QStringLiteral("·s");
    if (draw) p.drawText(x + w, baseline, body);
    w += fm.horizontalAdvance(body);
    // Only powers of 2 and above get a superscript: 70% size, raised by half the base ascent.
    if (t.power > 1) {
      const QString e = QString::number(t.power);
      if (draw) {
        p.setFont(sup);
        p.drawText(x + w, baseline - fm.ascent() / 2, e);
        p.setFont(base);
      }
      w += sm.horizontalAdvance(e);
    }
  }
  return w;
}

}  // namespace

TransferFunctionPicture::TransferFunctionPicture(QWidget* parent) : QWidget(parent) {
  setMinimumHeight(90);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
}

void TransferFunctionPicture::SetFunction(const QString& gain, const QString& num, const QString& denum,
                                          const QString& delay) {
  gain_ = gain;
  num_ = num;
  denum_ = denum;
  delay_ = delay;
  update();
}

QSize TransferFunctionPicture::sizeHint() const { return {420, 90}; }

void TransferFunctionPicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QFont f = font();
  f.setPointSizeF(f.pointSizeF() * 1.2);
  p.setFont(f);
  const QFontMetrics fm(f);
  // `mid` is the fraction bar's height. The numerator's baseline is 6 px above it, and the
  // denominator's baseline is one ascent plus 6 px below it, so its glyphs start just under the
  // bar.
  const int mid = height() / 2;
  const int text_base = mid + fm.ascent() / 2 - 2;
  int x = 10;
  const QString lhs = QStringLiteral("W(s) = ") + gain_ + QStringLiteral(" · ");
  p.drawText(x, text_base, lhs);
  x += fm.horizontalAdvance(lhs);
  const auto num = Terms(num_), den = Terms(denum_);
  // Measures at (0, 0) with `draw` false, which paints nothing. The bar is the wider width plus 8
  // px, and each polynomial is centred on it: widths 40 and 60 give a 68 px bar, with offsets of
  // 14 and 4.
  const int wn = Polynomial(p, num, 0, 0, false), wd = Polynomial(p, den, 0, 0, false);
  const int wf = std::max(wn, wd) + 8;
  Polynomial(p, num, x + (wf - wn) / 2, mid - 6, true);
  p.drawLine(x, mid, x + wf, mid);
  Polynomial(p, den, x + (wf - wd) / 2, mid + 6 + fm.ascent(), true);
  x += wf + 6;
  // The delay factor appears only when the parsed delay is non-zero. Its exponent shows the
  // delay's text as typed, not the parsed number.
  const double tau = TextToReal(delay_.toStdString());
  if (tau != 0) {
    p.drawText(x, text_base, QStringLiteral("· e"));
    x += fm.horizontalAdvance(QStringLiteral("· e"));
    QFont sup = f;
    sup.setPointSizeF(f.pointSizeF() * 0.7);
    p.setFont(sup);
    p.drawText(x, text_base - fm.ascent() / 2, QStringLiteral("−") + delay_ + QStringLiteral("s"));
  }
}

ModelCellEditorWidget::ModelCellEditorWidget(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  title_ = new QLabel(this);
  QFont tf = title_->font();
  tf.setBold(true);
  tf.setPointSizeF(tf.pointSizeF() * 1.2);
  title_->setFont(tf);
  layout->addWidget(title_);

  auto* body = new QHBoxLayout;
  auto* kinds_box = new QGroupBox(QStringLiteral("Вид связи"), this);
  auto* kinds_layout = new QGridLayout(kinds_box);
  kinds_ = new QButtonGroup(this);
  int row = 0;
  for (LinkKind k : kKinds) {
    auto* b = new QRadioButton(Q(std::string(views::LinkKindCaption(k))), kinds_box);
    kinds_->addButton(b, static_cast<int>(k));
    kinds_layout->addWidget(b, row, 0);
    kinds_layout->addWidget(new QLabel(Q(std::string(views::LinkKindFormula(k))), kinds_box), row, 1);
    ++row;
  }
  control_ = new QCheckBox(QStringLiteral("применить в управлении"), kinds_box);
  kinds_layout->addWidget(control_, row, 0, 1, 2);
  kinds_layout->setRowStretch(row + 1, 1);
  body->addWidget(kinds_box);

  panels_ = new QStackedWidget(this);
  // Panel 0 is empty and is shown for equality and none.
  panels_->addWidget(new QWidget(panels_));
  // Linear.
  auto* lin = new QWidget(panels_);
  auto* lin_form = new QFormLayout(lin);
  lin_k_ = NumberEdit(lin);
  lin_c_ = NumberEdit(lin);
  lin_form->addRow(new QLabel(QStringLiteral("Коэффициент усиления"), lin));
  lin_form->addRow(QStringLiteral("К ="), lin_k_);
  lin_form->addRow(new QLabel(QStringLiteral("Свободный член"), lin));
  lin_form->addRow(QStringLiteral("а ="), lin_c_);
  panels_->addWidget(lin);
  // Algebraic.
  auto* alg = new QWidget(panels_);
  auto* alg_layout = new QVBoxLayout(alg);
  alg_layout->addWidget(new QLabel(QStringLiteral("Вид функции"), alg));
  auto* alg_row = new QHBoxLayout;
  alg_row->addWidget(new QLabel(QStringLiteral("Output ="), alg));
  alg_expr_ = new QLineEdit(alg);
  alg_expr_->setMaxLength(255);
  alg_row->addWidget(alg_expr_, 1);
  alg_layout->addLayout(alg_row);
  auto* alg_buttons = new QHBoxLayout;
  auto* alg_subst = new QPushButton(QStringLiteral("Подстановка имени Х"), alg);
  alg_subst->setToolTip(QStringLiteral("Подставляет в выражение для К имя входной переменной"));
  auto* alg_check = new QPushButton(QStringLiteral("Проверка"), alg);
  alg_buttons->addWidget(alg_subst);
  alg_buttons->addWidget(alg_check);
  alg_buttons->addStretch(1);
  alg_layout->addLayout(alg_buttons);
  alg_result_ = new QPlainTextEdit(alg);
  alg_result_->setReadOnly(true);
  alg_layout->addWidget(alg_result_, 1);
  panels_->addWidget(alg);
  // Transfer function.
  auto* tfw = new QWidget(panels_);
  auto* tf_layout = new QVBoxLayout(tfw);
  picture_ = new TransferFunctionPicture(tfw);
  tf_layout->addWidget(picture_);
  auto* tf_form = new QFormLayout;
  // Unlike the other number fields, this one has no validator, because with "К - функция" ticked
  // it holds an expression instead of a number.
  tf_k_ = new QLineEdit(tfw);
  tf_num_ = ListEdit(tfw);
  tf_denum_ = ListEdit(tfw);
  tf_delay_ = NumberEdit(tfw);
  tf_c_ = NumberEdit(tfw);
  kfunction_ = new QCheckBox(QStringLiteral("К - функция"), tfw);
  auto* k_row = new QHBoxLayout;
  k_row->addWidget(tf_k_, 1);
  k_row->addWidget(kfunction_);
  tf_form->addRow(QStringLiteral("Коэффициент усиления  К ="), k_row);
  tf_form->addRow(QStringLiteral("Коэффициенты числителя"), tf_num_);
  tf_form->addRow(QStringLiteral("Коэффициенты знаменателя"), tf_denum_);
  tf_form->addRow(QStringLiteral("Запаздывание"), tf_delay_);
  tf_form->addRow(QStringLiteral("Свободный член"), tf_c_);
  tf_layout->addLayout(tf_form);
  kbox_ = new QGroupBox(QStringLiteral("Требуется предварительная проверка корректности функции К:"), tfw);
  auto* kbox_layout = new QHBoxLayout(kbox_);
  auto* tf_subst = new QPushButton(QStringLiteral("Подстановка имени Х"), kbox_);
  tf_subst->setToolTip(QStringLiteral("Подставляет в выражение для К имя входной переменной"));
  auto* tf_check = new QPushButton(QStringLiteral("Проверка"), kbox_);
  tf_check->setToolTip(QStringLiteral("Проверка правильности выражения для К"));
  kbox_layout->addWidget(tf_subst);
  kbox_layout->addWidget(tf_check);
  kbox_layout->addWidget(new QLabel(QStringLiteral("Результаты проверки:"), kbox_));
  tf_result_ = new QLabel(kbox_);
  tf_result_->setWordWrap(true);
  kbox_layout->addWidget(tf_result_, 1);
  tf_layout->addWidget(kbox_);
  tf_layout->addStretch(1);
  panels_->addWidget(tfw);
  body->addWidget(panels_, 1);
  layout->addLayout(body, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setToolTip(QStringLiteral("Подтвердить изменения"));
  back_ = new QPushButton(QStringLiteral("Назад"), this);
  buttons->addWidget(ok_);
  buttons->addWidget(back_);
  layout->addLayout(buttons);

  // The button id is the kind's integer value, so the cast gets the kind back.
  connect(kinds_, &QButtonGroup::idClicked, this, [this](int id) { ShowKind(static_cast<LinkKind>(id)); });
  connect(ok_, &QPushButton::clicked, this, [this] { Q_EMIT okRequested(); });
  connect(back_, &QPushButton::clicked, this, [this] { Q_EMIT backRequested(); });
  // Appends the input variable's name at the end of the text, not at the cursor.
  connect(alg_subst, &QPushButton::clicked, this,
          [this] { alg_expr_->setText(alg_expr_->text() + Q(editor_.inputName)); });
  connect(tf_subst, &QPushButton::clicked, this,
          [this] { tf_k_->setText(tf_k_->text() + Q(editor_.inputName)); });
  connect(alg_check, &QPushButton::clicked, this, [this] { Q_EMIT checkRequested(); });
  connect(tf_check, &QPushButton::clicked, this, [this] { Q_EMIT checkRequested(); });
  // `clicked` fires only for the operator's click, not for `setChecked` in `ShowEditor`, so
  // showing a state never emits `kFunctionToggled`.
  connect(kfunction_, &QCheckBox::clicked, this, [this](bool on) {
    kbox_->setVisible(on);
    UpdatePicture();
    Q_EMIT kFunctionToggled(on);
  });
  // The offset field isn't connected because the picture doesn't show it.
  for (QLineEdit* e : {tf_k_, tf_num_, tf_denum_, tf_delay_})
    connect(e, &QLineEdit::textChanged, this, [this] { UpdatePicture(); });
}

QRadioButton* ModelCellEditorWidget::kindButton(LinkKind kind) const {
  return static_cast<QRadioButton*>(kinds_->button(static_cast<int>(kind)));
}

// `Editor()` uses `editor_.kind` to decide which panel's fields it reads.
void ModelCellEditorWidget::ShowKind(LinkKind kind) {
  editor_.kind = kind;
  panels_->setCurrentIndex(PanelOf(kind));
}

void ModelCellEditorWidget::UpdatePicture() {
  // With "К - функция" ticked, the picture shows the gain as K(x) instead of the field's text.
  picture_->SetFunction(kfunction_->isChecked() ? QStringLiteral("K(x)") : tf_k_->text(), tf_num_->text(),
                        tf_denum_->text(), tf_delay_->text());
}

// The whole state is stored first so that `Editor()` can start from it. Checking a radio button
// programmatically doesn't emit `idClicked`, so `ShowKind` is called directly. The transfer gain
// field shows the expression or K, depending on `kFunction`.
void ModelCellEditorWidget::ShowEditor(const views::CellEditor& e) {
  editor_ = e;
  title_->setText(Q(e.title));
  kindButton(e.kind)->setChecked(true);
  ShowKind(e.kind);
  control_->setVisible(e.controlShown);
  control_->setChecked(e.control);
  lin_k_->setText(Q(e.k));
  lin_c_->setText(Q(e.c));
  alg_expr_->setText(Q(e.expression));
  alg_result_->setPlainText(Q(e.checkResult));
  tf_k_->setText(Q(e.kFunction ? e.expression : e.k));
  tf_num_->setText(Q(e.num));
  tf_denum_->setText(Q(e.denum));
  tf_delay_->setText(Q(e.timeDelay));
  tf_c_->setText(Q(e.c));
  kfunction_->setChecked(e.kFunction);
  kbox_->setVisible(e.kFunction);
  tf_result_->setText(Q(e.checkResult));
  UpdatePicture();
}

// Numerator, denominator, delay and both tick boxes are always read from their fields. The other
// fields come only from the kind shown: for Linear, K and the offset come from the linear panel,
// and for Transfer with K as a function, only the expression changes while K keeps its stored
// value.
views::CellEditor ModelCellEditorWidget::Editor() const {
  views::CellEditor e = editor_;
  e.control = control_->isChecked();
  e.kFunction = kfunction_->isChecked();
  e.num = tf_num_->text().toStdString();
  e.denum = tf_denum_->text().toStdString();
  e.timeDelay = tf_delay_->text().toStdString();
  if (e.kind == LinkKind::Linear) {
    e.k = lin_k_->text().toStdString();
    e.c = lin_c_->text().toStdString();
  } else if (e.kind == LinkKind::Transfer) {
    e.c = tf_c_->text().toStdString();
    if (e.kFunction)
      e.expression = tf_k_->text().toStdString();
    else
      e.k = tf_k_->text().toStdString();
  } else if (e.kind == LinkKind::Algebraic) {
    e.expression = alg_expr_->text().toStdString();
  }
  return e;
}

// Stored as well, so a later `Editor()` carries the result. Both result boxes get the same text.
void ModelCellEditorWidget::ShowCheckResult(const QString& text) {
  editor_.checkResult = text.toStdString();
  alg_result_->setPlainText(text);
  tf_result_->setText(text);
}

// Escape clicks "Назад", so `backRequested` is emitted just as for the button.
void ModelCellEditorWidget::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    back_->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace velmora::console
