/*
 * A window showing a locked notice and an unlock button that runs the given callback. Its close
 * requests are ignored, so the user cannot dismiss it from the title bar.
 */
#include "shell/views/lock_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/gbk_text.h"

namespace shell {

LockWindow::LockWindow(std::string_view title, std::function<void()> unlock) {
  setObjectName("lockWindow");
  setWindowTitle(ui::FromGbk(title));
  auto* button = new QPushButton(ui::FromGbk("解锁(&U)"), this);
  button->setObjectName("unlock");
  QObject::connect(button, &QPushButton::clicked, this, std::move(unlock));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(ui::FromGbk("已锁屏"), this), 0, Qt::AlignCenter);
  layout->addWidget(button, 0, Qt::AlignCenter);
  resize(320, 120);
}

void LockWindow::closeEvent(QCloseEvent* event) { event->ignore(); }

}  // namespace shell
