/*
 * Shows the query view that the view factories build for the caption, filling a layout with no
 * margins; with no factories, or no view made, the pane stays empty.
 */
#include "shell/views/dockable_query.h"

#include <QVBoxLayout>

#include "ui/gbk_text.h"

namespace shell {

CTqDockableQuery::CTqDockableQuery(const std::string& caption, const view_host::ViewFactories* factories,
                                   const view_host::ViewContext& context)
    : caption_(caption) {
  setObjectName(ui::FromGbk(caption));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (factories != nullptr) view_ = factories->CreateQueryView(caption, this, context);
  if (view_ != nullptr) layout->addWidget(view_);
}

}  // namespace shell
