// The about box's layout.
#include "console/about_box.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "console/qt_ports.h"
#include "views/frame_texts.h"

namespace velmora::console {

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
  setWindowTitle(Q(views::kAboutMenu));
  auto* layout = new QVBoxLayout(this);
  auto* name = new QLabel(QStringLiteral("Velmora Control"), this);
  QFont big = name->font();
  // The product name is drawn six points larger than the label's default font, in bold.
  big.setPointSize(big.pointSize() + 6);
  big.setBold(true);
  name->setFont(big);
  layout->addWidget(name);
  auto* text = new QLabel(Q(views::AboutText()), this);
  // The about text can be selected with the mouse and copied, but not edited.
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(text);
  auto* ok = new QPushButton(QStringLiteral("Ok"), this);
  // As the default button, Ok also answers Enter.
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* row = new QHBoxLayout;
  // The stretch pushes Ok to the right edge of its row.
  row->addStretch();
  row->addWidget(ok);
  layout->addLayout(row);
}

}  // namespace velmora::console
