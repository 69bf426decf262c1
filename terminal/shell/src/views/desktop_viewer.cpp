#include "desktop_viewer.h"

#include <QFile>
#include <QProcess>
#include <utility>

namespace shell {

void OpenInDesktopViewer(QObject* context, const std::string& path, std::function<void()> failed) {
  // The desktop's opener runs on its own; whether it found a viewer is
  // known only when it ends, and the window goes on meanwhile. It is not
  // the context's child: a viewer still open when the context goes keeps
  // running, and its end then reaches nothing of the context.
  auto* opener = new QProcess;
  QObject::connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
  QObject::connect(opener, &QProcess::errorOccurred, context, [opener, failed](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    opener->deleteLater();
    failed();
  });
  QObject::connect(opener, &QProcess::finished, context, [failed](int exitCode, QProcess::ExitStatus status) {
    if (exitCode != 0 || status != QProcess::NormalExit) failed();
  });
  opener->start("xdg-open", {QFile::decodeName(path.c_str())});
}

}  // namespace shell
