/*
 * Builds, validates and sends the order panel's normal order, and derives the panel's helper
 * figures. BuildOrderRecord turns the form's texts into an OrderRecord and can fill exchange,
 * trade code and seat from the services. ValidateOrder collects every fault into one message
 * string. OrderFieldList lays the record out in a fixed positional field order, and
 * SendNormalOrder runs these steps in that order before submitting. Other functions match a typed
 * contract, normalise a price to the tick's decimals, pick default lots and turn a quantity answer
 * into labels.
 */
#include "tradeviews/model/order_entry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>

#include "client/code_tables.h"
#include "client/fixed_text.h"
#include "gridctl/model/contract_list.h"
#include "gridctl/model/numeric_rules.h"
#include "order_module/order_tasks.h"
#include "tradeviews/model/order_choices.h"
#include "transport/account_table.h"

namespace tradeviews {
namespace {

using engine::SetText;
using engine::Text;
using order_module::OrderRecord;

// The trigger price is cut to this many characters before it is stored in the record.
constexpr std::size_t kTriggerPriceLength = 15;

bool IsOneOf(std::string_view code, std::initializer_list<std::string_view> codes) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// An empty code adds `empty`; a code that is none of the valid ones adds
// "<name>：<code>不合法!".
void CheckCode(std::string_view code, std::initializer_list<std::string_view> valid, std::string_view empty,
               std::string_view name, std::string& messages) {
  if (code.empty()) {
    messages += empty;
  } else if (!IsOneOf(code, valid)) {
    messages += std::string(name) + "：" + std::string(code) + "不合法!\n";
  }
}

// Folds only ASCII capitals. Any other byte, including multibyte text, must match exactly, and
// texts of different lengths never match.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// A price the contract's tick must divide: `name` says which in a message.
void CheckTickPrice(std::string_view price, std::string_view contract, std::string_view name,
                    OrderPanelServices& services, std::string& messages) {
  const std::string named(name);
  if (price.empty()) {
    messages += named + "不能为空!\n";
  } else if (!client::IsPlainDecimal(price)) {
    // A point without digits on both sides ("60.", ".5") would reach the
    // back end, which refuses it.
    messages += named + "：" + std::string(price) + "不合法!\n";
  } else if (!services.PriceOnTick(contract, price)) {
    messages += named + "不符合最小变动价位!\n";
  }
}

// A stop or take-profit order waits at the exchange for its trigger: it
// goes out only where the exchange takes its type, never as an order that
// trades at once.
void CheckTriggeredOrder(const OrderRecord& record, OrderPanelServices& services, std::string& messages) {
  const std::string_view type = Text(record.priceType);
  // A type that waits for no trigger skips both the trigger-price check and the exchange-support
  // check.
  if (!IsTriggeredPriceType(type)) return;
  const std::string_view contract = Text(record.contractCode);
  CheckTickPrice(Text(record.triggerPrice), contract, "触发价格", services, messages);
  const std::string exchange = services.ContractExchange(contract);
  // When the contract's exchange cannot be found, only the trigger price is checked.
  if (!exchange.empty() && !services.PriceTypeSupported(exchange, type)) {
    messages += services.ExchangeName(exchange) + "不接受定单类型“" + PriceTypeItemText(type) + "”!\n";
  }
}

// The lots go out written afresh as the whole number they are, so only a
// whole number above 0 goes: "1.5" is refused, never sent as 15.
constexpr gridctl::LotsWords kLotsWords{"委托手数不能为空!\n", "委托手数必须大于1 !\n委托手数第一位不能为0 !\n",
                                        "委托手数第一位不能为0 !\n"};

// Matches the contract code exactly, case included, unlike MatchContract, which ignores case.
bool HasContract(const transport::CxDataSet& contracts, std::string_view code) {
  const std::vector<engine::ReducedContractRow> rows = gridctl::ContractRowsOf(contracts);
  return std::any_of(rows.begin(), rows.end(),
                     [&](const engine::ReducedContractRow& row) { return Text(row.szContractCode) == code; });
}

}  // namespace

// The customer comes from the form only when its box is shown; otherwise it is the services' first
// customer. Price type, deal attribute and trigger price are set only with withPriceType and stay
// empty otherwise. lookUpError is cleared on every call, and a failed lookup that leaves no text
// gets kNoTradeCodeText, so a failure never reads as success.
OrderRecord BuildOrderRecord(const OrderFormInput& input, OrderPanelServices& services, bool lookUp,
                             std::string& lookUpError) {
  OrderRecord record{};
  SetText(record.customerNo, input.customerShown ? input.customer : services.FirstCustomer());
  SetText(record.contractCode, input.contract);
  SetText(record.buySell, input.buySell);
  SetText(record.openClose, input.openClose);
  if (input.withPriceType) {
    // An item such as "3-..." reads as 3, and PriceTypeCode turns that number into the record's
    // code.
    SetText(record.priceType, PriceTypeCode(NumberBeforeDash(input.priceType)));
    SetText(record.dealAttribute, DealAttributeCode(NumberBeforeDash(input.dealAttribute)));
    SetText(record.triggerPrice, std::string_view(input.triggerPrice).substr(0, kTriggerPriceLength));
  }
  SetText(record.lots, input.volume);
  SetText(record.price, input.price);
  SetText(record.hedge, input.hedge ? "1" : "0");
  lookUpError.clear();
  if (lookUp) {
    client::ContractTradingCode code;
    if (services.ContractTradingCode(Text(record.customerNo), Text(record.contractCode), Text(record.hedge), code,
                                     lookUpError)) {
      SetText(record.exchange, code.exchangeCode);
      SetText(record.tradeCode, code.tradeCode);
      SetText(record.seat, code.seat);
    } else if (lookUpError.empty()) {
      lookUpError = client::kNoTradeCodeText;
    }
  }
  return record;
}

// Passes when the customer is empty, when no customer list is known, or when the customer is
// listed. It appends a message and returns false only for a customer missing from a non-empty
// list.
bool CheckCustomerNo(std::string_view customerNo, const std::vector<std::string>& customers, std::string& message) {
  if (customerNo.empty() || customers.empty() ||
      std::find(customers.begin(), customers.end(), customerNo) != customers.end()) {
    return true;
  }
  message += "传入的客户号非法!\n";
  return false;
}

namespace {

// The checks of ValidateOrderInput, of the record's lots as already read.
bool ValidateOrder(const OrderRecord& record, const gridctl::LotsReading& lots, OrderPanelServices& services,
                   bool multiAccount, std::string& messages) {
  // When the services report a busy text, only that text is returned and no other check runs.
  if (const std::string busy = services.BusyText(); !busy.empty()) {
    messages += busy + "\n";
    return false;
  }
  // Every check below runs and appends its own line, so the user sees all faults at once. Success
  // means nothing was appended after this point, which makes earlier text in messages harmless.
  const std::size_t before = messages.size();
  const std::string_view customer = Text(record.customerNo);
  if (customer.empty()) messages += "客户号不能为空!\n";
  // The return value is not needed here, because a refusal shows up as added message text.
  if (multiAccount) CheckCustomerNo(customer, services.Customers(), messages);

  const std::string_view contract = Text(record.contractCode);
  if (contract.empty()) {
    messages += "合约不能为空!\n";
  } else {
    transport::CxDataSet contracts;
    // A failed contract query is reported the same way as an unknown contract.
    if (!services.QueryContracts(contracts) || !HasContract(contracts, contract)) {
      messages += "合约: " + std::string(contract) + " 不合法!\n";
    }
  }

  CheckCode(Text(record.buySell), {"0", "1"}, "买卖不能为空!\n", "买卖标志", messages);
  CheckCode(Text(record.openClose), {"0", "1", "2", "3"}, "开平标志不能为空!\n", "开平标志", messages);
  CheckCode(Text(record.hedge), {"0", "1"}, "投保标志不能为空!\n", "投保标志", messages);

  // The lots were read by the caller; an empty text, a zero, a leading zero or a count above
  // kMostLots each produce their own line.
  messages += gridctl::LotsMessage(lots, gridctl::kMostLots, "委托手数", kLotsWords, "\n");

  CheckTickPrice(Text(record.price), contract, "委托价格", services, messages);
  CheckTriggeredOrder(record, services, messages);
  return messages.size() == before;
}

}  // namespace

// Reads the lots itself. SendNormalOrder reads them once and passes the same reading on, reusing
// it for the lots it sends.
bool ValidateOrderInput(const OrderRecord& record, OrderPanelServices& services, bool multiAccount,
                        std::string& messages) {
  return ValidateOrder(record, gridctl::ReadLots(Text(record.lots), gridctl::kMostLots), services, multiAccount,
                       messages);
}

// Fields are positional: two empty fields, the panels' tag, twelve record texts in a fixed order,
// a number, then the customer. The record's customer is used only with multiAccount; otherwise
// firstCustomer is sent.
transport::CGlobalStringList OrderFieldList(const OrderRecord& record, bool multiAccount,
                                            std::string_view firstCustomer) {
  transport::CGlobalStringList fields;
  fields.Append("");
  fields.Append("");
  // The result comes back with the panels' tag: a refusal is shown.
  fields.AppendNumber(order_module::kOrderPanelTag);
  for (const std::string_view text :
       {Text(record.exchange), Text(record.contractCode), Text(record.buySell), Text(record.openClose),
        Text(record.hedge), Text(record.lots), Text(record.price), Text(record.tradeCode), Text(record.seat),
        Text(record.priceType), Text(record.dealAttribute), Text(record.triggerPrice)}) {
    fields.Append(text);
  }
  // Above 0 this would spare the user the market-price question.
  fields.AppendNumber(0);
  fields.Append(multiAccount ? Text(record.customerNo) : firstCustomer);
  return fields;
}

// Returns an empty string once the order is submitted. Otherwise validation messages take
// precedence, and the lookup error is returned only when validation passes.
std::string SendNormalOrder(const OrderFormInput& input, OrderPanelServices& services, bool multiAccount) {
  std::string lookUpError;
  OrderRecord record = BuildOrderRecord(input, services, true, lookUpError);
  const gridctl::LotsReading lots = gridctl::ReadLots(Text(record.lots), gridctl::kMostLots);
  std::string messages;
  if (!ValidateOrder(record, lots, services, multiAccount, messages)) return messages;
  if (!lookUpError.empty()) return lookUpError;
  // The lots as the back end reads them, without blanks around them.
  SetText(record.lots, std::to_string(lots.lots));
  const transport::CGlobalStringList fields = OrderFieldList(record, multiAccount, services.FirstCustomer());
  services.LogUserAction("操作：普通下单。");
  services.SubmitOrder(fields);
  return {};
}

// Trims spaces and tabs at both ends, so " if2406\t" gives "if2406" and an all-blank text gives an
// empty view.
std::string_view TrimmedContract(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Stale means a price was fetched for a contract other than the one now matched, compared ignoring
// case. When no price was fetched, the price is never stale.
bool PriceStale(std::string_view pricedFor, std::string_view matched) {
  return !pricedFor.empty() && !EqualsIgnoringCase(pricedFor, matched);
}

// "0" or any value not above 1e-6 gives an empty text. Text that does not parse comes back
// unchanged. A tick of 0.2 formats "3500.5" to one decimal.
std::string PriceTextForTick(std::string_view price, double tick) {
  const std::optional<double> value = engine::ParseNumber(price);
  // No order goes out at a price of zero or below: such a price leaves the
  // price to the user.
  if (value && *value <= 1e-6) return {};
  // A tick too small for the engine's thousandths cannot say the decimals.
  if (!value || tick <= 1e-6) return std::string(price);
  return client::FixedText(*value, client::CountDecimalPlaces(tick));
}

// The first contract whose code matches ignoring case is returned; with none, the result is
// nullopt.
std::optional<engine::ReducedContractRow> MatchContract(const transport::CxDataSet& contracts, std::string_view text) {
  for (const engine::ReducedContractRow& row : gridctl::ContractRowsOf(contracts)) {
    if (EqualsIgnoringCase(Text(row.szContractCode), text)) return row;
  }
  return std::nullopt;
}

// A default is offered only when the typed volume is empty or zero. The rows are searched as raw
// bytes, and the index returned selects from the same rows. A missing row or a default of 0 or
// less gives nullopt.
std::optional<int> DefaultLots(const client::VarietyParamRows& rows, std::string_view contractCode,
                               std::string_view volume) {
  const gridctl::LotsFault held = gridctl::ReadLots(volume, gridctl::kMostLots).fault;
  if (held != gridctl::LotsFault::kEmpty && held != gridctl::LotsFault::kZero) return std::nullopt;
  const std::span<const std::byte> bytes = std::as_bytes(std::span(rows));
  const std::ptrdiff_t index =
      transport::FindVarietyParamRow({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, contractCode);
  if (index < 0) return std::nullopt;
  const int lots = rows[static_cast<std::size_t>(index)].defaultLots;
  return lots > 0 ? std::optional<int>(lots) : std::nullopt;
}

// Copies the record fields that the quantity query needs, with the record's trade code as
// szMapCode.
engine::QuantityRecord QuantityQueryOf(const OrderRecord& record) {
  engine::QuantityRecord query{};
  SetText(query.szTradeAccount, Text(record.customerNo));
  SetText(query.szExchangeCode, Text(record.exchange));
  SetText(query.szContractCode, Text(record.contractCode));
  SetText(query.szFlagSH, Text(record.hedge));
  SetText(query.szPrice, Text(record.price));
  SetText(query.szMapCode, Text(record.tradeCode));
  SetText(query.szSeatCode, Text(record.seat));
  return query;
}

// The buy flag picks the buy or sell figure of each pair. Usable money is shown with two decimals.
VolumeLabels VolumeLabelsOf(const engine::QuantityRecord& answer, bool buy) {
  const auto label = [](const char* name, long value) { return std::string(name) + std::to_string(value); };
  // The 64-byte buffer limits the usable-money label, and snprintf cuts a longer text.
  char usable[64];
  std::snprintf(usable, sizeof usable, "可用：%.2f", answer.usableMoney);
  return {label("可平：", buy ? answer.closableBuy : answer.closableSell),
          label("可平今：", buy ? answer.closableTodayBuy : answer.closableTodaySell),
          label("可开：", buy ? answer.openableBuy : answer.openableSell), usable};
}

std::string FundsText(const engine::QuantityRecord& answer) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", answer.usableMoney);
  return text;
}

// Shows held buy over held sell, such as "3/0".
std::string HoldingsText(const engine::QuantityRecord& answer) {
  return std::to_string(answer.heldBuy) + "/" + std::to_string(answer.heldSell);
}

}  // namespace tradeviews
