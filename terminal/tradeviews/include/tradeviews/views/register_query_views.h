// The form views of the query docks, registered by the docks' captions.
#pragma once

#include "view_host/view_factories.h"

namespace tradeviews {

void RegisterQueryViews(view_host::ViewFactories& factories);

}  // namespace tradeviews
