/*
 * Keeps bar factories by id and query-view factories by caption in maps, plus one market-tab
 * function; each Create looks one up and calls it, or gives null when none is registered.
 */
#include "view_host/view_factories.h"

namespace view_host {

void ViewFactories::SetBarFactory(int barId, BarFactory factory) { bars_[barId] = std::move(factory); }

QWidget* ViewFactories::CreateBarContent(int barId, QWidget* parent, const ViewContext& context) const {
  const auto found = bars_.find(barId);
  // An unknown id gives null without calling anything; a found factory's own result, null
  // included, is returned as is.
  return found == bars_.end() ? nullptr : found->second(parent, context);
}

QWidget* ViewFactories::CreateMarketTab(QWidget* parent, const ViewContext& context, int kind) const {
  return marketTab_ ? marketTab_(parent, context, kind) : nullptr;
}

void ViewFactories::SetQueryViewFactory(std::string caption, QueryViewFactory factory) {
  queryViews_[std::move(caption)] = std::move(factory);
}

QWidget* ViewFactories::CreateQueryView(std::string_view caption, QWidget* parent, const ViewContext& context) const {
  // The map's std::less<> comparator lets a string_view find the key without building a
  // std::string.
  const auto found = queryViews_.find(caption);
  return found == queryViews_.end() ? nullptr : found->second(parent, context);
}

}  // namespace view_host
