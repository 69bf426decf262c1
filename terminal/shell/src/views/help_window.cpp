#include "shell/views/help_window.h"

#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QUrl>

#include "program_title.h"
#include "ui/gbk_text.h"

namespace shell {

HelpWindow::HelpWindow(QWidget* owner) : QTextBrowser(owner) {
  setObjectName("helpWindow");
  // A window of its own beside the frame, gone with it.
  setWindowFlag(Qt::Window);
  setWindowTitle(ui::FromGbk(std::string(kProgramTitle) + " - 帮助"));
  setReadOnly(true);
  setOpenExternalLinks(false);
  QSize size(900, 700);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) size = size.boundedTo(screen->availableSize());
  resize(size);
}

bool HelpWindow::Load(const std::string& path) {
  // Read again each time: the guide may have changed since.
  const QUrl guide = QUrl::fromLocalFile(QFile::decodeName(path.c_str()));
  if (source() == guide) {
    reload();
  } else {
    setSource(guide);
  }
  return !toPlainText().trimmed().isEmpty();
}

void HelpWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QTextBrowser::keyPressEvent(event);
}

}  // namespace shell
