#include "ui/grid_export_dialog.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStyle>

#include "ui/gbk_text.h"
#include "ui/grid_export.h"
#include "ui/message_box.h"

namespace ui {
namespace {

// Names a file's type by its extension alone: the toolkit's own provider
// reads every listed file's contents to tell its type, which stalls the
// dialog in a folder of many or large files. Its icons are the style's: the
// toolkit's own come from the desktop's icon theme, and where there is none
// the dialog would scale null pictures.
class ExtensionTypes final : public QAbstractFileIconProvider {
 public:
  QString type(const QFileInfo& info) const override {
    return info.isDir() ? FromGbk("文件夹") : info.suffix().toUpper() + FromGbk(" 文件");
  }
  QIcon icon(IconType type) const override {
    switch (type) {
      case Computer: return Standard(QStyle::SP_ComputerIcon);
      case Desktop: return Standard(QStyle::SP_DesktopIcon);
      case Trashcan: return Standard(QStyle::SP_TrashIcon);
      case Network: return Standard(QStyle::SP_DriveNetIcon);
      case Drive: return Standard(QStyle::SP_DriveHDIcon);
      case Folder: return Standard(QStyle::SP_DirIcon);
      case File: break;
    }
    return Standard(QStyle::SP_FileIcon);
  }
  QIcon icon(const QFileInfo& info) const override {
    if (info.isRoot()) return icon(Drive);
    return icon(info.isDir() ? Folder : File);
  }

 private:
  static QIcon Standard(QStyle::StandardPixmap pixmap) { return QApplication::style()->standardIcon(pixmap); }
};

// The folder of the last export of this run.
QString& LastExportFolder() {
  static QString folder;
  return folder;
}

}  // namespace

QString ExportFolder() {
  const QString last = LastExportFolder();
  if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

std::string ExportText(const CFilterGridCtrl& grid, ExportKind kind, std::string_view title) {
  return kind == ExportKind::kCsv ? CsvText(grid.Rows(), grid.ShownColumns())
                                  : HtmlText(grid.Rows(), grid.ShownColumns(), title);
}

void ExportGrid(CFilterGridCtrl& grid, ExportKind kind, std::string_view defaultName) {
  const QString extension = kind == ExportKind::kCsv ? "csv" : "html";
  ExtensionTypes types;
  QFileDialog dialog(&grid);
  dialog.setObjectName("exportFileDialog");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setIconProvider(&types);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(extension);
  dialog.setNameFilter("*." + extension);
  dialog.setDirectory(ExportFolder());
  dialog.selectFile(FromGbk(defaultName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString path = dialog.selectedFiles().front();
  LastExportFolder() = QFileInfo(path).absolutePath();
  const ExportResult result =
      WriteExportFile(QFile::encodeName(path).toStdString(), ExportText(grid, kind, defaultName));
  ShowMessageBox(&grid, ExportResultText(result, ToGbk(path)), ToGbk(QApplication::applicationName()));
}

}  // namespace ui
