// Where the exchange clock strip reads its seats, the back end's time, the
// seats' time differences and the markets' states.
#pragma once

#include "engine/operation_engine.h"
#include "shell/exchange_clock.h"

namespace shell {

// The seats come from the engine's table; the rest is asked of the back
// end. The engine outlives the sources.
ClockSources MakeClockSources(engine::COperationEngine& engine);

}  // namespace shell
