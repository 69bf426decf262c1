// Files and folders opened with the desktop's viewer ("xdg-open").
#pragma once

#include <QObject>
#include <functional>
#include <string>

namespace shell {

// Opens the file or folder and returns at once; runs `failed` on the
// context's thread when there is no viewer or it could not open the path,
// unless the context is gone by then.
void OpenInDesktopViewer(QObject* context, const std::string& path, std::function<void()> failed);

}  // namespace shell
