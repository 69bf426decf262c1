/*
 * Sends each quote to every watcher; staleness goes out only when it changes, so repeated calls
 * with the same state send nothing.
 */
#include "quotes/quotation_ctrl.h"

namespace quotes {

void CtbQuotationCtrl::NotifyQuote(const transport::QuoteRecord& quote) {
  watchers_.ForEach([&](CWatchCallback& watcher) { watcher.OnQuote(kQuoteEvent, &quote); });
}

void CtbQuotationCtrl::SetQuotesStale(bool stale) {
  if (stale == stale_) return;
  stale_ = stale;
  watchers_.ForEach([&](CWatchCallback& watcher) { watcher.OnQuotesStale(stale); });
}

}  // namespace quotes
