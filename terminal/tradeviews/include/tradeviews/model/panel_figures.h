// Which changes of the engine's tables move the figures an order panel shows
// for an account (what it may close and open, its available funds): those
// of its funds, its working orders, its positions and the lots of its
// options applied for exercise or abandonment. No toolkit.
#pragma once

#include <string_view>

#include "engine/table_catalogue.h"
#include "engine/table_change_record.h"

namespace tradeviews {

// The tables whose changes move the figures.
inline constexpr int kFigureTables[] = {engine::table_id::kFunds, engine::table_id::kOrders,
                                        engine::table_id::kPositionSummary, engine::table_id::kExercisableQuantities};

// True for a reload of one of those tables, and for a change of one of its
// rows that belongs to the account.
bool ChangesFiguresOf(const engine::TableChangeRecord& record, std::string_view account);

}  // namespace tradeviews
