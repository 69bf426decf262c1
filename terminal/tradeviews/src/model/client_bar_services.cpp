/*
 * Provides the bar services on top of the client's own functions. Order settings come from the
 * config registry, and deletes, fund queries and quotes are forwarded to client calls. Submissions
 * go to the view context's order submitter, form filling goes to the host's order form, and log
 * lines go to the program log. Each submission and the form fill do nothing when the context lacks
 * the object they need, and settings fall back to defaults when the record is missing.
 */
#include "tradeviews/model/client_bar_services.h"

#include "client/account_queries.h"
#include "client/async_operations.h"
#include "client/quote_operations.h"
#include "client/settings_registry.h"
#include "order_module/order_submission.h"
#include "transport/account_table.h"
#include "transport/program_log.h"
#include "view_host/order_form.h"
#include "view_host/view_receivers.h"

namespace tradeviews {
namespace {

// The record both order-entry areas share, by the name of the first.
const client::OrderSettings* OrderSettingsOf(const client::ConfigRegistry* registry) {
  // A null registry gives null; the first entry with the matching name has its data cast to the
  // settings type, and no match gives null.
  if (registry == nullptr) return nullptr;
  for (const client::ConfigEntry& entry : registry->Entries()) {
    if (entry.Name() == "EntrustParamSetCommon") return static_cast<const client::OrderSettings*>(entry.data);
  }
  return nullptr;
}

}  // namespace

// The settings record is looked up only once, here; Settings() reads its current values through
// that pointer on each call.
ClientBarServices::ClientBarServices(const view_host::ViewContext& context)
    : context_(context), settings_(OrderSettingsOf(context.settings)) {}

BarSettings ClientBarServices::Settings() const {
  // Without a settings record, the bar gets BarSettings' default values.
  if (settings_ == nullptr) return {};
  // Any nonzero flag counts as true.
  return {.priceLevel = settings_->PriceLevel,
          .confirmCancel = settings_->DelOrderAffirmBox != 0,
          .doubleClickSendsClose = settings_->DBClickCloseOrder != 0};
}

std::string ClientBarServices::FirstAccountCode() const {
  return std::string(transport::TheAccountTable().GetFirstAccountCode());
}

bool ClientBarServices::DeleteOrder(std::string_view customer, std::string_view orderNo, std::string_view seat,
                                    std::string_view orderSeat, std::string& message) {
  return client::DeleteOrder(customer, orderNo, seat, orderSeat, message);
}

bool ClientBarServices::DeleteAllOrder(std::string_view customer, const transport::CGlobalStringList& orderNos,
                                       const transport::CGlobalStringList& seats,
                                       const transport::CGlobalStringList& orderSeats, std::string& message) {
  return client::DeleteAllOrder(customer, orderNos, seats, orderSeats, message);
}

bool ClientBarServices::QueryFunds(std::string_view customer, std::string& message) {
  return client::QueryFunds(customer, message);
}

bool ClientBarServices::GetQuote(std::string_view exchangeCode, std::string_view contractCode,
                                 transport::QuoteRecord& quote) {
  std::string message;
  // The message is discarded; callers learn only whether a quote was obtained.
  return client::GetQuoteOrQuery(exchangeCode, contractCode, quote, message);
}

void ClientBarServices::SubmitOrder(const transport::CGlobalStringList& list) {
  // With no order submitter in the context, the list is dropped silently; the same holds for the
  // two submissions below.
  if (context_.orders != nullptr) context_.orders->SubmitOrder(list);
}

void ClientBarServices::SubmitReverseOrder(const transport::CGlobalStringList& list) {
  if (context_.orders != nullptr) context_.orders->SubmitReverseOrder(list);
}

void ClientBarServices::SubmitChangePriceOrder(const transport::CGlobalStringList& list) {
  if (context_.orders != nullptr) context_.orders->SubmitChangePriceOrder(list);
}

void ClientBarServices::FillOrderForm(const order_module::OrderRecord& record) {
  // Nothing is filled unless both the receivers and their form exist.
  if (context_.receivers == nullptr) return;
  if (view_host::OrderForm* form = context_.receivers->Form()) form->FillFromOrderRecord(record);
}

void ClientBarServices::WriteLog(std::string_view line) {
  // Copied into a std::string because a string_view need not end in a null, and c_str requires
  // one.
  transport::WriteLogLine(transport::kLogNote, std::string(line).c_str());
}

}  // namespace tradeviews
