// The shell that the receive pump, the back-end client and the engine call
// (client::ShellServices): output lines, connection states, and what goes
// on to the main frame once it is there.
#include <string>
#include <vector>

#include "entry_text.h"
#include "order_module/order_module.h"
#include "order_module/order_tasks.h"
#include "platform/clock.h"
#include "shell/frame_routing.h"
#include "shell/output_lines.h"
#include "shell/views/main_frame.h"
#include "shell/views/terminal.h"
#include "transport/field_text.h"
#include "transport/transport.h"
#include "view_host/view_receivers.h"

namespace shell {

int CQuentaraApp::AppendOutputLine(std::string_view text, int lineType) {
  output_.PushOutputLine(lineType, StampOutputLine(platform::LocalNow(), text));
  return 1;
}

void CQuentaraApp::ShowConnectionState(int state, int slot) {
  if (slot < 0 || slot >= transport::kSlotCount) return;
  SlotShown& shown = slotsShown_[static_cast<std::size_t>(slot)];
  shown.state = state;
  shown.answering = transport::IsSlotAnswering(slot);
  ShowSlot(slot);
}

void CQuentaraApp::ShowAnswering() {
  for (const int slot : {0, engine_.QuoteConnectionIndex()}) {
    if (slot < 0 || slot >= transport::kSlotCount) continue;
    SlotShown& shown = slotsShown_[static_cast<std::size_t>(slot)];
    const bool answering = transport::IsSlotAnswering(slot);
    if (answering == shown.answering) continue;
    shown.answering = answering;
    // A connection that is not up says that rather.
    if (shown.state == 1) ShowSlot(slot);
  }
}

void CQuentaraApp::ShowSlot(int slot) {
  const SlotShown& shown = slotsShown_[static_cast<std::size_t>(slot)];
  const ConnectionDisplay display =
      DescribeConnectionState(shown.state, slot, engine_.QuoteConnectionIndex(), shown.answering);
  if (!display.shown) return;
  AppendOutputLine(display.line, client::kConnectionLine);
  if (frame_ != nullptr && display.pane != 0) frame_->SetPaneText(display.pane, display.paneText, true);
}

void CQuentaraApp::OnContractsReady() {
  if (frame_ != nullptr) frame_->OnContractsReady();
}

// Pushes reach the shell only through the frame's pump: the frame is there.
void CQuentaraApp::ShowPushedMessageBox(std::string_view text) {
  if (frame_ != nullptr) frame_->PostMessageBox(text);
}

void CQuentaraApp::OnTableChanged(const engine::TableChangeRecord& record) {
  if (frame_ != nullptr) frame_->OnTableChanged(record);
}

bool CQuentaraApp::OnAsyncRequestDone(const transport::RequestRecord& record, std::string_view handlerTag) {
  return frame_ != nullptr && frame_->OnAsyncRequestDone(record, handlerTag);
}

void CQuentaraApp::OnOrderResults(const transport::CGlobalStringList& result) {
  // Items: caller tag, failure flag, the handle of the message list (the
  // order module's, readable only during this call), prompt.
  if (result.GetCount() < 3) return;
  const transport::CxDataSet* messages = order_module::TheOrderModule().DeliveredMessages(result.GetAt(2));
  if (messages == nullptr) return;
  view_host::OrderResult shown;
  shown.callerTag = result.GetAt(0);
  shown.failed = transport::ParseDecimal(result.GetAt(1)).value_or(0) != 0;
  shown.prompt = result.GetCount() > 3 ? std::string(result.GetAt(3)) : std::string();
  std::string joined;
  for (std::size_t i = 0; i < messages->GetCount(); ++i) {
    const std::string_view line = EntryText(messages->GetValue(i));
    AppendOutputLine(line, shown.failed ? client::kFailureLine : client::kOrderLine);
    joined.append(line).append("\n");
    shown.lines.emplace_back(line);
  }
  // The refusal of an order just sent from the order panel is shown as the
  // panel's own checks are, whatever the settings; every other result when
  // the settings ask for a box. The user's own no needs no box. Results come
  // within the queue drain, so their boxes hold neither it nor the screen.
  if (frame_ == nullptr) return;
  const bool refused = shown.failed && shown.callerTag == std::to_string(order_module::kOrderPanelTag) &&
                       !shown.lines.empty() && shown.lines.back() != order_module::kCancelledByUserText;
  if (refused) {
    frame_->PostMessageBox(joined, ui::BoxIcon::kWarning);
  } else if (!joined.empty() && settings_.records.orders.OrderReturnHintBox) {
    frame_->PostMessageBox(joined, ui::BoxIcon::kInformation);
  }
  frame_->AfterOrderResult(shown);
}

void CQuentaraApp::UpdateExchangeClockState(const transport::CGlobalStringList& exchangeState) {
  std::vector<std::string> items;
  for (std::uint32_t i = 0; i < exchangeState.GetCount(); ++i) items.emplace_back(exchangeState.GetAt(i));
  clocks_.UpdateState(items);
}

}  // namespace shell
