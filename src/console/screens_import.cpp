// Drives the import window through its real widgets and grabs it.
#include "console/screens_import.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPixmap>
#include <QProgressBar>
#include <QTableView>
#include <QTimer>

#include "console/column_naming_dialog_widget.h"
#include "console/console_session.h"
#include "console/table_import_window.h"
#include "console/table_load_window.h"
#include "views/console_view.h"

namespace velmora::console {
namespace {

QString Grab(QWidget& w, const QDir& dir, const QString& name) {
  QApplication::processEvents();
  const QString path = dir.filePath(name);
  return w.grab().save(path, "PNG") ? path : QString();
}

// Answers the next naming dialog with the item of that text (typed when there is none), after a
// picture of it when `picture` is given.
void AnswerNextNaming(const QString& text, const QDir& dir, QString* picture) {
  QTimer::singleShot(0, [text, dir, picture] {
    auto* dialog = qobject_cast<ColumnNamingDialogWidget*>(QApplication::activeModalWidget());
    if (!dialog) return;
    const int item = dialog->combo()->findText(text);
    if (item >= 0)
      dialog->combo()->setCurrentIndex(item);
    else
      dialog->combo()->setEditText(text);
    if (picture) *picture = Grab(*dialog, dir, QStringLiteral("31-import-name.png"));
    dialog->accept();
  });
}

}  // namespace

QStringList CaptureImportScreens(ConsoleSession& session, const QDir& dir) {
  QStringList files;
  std::filesystem::path table;
  session.RunAndWait([&table](Station& st, views::ConsoleView&) {
    if (const TApp* app = st.ctx.apps.find(1))
      table = std::filesystem::path(app->FilePath).parent_path() / "fractionator_table.xls";
  });
  if (table.empty() || !std::filesystem::exists(table)) return files;

  TableImportWindow* window = nullptr;
  session.window().OpenTableImport(1, 1, [&window](TableImportWindow* w) { window = w; });
  QElapsedTimer waited;
  waited.start();
  while (!window && waited.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 50);
  if (!window) return files;
  window->resize(1300, 700);
  window->ChooseFile(QString::fromStdString(table.string()));

  window->PressMarkButton(kMarkTitle);
  window->ClickCell(2, 3);
  window->PressMarkButton(kMarkData);
  window->ClickCell(3, 1);
  window->PressMarkButton(kMarkMV);
  QString name_picture;
  AnswerNextNaming(QStringLiteral("FC101"), dir, &name_picture);
  window->ClickCell(0, 2);
  window->PressMarkButton(kMarkDV);
  AnswerNextNaming(QStringLiteral("Сырьё FI100"), dir, nullptr);
  window->ClickCell(0, 4);
  window->PressMarkButton(kMarkCV);
  AnswerNextNaming(QStringLiteral("AI201"), dir, nullptr);
  window->ClickCell(0, 5);  // the CV mode stays in force, as the mode label shows
  const QString shot = Grab(*window, dir, QStringLiteral("30-import.png"));
  if (!shot.isEmpty()) files << shot;
  if (!name_picture.isEmpty()) files << name_picture;

  {  // gone before the window it belongs to closes (and deletes its children)
    TableLoadWindow loading(window);
    loading.bar()->setValue(42);
    loading.show();
    const QString progress = Grab(loading, dir, QStringLiteral("32-import-loading.png"));
    if (!progress.isEmpty()) files << progress;
    loading.hide();
  }
  window->close();
  QApplication::processEvents();
  return files;
}

}  // namespace velmora::console
