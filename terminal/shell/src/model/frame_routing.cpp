/*
 * Maps back-end events to what the main frame shows. Connection states become a status line and
 * pane text, table changes become the views that must reload, a multi-cancel reply becomes error
 * lines, and the tab context menu becomes its item ids. Every function here is stateless, so each
 * call depends only on its arguments.
 */
#include "shell/frame_routing.h"

#include <algorithm>

#include "transport/field_text.h"

namespace shell {
namespace {

constexpr int kTabbedDocument = 32874;
constexpr int kNewVerticalGroup = 32875;
constexpr int kNewHorizontalGroup = 32876;
constexpr int kNextGroup = 32877;
constexpr int kPreviousGroup = 32878;
constexpr int kCancel = 32879;
constexpr int kClose = 32880;

}  // namespace

ConnectionDisplay DescribeConnectionState(int state, int slot, int quoteSlot, bool answering) {
  ConnectionDisplay display;
  // States 4 and above show nothing: the display keeps its defaults, with shown false.
  if (state >= 4) return display;
  display.shown = true;
  std::string prefix;
  if (slot == 0) {
    prefix = "交易网关：";
    display.paneText = "交易:";
    display.pane = kTradingStatePane;
  } else if (slot == quoteSlot) {
    prefix = "行情网关：";
    display.paneText = "行情:";
    display.pane = kQuoteStatePane;
  }
  // State 1 means connected. If the back end is not answering, it reads as no reply instead.
  if (state == 1 && !answering) {
    display.line = prefix + "后台无应答。";
    display.paneText += "无应答";
  } else if (state == 1) {
    display.line = prefix + "已经连接。";
    display.paneText += "正常";
  } else if (state == 2 || state == 3) {
    display.line = prefix + "正在重新连接。";
    display.paneText += "重连";
  } else {
    display.line = prefix + "断开连接。";
    display.paneText += "断连";
  }
  // A slot that is neither the trading slot nor the quote slot still gets a status line, with no
  // prefix, but no pane text.
  if (display.pane == 0) display.paneText.clear();
  return display;
}

std::vector<TableView> RouteTableChange(int tableId) {
  switch (tableId) {
    case 1: return {TableView::kFundBar, TableView::kOrderPanel};
    case 2: return {TableView::kOrderBar, TableView::kOrderPanel};
    case 4: return {TableView::kTradeBar};
    case 5: return {TableView::kPositionBar, TableView::kExerciseApplyView, TableView::kOrderPanel};
    case 20: return {TableView::kExerciseApplyView};
    case 21: return {TableView::kExerciseOrdersView};
    default: return {};
  }
}

std::vector<std::string> CancelResultLines(const transport::RequestRecord& record) {
  // An empty record gives one line saying that the multi-cancel returned no result.
  if (record.count <= 0) return {"多笔撤单没有返回结果！"};
  std::vector<std::string> lines;
  for (int index = 0; index < record.count; ++index) {
    std::string message;
    if (transport::CheckReplyResult(index, message, &record) != 0) {
      lines.push_back(message);
      continue;
    }
    // A cancel the back end took is reported by its cancel push.
    const transport::SubRequest* sub = record.At(index);
    // A sub-request with no answer rows is reported as an error. One that has rows adds nothing
    // here.
    if (sub == nullptr || sub->answer.GetCount() == 0) lines.push_back("接收撤单异常错误！");
  }
  return lines;
}

std::vector<int> TabMenuItems(bool dropping, unsigned allowedItems) {
  std::vector<int> items =
      dropping ? std::vector<int>{kNewVerticalGroup, kNewHorizontalGroup, kNextGroup, kPreviousGroup, kCancel}
               : std::vector<int>{kTabbedDocument, kNewVerticalGroup, kNewHorizontalGroup,
                                  kNextGroup,      kPreviousGroup,    kClose};
  // Erase-remove: dropping an id that is not in the list, such as kTabbedDocument or kClose in
  // dropping mode, changes nothing.
  const auto drop = [&](int id) { items.erase(std::remove(items.begin(), items.end(), id), items.end()); };
  // The bits are 2 for vertical, 1 for horizontal, 8 for next, 4 for previous and 16 for tabbed.
  // For example, allowedItems 3 in dropping mode leaves the two new-group ids and kCancel.
  if (!(allowedItems & 2)) drop(kNewVerticalGroup);
  if (!(allowedItems & 1)) drop(kNewHorizontalGroup);
  if (!(allowedItems & 8)) drop(kNextGroup);
  if (!(allowedItems & 4)) drop(kPreviousGroup);
  if (!(allowedItems & 16)) drop(kTabbedDocument);
  // kClose is dropped in every case, so the non-dropping menu never offers it.
  drop(kClose);
  return items;
}

// A menu left with one item, such as kCancel alone, is not shown.
bool ShowTabMenu(const std::vector<int>& items) { return items.size() > 1; }

}  // namespace shell
