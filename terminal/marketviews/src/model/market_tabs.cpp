/*
 * Keeps one MarketRows for each visible contract group of one kind and ties them to the quote
 * table: it registers for quote and group notices for its whole life, tells the table which group
 * and rows are in view, and passes quotes to the active tab. Refresh rebuilds every tab when
 * Stale() says so; RefillTabs only refills existing tabs while the visible groups still match
 * them. Each such load rebuilds the catalogue through makeCatalogue_.
 */
#include "marketviews/model/market_tabs.h"

#include <string>

namespace marketviews {

MarketTabs::MarketTabs(quotes::CtbOptionalContract& quotes, int kind, std::function<ContractCatalogue()> catalogue)
    : quotes_(quotes), kind_(kind), makeCatalogue_(std::move(catalogue)) {
  // Unregistered in the destructor, so the quote table must outlive this object.
  quotes_.RegisterWatch(this);
  quotes_.RegisterGroupWatch(this);
}

MarketTabs::~MarketTabs() {
  quotes_.UnregisterWatch(this);
  quotes_.UnregisterGroupWatch(this);
}

std::vector<int> MarketTabs::TabbedGroups() const {
  std::vector<int> groups;
  const quotes::ContractGroupList* list = quotes_.Groups(kind_);
  // Tab positions differ from group indexes once groups are hidden: groups 0, 1 and 2 with 1
  // hidden give tabs holding 0 and 2.
  for (int index = 0; list != nullptr && index < list->Count(); ++index) {
    if (!list->groups[static_cast<std::size_t>(index)].hidden) groups.push_back(index);
  }
  return groups;
}

void MarketTabs::FillTab(MarketRows& tab) {
  // The combinations' tabs stay empty.
  if (kind_ == quotes::kCombinationKind) return;
  // Relies on Groups(kind_) being non-null, as it was when the tab was built from its list.
  tab.SetContractGroup(quotes_.Groups(kind_)->groups[static_cast<std::size_t>(tab.GroupIndex())], catalogue_);
}

void MarketTabs::TakeLoad() {
  // Records the load count the tabs are built from before building the catalogue they use.
  builtFromLoad_ = quotes_.LoadCount();
  catalogue_ = makeCatalogue_ ? makeCatalogue_() : ContractCatalogue();
}

bool MarketTabs::Refresh() {
  if (!Stale()) return false;
  TakeLoad();
  tabs_.clear();
  // Old tab positions no longer hold, so no tab is active until OnTabActivated.
  active_ = -1;
  const quotes::ContractGroupList* list = quotes_.Groups(kind_);
  for (const int index : TabbedGroups()) {
    const quotes::ContractGroup& group = list->groups[static_cast<std::size_t>(index)];
    FillTab(*tabs_.emplace_back(std::make_unique<MarketRows>(group.name, kind_, index, kind_ == quotes::kOptionKind)));
  }
  return true;
}

bool MarketTabs::RefillTabs() {
  if (!Stale() || tabs_.empty()) return false;
  const quotes::ContractGroupList* list = quotes_.Groups(kind_);
  const std::vector<int> groups = TabbedGroups();
  // Any change in the number, order or names of the visible groups gives false; nothing is taken
  // or refilled.
  if (groups.size() != tabs_.size()) return false;
  for (std::size_t tab = 0; tab < groups.size(); ++tab) {
    const int index = groups[tab];
    if (tabs_[tab]->GroupIndex() != index || tabs_[tab]->Title() != list->groups[static_cast<std::size_t>(index)].name)
      return false;
  }
  // Taken before refilling so the tabs get names from the new catalogue.
  TakeLoad();
  for (const std::unique_ptr<MarketRows>& tab : tabs_) FillTab(*tab);
  return true;
}

int MarketTabs::CurrentGroupTab() const {
  const quotes::ContractGroupList* list = quotes_.Groups(kind_);
  if (list == nullptr) return -1;
  for (int index = 0; index < TabCount(); ++index) {
    // Maps the list's current group index to a tab position; -1 when that group is hidden or there
    // are no tabs.
    if (tabs_[static_cast<std::size_t>(index)]->GroupIndex() == list->currentIndex) return index;
  }
  return -1;
}

int MarketTabs::OnViewActivated() {
  quotes_.SetCurrentKind(kind_);
  return CurrentGroupTab();
}

// A tab of a view in the background (its kind is not the current one) only
// receives the quotes: the group whose window is held stays that of the
// view in front.
void MarketTabs::OnTabActivated(int index) {
  if (index < 0 || index >= TabCount()) return;
  // Set even in the background, so quotes reach this tab from now on.
  active_ = index;
  if (quotes_.CurrentKind() != kind_) return;
  const MarketRows& tab = Tab(index);
  std::string error;
  quotes_.SetCurrentGroup(tab.Kind(), tab.Title(), error);
}

void MarketTabs::OnRowsShown(int index, int first, int last) {
  // Only the active tab of the current kind reports its shown rows.
  if (index < 0 || index >= TabCount() || index != active_ || quotes_.CurrentKind() != kind_) return;
  const MarketRows& tab = Tab(index);
  quotes_.ShowContracts(tab.Kind(), tab.Title(), tab.ShownContracts(first, last));
}

std::optional<order_module::OrderRecord> MarketTabs::ClickOrder(int index, int shownRow, int column,
                                                                const ClickContext& context) const {
  if (index < 0 || index >= TabCount()) return std::nullopt;
  return tabs_[static_cast<std::size_t>(index)]->ClickOrder(shownRow, column, catalogue_, context);
}

bool MarketTabs::OnQuote(int event, const transport::QuoteRecord* quote) {
  // Only the active tab is updated; true is returned for every event.
  if (event == quotes::kQuoteEvent && quote != nullptr && active_ >= 0) Tab(active_).ShowQuote(*quote, catalogue_);
  return true;
}

bool MarketTabs::OnQuotesStale(bool stale) {
  if (staleChanged_) staleChanged_(stale);
  return true;
}

// Whichever group of the list changed, the tab titled "自选" shows that group
// of the view's kind again.
bool MarketTabs::OnGroupChanged(int event, int, const quotes::ContractGroupList*) {
  if (event != quotes::kContractsAddedEvent && event != quotes::kContractsRemovedEvent) return true;
  if (kind_ != quotes::kFutureKind && kind_ != quotes::kOptionKind) return true;
  const quotes::ContractGroup* group = quotes_.FindOptionalGroup(kind_);
  if (group == nullptr) return true;
  for (int index = 0; index < TabCount(); ++index) {
    if (Tab(index).Title() != quotes::kOptionalGroupName) continue;
    Tab(index).SetContractGroup(*group, catalogue_);
    // refilled_ gets the tab position and the group's topRow.
    if (refilled_) refilled_(index, group->topRow);
  }
  return true;
}

}  // namespace marketviews
