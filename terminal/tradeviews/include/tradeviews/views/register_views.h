// The factories of this module's bars and views, registered with the main
// frame's factories when the terminal is made.
#pragma once

#include "view_host/view_factories.h"

namespace tradeviews {

void RegisterViews(view_host::ViewFactories& factories);

}  // namespace tradeviews
