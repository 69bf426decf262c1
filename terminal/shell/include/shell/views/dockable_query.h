// A query dock's content: the form view that the dock's caption names, made
// by the view modules' factories and filling the dock's client area; an
// empty pane for a caption that names no view.
#pragma once

#include <QWidget>
#include <string>

#include "view_host/view_context.h"
#include "view_host/view_factories.h"

namespace shell {

class CTqDockableQuery : public QWidget {
 public:
  // `factories` may be null: no view.
  CTqDockableQuery(const std::string& caption, const view_host::ViewFactories* factories,
                   const view_host::ViewContext& context);

  const std::string& Caption() const { return caption_; }
  // The form view; null when the caption names none.
  QWidget* View() const { return view_; }

 private:
  std::string caption_;
  QWidget* view_ = nullptr;
};

}  // namespace shell
