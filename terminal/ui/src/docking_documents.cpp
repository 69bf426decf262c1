// The documents of the frame's centre: the market window may leave the
// tabs as a bar and come back; right-clicks on the document tabs and on
// the caption of such a bar reach the frame.
#include <QContextMenuEvent>
#include <QTabBar>

#include "ui/docking_frame.h"

namespace ui {

bool DockingFrame::DocumentToBar(const BarLayout& spec) {
  QMdiSubWindow* document = centre_->currentSubWindow();
  if (document == nullptr || document->widget() == nullptr || HasBar(spec.id)) return false;
  QWidget* content = document->widget();
  document->setWidget(nullptr);
  centre_->removeSubWindow(document);
  // Kept hidden for the way back.
  document->setParent(this);
  document->hide();
  QDockWidget* dock = MakeDock(spec, content);
  dock->installEventFilter(this);
  addDockWidget(Qt::RightDockWidgetArea, dock);
  content->show();
  dock->show();
  bars_[spec.id] = dock;
  specs_.push_back(spec);
  documentBars_[spec.id] = document;
  return true;
}

bool DockingFrame::BarToDocument(int id) {
  const auto found = documentBars_.find(id);
  if (found == documentBars_.end()) return false;
  QMdiSubWindow* document = found->second;
  QDockWidget* dock = bars_.at(id);
  QWidget* content = dock->widget();
  removeDockWidget(dock);
  document->setWidget(content);
  centre_->addSubWindow(document);
  document->showMaximized();
  content->show();
  documentBars_.erase(found);
  bars_.erase(id);
  std::erase_if(specs_, [id](const BarLayout& spec) { return spec.id == id; });
  dock->deleteLater();
  return true;
}

unsigned DockingFrame::DocumentMenuAllowedItems() const {
  unsigned allowed = 0;
  if (DocumentCount() > 1) allowed |= kMayNewHorizontalGroup | kMayNewVerticalGroup;
  const QMdiSubWindow* active = centre_->currentSubWindow();
  if (active != nullptr && active->widget() != nullptr) allowed |= kMayBecomeBar;
  return allowed;
}

void DockingFrame::WatchDocumentTabs() {
  if (documentTabs_ != nullptr) return;
  documentTabs_ = centre_->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly);
  if (documentTabs_ != nullptr) documentTabs_->installEventFilter(this);
}

bool DockingFrame::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ContextMenu) {
    const QPoint global = static_cast<QContextMenuEvent*>(event)->globalPos();
    if (watched == documentTabs_) {
      auto* tabs = static_cast<QTabBar*>(documentTabs_);
      const int index = tabs->tabAt(tabs->mapFromGlobal(global));
      if (index < 0) return false;
      tabs->setCurrentIndex(index);
      OnDocumentTabMenu(global, DocumentMenuAllowedItems());
      return true;
    }
    for (const auto& [id, document] : documentBars_) {
      QDockWidget* dock = bars_.at(id);
      // Only the caption: the content's own right-clicks are its own.
      if (watched != dock || dock->widget()->geometry().contains(dock->mapFromGlobal(global))) continue;
      OnDocumentBarMenu(global, id);
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace ui
