// The model matrix view and its cell painter.
#include "console/model_matrix_view.h"
#include "console/choice_box.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace velmora::console {
namespace {

// Custom roles read by the delegate: the cell's text lines and whether it is a header.
constexpr int kLinesRole = Qt::UserRole + 1;
constexpr int kHeaderRole = Qt::UserRole + 2;

// Inner cells: one line per text piece, 1.5 font heights apart; header cells: one centred line.
class MatrixCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Draws every cell in full: the background colour, a grey 1 px border, the text, and a 2 px
  // highlight frame when selected. `save` and `restore` keep pen and font changes from reaching
  // the next cell.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& ix) const override {
    p->save();
    p->fillRect(option.rect, ix.data(Qt::BackgroundRole).value<QColor>());
    p->setPen(QColor(160, 160, 160));
    p->drawRect(option.rect.adjusted(0, 0, -1, -1));
    p->setPen(Qt::black);
    const QStringList lines = ix.data(kLinesRole).toStringList();
    if (ix.data(kHeaderRole).toBool()) {
      QFont f = option.font;
      f.setBold(true);
      p->setFont(f);
      // Header text is shrunk with an ellipsis to the cell width less 2 px on each side.
      p->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::AlignCenter,
                  QFontMetrics(f).elidedText(lines.value(0), Qt::ElideRight, option.rect.width() - 4));
    } else {
      const QFontMetrics fm(option.font);
      // Lines sit 1.5 font heights apart: with a 14 px font height they are 21 px apart, and the
      // first baseline is 4 px plus one ascent below the top.
      const int step = fm.height() * 3 / 2;
      int y = option.rect.top() + 4 + fm.ascent();
      for (const QString& line : lines) {
        p->drawText(option.rect.left() + 4, y, fm.elidedText(line, Qt::ElideRight, option.rect.width() - 8));
        y += step;
      }
    }
    if (option.state & QStyle::State_Selected) {
      p->setPen(QPen(option.palette.highlight().color(), 2));
      p->drawRect(option.rect.adjusted(1, 1, -1, -1));
    }
    p->restore();
  }
};

}  // namespace

void ModelMatrixModel::SetMatrix(views::ModelMatrix matrix) {
  // The same shape keeps the view's selection and scroll position: only the cells change.
  if (matrix.rows == matrix_.rows && matrix.cols == matrix_.cols) {
    matrix_ = std::move(matrix);
    // An empty matrix emits nothing, since there is no cell to name.
    if (matrix_.rows > 0 && matrix_.cols > 0)
      Q_EMIT dataChanged(index(0, 0), index(matrix_.rows - 1, matrix_.cols - 1));
    return;
  }
  // A change of shape needs a full reset, which drops the view's selection.
  beginResetModel();
  matrix_ = std::move(matrix);
  endResetModel();
}

int ModelMatrixModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : matrix_.rows; }
int ModelMatrixModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : matrix_.cols; }

QVariant ModelMatrixModel::data(const QModelIndex& ix, int role) const {
  if (!ix.isValid()) return {};
  const views::MatrixCell& cell = matrix_.at(ix.row(), ix.column());
  switch (role) {
    case Qt::DisplayRole:
    case kLinesRole: {
      QStringList lines;
      for (const auto& l : cell.lines) lines << QString::fromStdString(l);
      // The display role joins the lines with newlines, while the lines role hands the list to the
      // delegate.
      return role == kLinesRole ? QVariant(lines) : QVariant(lines.join(QLatin1Char('\n')));
    }
    case Qt::BackgroundRole:
      return QColor(cell.colour.r, cell.colour.g, cell.colour.b);
    case kHeaderRole:
      return cell.header;
    default:
      return {};
  }
}

ModelMatrixView::ModelMatrixView(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Текущая матрица управления"), this));
  choice_ = new ChoiceBox(this);
  choice_->setMinimumWidth(200);
  top->addWidget(choice_);
  top->addStretch(1);
  layout->addLayout(top);
  grid_ = new QTableView(this);
  model_ = new ModelMatrixModel(this);
  grid_->setModel(model_);
  grid_->setItemDelegate(new MatrixCellDelegate(grid_));
  grid_->horizontalHeader()->hide();
  grid_->verticalHeader()->hide();
  grid_->setShowGrid(false);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(grid_, 1);
  // Combo indices start at 0 and model numbers at 1, so picking the first item emits
  // `modelChosen(1)`.
  connect(choice_, &QComboBox::activated, this, [this](int i) { Q_EMIT modelChosen(i + 1); });
  connect(grid_, &QTableView::doubleClicked, this,
          [this](const QModelIndex& ix) { Q_EMIT cellDoubleClicked(ix.row(), ix.column()); });
}

void ModelMatrixView::ShowMatrix(const views::ModelMatrix& matrix) {
  // Each tick brings the matrix again: nothing changes on screen unless it did.
  if (matrix == model_->matrix() && choice_->count() == static_cast<int>(matrix.models.size())) return;
  // The list is rebuilt only if the names or their count changed. Signals are blocked so the
  // rebuild sends none.
  if (matrix.models != model_->matrix().models || choice_->count() != static_cast<int>(matrix.models.size())) {
    const QSignalBlocker block(choice_);
    choice_->clear();
    for (const auto& name : matrix.models) choice_->addItem(QString::fromStdString(name));
  }
  // `model` counts from 1; a 0 would select index −1, which leaves the combo with no current item.
  if (choice_->currentIndex() != matrix.model - 1) {
    const QSignalBlocker block(choice_);
    choice_->setCurrentIndex(matrix.model - 1);
  }
  model_->SetMatrix(matrix);
  // Sizes are set after `SetMatrix` so the rows and columns exist. Every row and column is
  // indexed, so `rowHeights` and `colWidths` need at least `rows` and `cols` entries.
  for (int r = 0; r < matrix.rows; ++r) grid_->setRowHeight(r, matrix.rowHeights[r]);
  for (int c = 0; c < matrix.cols; ++c) grid_->setColumnWidth(c, matrix.colWidths[c]);
}

}  // namespace velmora::console
