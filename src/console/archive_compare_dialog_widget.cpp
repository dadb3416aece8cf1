// The archive comparison window: the question, the grid of both processors and three answers.
#include "console/archive_compare_dialog_widget.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace velmora::console {
namespace {

// fromStdString reads the text as UTF-8.
QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

ArchiveCompareDialogWidget::ArchiveCompareDialogWidget(const QString& processor,
                                                       const ArchiveQuestion& question, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Архив процессора ") + processor);
  auto* layout = new QVBoxLayout(this);
  auto* ask = new QLabel(QStringLiteral("Уверены, что хотите загрузить архив?"), this);
  QFont bold = ask->font();
  bold.setBold(true);
  ask->setFont(bold);
  layout->addWidget(ask);
  layout->addWidget(new QLabel(QStringLiteral("Старый файл будет удален"), this));

  // The captions row of the grid becomes the column headers, the first column the row headers.
  const auto& grid = question.grid;
  // The question's grid must have at least six rows of three cells. Row 0 holds the captions, and
  // rows 1 to 5 hold a row label in cell 0 and the two processors' values. For example, grid[3][2]
  // lands in table cell (2, 1).
  auto* table = new QTableWidget(5, 2, this);
  table->setObjectName(QStringLiteral("comparison"));
  table->setHorizontalHeaderLabels({Q(grid[0][1]), Q(grid[0][2])});
  QStringList rows;
  for (int r = 1; r < 6; ++r) {
    rows << Q(grid[static_cast<std::size_t>(r)][0]);
    for (int c = 1; c < 3; ++c) {
      auto* item = new QTableWidgetItem(Q(grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]));
      // With only ItemIsEnabled, a cell can be neither selected nor edited.
      item->setFlags(Qt::ItemIsEnabled);
      table->setItem(r - 1, c - 1, item);
    }
  }
  table->setVerticalHeaderLabels(rows);
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionMode(QAbstractItemView::NoSelection);
  table->setFocusPolicy(Qt::NoFocus);
  table->setMinimumWidth(560);
  table->resizeRowsToContents();
  // The height is the header, the frame top and bottom, and every row, so all five rows show
  // without a scroll bar.
  int height = table->horizontalHeader()->sizeHint().height() + 2 * table->frameWidth();
  for (int r = 0; r < table->rowCount(); ++r) height += table->rowHeight(r);
  table->setFixedHeight(height);
  layout->addWidget(table);

  // Rows that could not be read are said below the grid.
  const auto skipped = question.text.find("Skipped: ");
  if (skipped != std::string::npos) {
    auto* note = new QLabel(Q(question.text.substr(skipped)).trimmed(), this);
    note->setWordWrap(true);
    layout->addWidget(note);
  }

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* keep = buttons->addButton(QStringLiteral("Сохранить"), QDialogButtonBox::AcceptRole);
  QPushButton* fresh = buttons->addButton(QStringLiteral("Создать новый"), QDialogButtonBox::DestructiveRole);
  QPushButton* cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
  keep->setObjectName(QStringLiteral("keep"));
  fresh->setObjectName(QStringLiteral("createNew"));
  cancel->setObjectName(QStringLiteral("cancel"));
  // Keep and Create new both accept, so the exec result alone cannot tell them apart, and the
  // caller reads choice().
  connect(keep, &QPushButton::clicked, this, [this] {
    choice_ = ArchiveChoice::Keep;
    accept();
  });
  connect(fresh, &QPushButton::clicked, this, [this] {
    choice_ = ArchiveChoice::CreateNew;
    accept();
  });
  // Cancel rejects and leaves choice_ at its default, Cancel.
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  layout->addWidget(buttons);
}

}  // namespace velmora::console
