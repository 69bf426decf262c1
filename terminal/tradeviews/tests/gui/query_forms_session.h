// The query docks of the real program against the simulated back end: the
// fixture of their GUI tests, a back end whose options of one series are
// exercised today, and the ways a test reads and works a query view.
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QDockWidget>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/separated_fields.h"
#include "shell/testing/terminal_session.h"
#include "shell/views/dockable_query.h"
#include "simbackend/backend_data.h"
#include "tradeviews/views/option_views.h"
#include "tradeviews/views/order_dock.h"
#include "ui/dialog_base.h"
#include "ui/testing/gui_test.h"

namespace tradeviews::testing {

namespace fs = std::filesystem;
using shell::CMainFrame;

inline constexpr std::chrono::seconds kAnswerWait{30};

// The view a dock of the frame shows.
template <class View>
View* ViewOf(CMainFrame* frame, int barId) {
  auto* host = dynamic_cast<shell::CTqDockableQuery*>(frame->BarContent(barId));
  return host == nullptr ? nullptr : dynamic_cast<View*>(host->View());
}

inline void Click(QWidget* view, int id) {
  auto* button = ui::FindControl<QPushButton>(view, id);
  ASSERT_NE(button, nullptr) << id;
  QTest::mouseClick(button, Qt::LeftButton);
}

inline std::string Cell(CTQOtherQryBaseView* view, int position, int column) {
  return std::string(view->Rows().ShownText(position, column));
}

// A click on a column's caption, away from its menu button.
inline void ClickHeader(CTQOtherQryBaseView* view, int column) {
  QHeaderView& header = view->Grid().Header();
  QTest::mouseClick(header.viewport(), Qt::LeftButton, {},
                    QPoint(header.sectionViewportPosition(column) + 8, header.height() / 2));
}

inline std::vector<std::string> Column(CTQOtherQryBaseView* view, int column) {
  std::vector<std::string> texts;
  for (int row = 0; row < view->Rows().ShownRowCount(); ++row) texts.push_back(Cell(view, row, column));
  return texts;
}

// The shown position of the first row whose cells hold these texts; -1
// when none does.
inline int PositionOf(CTQOtherQryBaseView* view, const std::vector<std::pair<int, std::string>>& cells) {
  for (int position = 0; position < view->Rows().ShownRowCount(); ++position) {
    if (std::all_of(cells.begin(), cells.end(),
                    [&](const auto& cell) { return Cell(view, position, cell.first) == cell.second; })) {
      return position;
    }
  }
  return -1;
}

// A left click on a shown cell of the view's grid.
inline void ClickCell(CTQOtherQryBaseView* view, int position, int column) {
  ui::CTQGridCtrl& grid = view->Grid();
  grid.scrollTo(grid.model()->index(position, column));
  const QRect cell = grid.visualRect(grid.model()->index(position, column));
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
}

// The order panel of the frame's order dock, and its customer combo.
inline tradeviews::CTqBasicOrderView* OrderPanel(CMainFrame* frame) {
  auto* dock = dynamic_cast<tradeviews::CTqDockableOrder*>(frame->BarContent(shell::bar::kOrderDock));
  return dock == nullptr ? nullptr : dock->View();
}
inline QComboBox* PanelCustomer(CMainFrame* frame) {
  tradeviews::CTqBasicOrderView* panel = OrderPanel(frame);
  return panel == nullptr ? nullptr : dynamic_cast<QComboBox*>(panel->Control(tradeviews::PanelControl::kCustomer));
}

inline bool WaitForRows(CTQOtherQryBaseView* view, int rows = 1) {
  return ui::testing::WaitUntil([&] { return view->Rows().ShownRowCount() >= rows; }, kAnswerWait);
}

// The dock floated to a readable size for its picture, then docked again.
inline void Screenshot(CMainFrame* frame, int barId, std::string_view name) {
  QDockWidget* dock = frame->Bar(barId);
  frame->ShowBar(barId, true);
  dock->setFloating(true);
  const QSize size(1150, 340);
  dock->resize(size);
  // The view fills the dock's own client area.
  auto* host = dynamic_cast<shell::CTqDockableQuery*>(frame->BarContent(barId));
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(dock->widget(), host);
  ASSERT_NE(host->View(), nullptr);
  ui::testing::WaitUntil([&] { return dock->size() == size && host->View()->geometry() == host->rect(); });
  EXPECT_EQ(dock->size(), size);
  EXPECT_EQ(host->View()->geometry(), host->rect());
  EXPECT_FALSE(ui::testing::SaveScreenshot(dock, name).empty());
  dock->setFloating(false);
}

inline void SetRange(QWidget* view, QDate first, QDate last) {
  ui::FindControl<QDateEdit>(view, 1213)->setDate(first);
  ui::FindControl<QDateEdit>(view, 1214)->setDate(last);
}

// 20001 holds two lots of this put before the market opens; 20002 is
// given three of it.
inline constexpr const char* kPutOf20001 = "position|20001|dce  |m2705-P-2900|0|0|2 |35.5  |20261208|71003|\n";
inline constexpr const char* kPutOf20002 = "position|20002|dce  |m2705-P-2900|0|0|3 |35.5  |20261208|72004|\n";

// The shown position of the account's row of that put in the exercise
// application view; -1 while it has none.
inline int PutRow(CTQOtherQryBaseView* apply, const char* account) {
  return PositionOf(
      apply, {{tradeviews::apply_column::kAccount, account}, {tradeviews::apply_column::kContract, "m2705-P-2900"}});
}

class QueryFormsSession : public shell::testing::TerminalSession {
 protected:
  // The demo back end with the options of one series exercised today, so
  // that their holders may abandon them.
  void SetUp() override {
    shell::testing::TerminalSession::SetUp();
    serverOptions_ = shell::testing::CopiedDemoData(Data());
    const platform::LocalTime now = platform::LocalNow();
    char today[16];
    std::snprintf(today, sizeof today, "%04d%02d%02d", now.year, now.month, now.day);
    ASSERT_TRUE(EditData("contracts.txt", "options|dce|m|2705|50|4|7|20270407|",
                         "options|dce|m|2705|50|4|7|" + std::string(today) + "|"));
    Restart();
  }

  fs::path Data() const { return folder_ / "simdata"; }

  // Replaces a text of a data file; false when the file does not hold it.
  bool EditData(const std::string& file, const std::string& from, const std::string& to) const {
    return shell::testing::ReplaceInFile(Data() / file, from, to);
  }

  // The back end afresh on the edited data, with `options`.
  void Restart(simbackend::ServerOptions options = {}) {
    options.dataFolder = Data().string();
    serverOptions_ = std::move(options);
    RestartServer();
  }

  CMainFrame* Start(shell::CQuentaraApp& terminal) {
    if (!shell::testing::StartLoggedIn(terminal)) return nullptr;
    return ReadyFrame(terminal);
  }

  // The manager logged in through the dialog with the management role.
  CMainFrame* StartAsManager(shell::CQuentaraApp& terminal) {
    if (!shell::testing::StartLoggedIn(terminal, shell::testing::kDemoManager)) return nullptr;
    return ReadyFrame(terminal);
  }

  // The manager logged in with the put held by both of its accounts, whose
  // rows the exercise application view shows; its frame.
  CMainFrame* StartAsManagerHoldingThePut(shell::CQuentaraApp& terminal) {
    if (!EditData("accounts.txt", kPutOf20001, std::string(kPutOf20001) + kPutOf20002)) return nullptr;
    Restart();
    CMainFrame* frame = StartAsManager(terminal);
    auto* apply = frame == nullptr
                      ? nullptr
                      : ViewOf<tradeviews::CTqOptionsExerciseApply>(frame, shell::bar::kExercisableOptions);
    if (apply == nullptr ||
        !ui::testing::WaitUntil([&] { return PutRow(apply, "20001") >= 0 && PutRow(apply, "20002") >= 0; },
                                kAnswerWait)) {
      return nullptr;
    }
    return frame;
  }

  // The customer number (parameter 3) of each request of the function the
  // back end received.
  std::vector<std::string> CustomersAsked(int function) const {
    std::vector<std::string> customers;
    for (const simbackend::ReceivedRequest& request : server_->Requests()) {
      if (request.function == function) customers.push_back(platform::FieldValue(request.text, 7));
    }
    return customers;
  }

  static void Close(shell::CQuentaraApp& terminal) {
    terminal.Frame()->RunCommand(shell::command::kTrayClose);
    EXPECT_TRUE(ui::testing::WaitUntil([&] { return terminal.Frame() == nullptr; }));
  }

 private:
  // The frame once its market window is there (the contracts are in).
  static CMainFrame* ReadyFrame(shell::CQuentaraApp& terminal) {
    CMainFrame* frame = terminal.Frame();
    if (frame == nullptr || !ui::testing::WaitUntil([&] { return frame->MarketWindow() != nullptr; }, kAnswerWait)) {
      return nullptr;
    }
    return frame;
  }
};

}  // namespace tradeviews::testing
