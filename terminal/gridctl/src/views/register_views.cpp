#include "gridctl/views/register_views.h"

namespace gridctl {

// No bar or view of this module is built yet: the frame keeps empty panes.
void RegisterViews(view_host::ViewFactories&) {}

}  // namespace gridctl
