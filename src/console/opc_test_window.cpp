// The OPC test window and its test thread.
#include "console/opc_test_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>
#include <memory>

namespace velmora::console {
namespace {

// A one-row grid holding the captions a and b: the first column stretches, the second fits its
// text, and no cell can be edited.
QTableWidget* Grid(QWidget* parent, const QString& a, const QString& b) {
  auto* g = new QTableWidget(1, 2, parent);
  g->horizontalHeader()->hide();
  g->verticalHeader()->hide();
  g->setItem(0, 0, new QTableWidgetItem(a));
  g->setItem(0, 1, new QTableWidgetItem(b));
  g->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  g->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  return g;
}

// Row 0 of the rows is the header, drawn bold on grey; in column 1 a value starting with NotOK is
// red and one starting with Ok green. At least one row is kept, and cells past the second column
// are ignored.
void Fill(QTableWidget* g, const std::vector<std::vector<std::string>>& rows) {
  g->setRowCount(std::max<int>(1, static_cast<int>(rows.size())));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r)
    for (int c = 0; c < 2 && c < static_cast<int>(rows[r].size()); ++c) {
      auto* item = new QTableWidgetItem(QString::fromStdString(rows[r][c]));
      if (r == 0) {
        QFont f = item->font();
        f.setBold(true);
        item->setFont(f);
        item->setBackground(QColor(230, 230, 230));
      } else if (c == 1 && rows[r][c].rfind("NotOK", 0) == 0) {
        item->setForeground(QColor(190, 0, 0));
      } else if (c == 1 && rows[r][c].rfind("Ok", 0) == 0) {
        item->setForeground(QColor(0, 120, 0));
      }
      g->setItem(r, c, item);
    }
}

}  // namespace

OpcTestWindow::OpcTestWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QStringLiteral("OPCtest"));
  auto* layout = new QVBoxLayout(this);
  state_ = new QLabel(this);
  layout->addWidget(state_);
  auto* grids = new QHBoxLayout;
  servers_ = Grid(this, QStringLiteral("Имя Сервера"), QStringLiteral("Состояние"));
  links_ = Grid(this, QStringLiteral("Параметр для связи"), QStringLiteral("Состояние"));
  grids->addWidget(servers_, 2);
  grids->addWidget(links_, 3);
  layout->addLayout(grids, 1);
  resize(900, 420);
}

// The plan and a shared result holder are copied into the thread's lambda, so the result lives for
// as long as either the thread or the finished handler needs it.
void OpcTestWindow::StartTest(const views::OpcTestPlan& plan) {
  running_ = true;
  state_->setText(QStringLiteral("Проверка подключения..."));
  auto result = std::make_shared<views::OpcTestResult>();
  // The guard lets the handler see that the window was deleted while the test ran, and then do
  // nothing.
  QPointer<OpcTestWindow> self(this);
  QThread* thread = QThread::create([plan, result] { *result = views::RunOpcTestOnBackends(plan); });
  // The thread deletes itself once finished; the second connection has the window as context, so
  // the grids are filled on the window's thread.
  connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  connect(thread, &QThread::finished, this, [self, result] {
    if (!self) return;
    self->running_ = false;
    self->ShowResult(*result);
    Q_EMIT self->finished();
  });
  thread->start();
}

void OpcTestWindow::ShowResult(const views::OpcTestResult& result) {
  // A non-empty message is shown instead of a result, and the grids keep what they showed before.
  if (!result.message.empty()) {
    state_->setText(QString::fromStdString(result.message));
    return;
  }
  state_->setText(QStringLiteral("Проверка завершена"));
  Fill(servers_, result.serverRows);
  Fill(links_, result.linkRows);
}

// Closing cuts both grids back to their first row, so a reopened window does not show the last
// test's rows.
void OpcTestWindow::closeEvent(QCloseEvent* event) {
  servers_->setRowCount(1);
  links_->setRowCount(1);
  QWidget::closeEvent(event);
}

void OpcTestWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace velmora::console
