// The terminal as the program runs it on a screen of a given size, for the
// program test of its layout across screens: the offscreen platform with one
// screen of that size, logged in through its login dialog to the gateway of
// the program folder's settings. "arrange" docks the trade bar beside the
// order bar as a user would; "look" leaves the layout as it comes. Prints
// where the bars are ("bars ..."), saves a picture, and quits as the tray's
// close does, which keeps the layout.
// Usage: quentara_screen_probe PROGRAM_FOLDER WIDTHxHEIGHT arrange|look
#include <QApplication>
#include <QDockWidget>
#include <QStatusBar>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "shell/testing/terminal_session.h"
#include "ui/testing/gui_test.h"

namespace {

// The offscreen platform with one screen of the size, from a file of its
// own in the folder.
void UseScreen(const std::string& folder, int width, int height) {
  const std::string config = folder + "/screen.json";
  std::ofstream(config) << R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": )" << width << R"(, "height": )"
                        << height << R"(, "logicalDpi": 96, "dpr": 1}]})";
  ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
}

// "<name> <side> <tabs beside it> <x> <y> <width> <height>" of a bar in the
// frame, its tabs the bars docked with it as tabs.
std::string Where(const shell::CMainFrame& frame, const char* name, int barId) {
  const QDockWidget* dock = frame.Bar(barId);
  const QRect at(dock->mapTo(&frame, QPoint(0, 0)), dock->size());
  std::ostringstream text;
  text << name << " " << static_cast<int>(frame.SideOf(barId)) << " " << frame.TabGroupOf(barId).size() - 1 << " "
       << at.x() << " " << at.y() << " " << at.width() << " " << at.height();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  int width = 0;
  int height = 0;
  const std::string mode = argc == 4 ? argv[3] : "";
  if ((mode != "arrange" && mode != "look") || std::sscanf(argc == 4 ? argv[2] : "", "%dx%d", &width, &height) != 2) {
    std::fprintf(stderr, "usage: %s PROGRAM_FOLDER WIDTHxHEIGHT arrange|look\n", argv[0]);
    return 2;
  }
  UseScreen(argv[1], width, height);
  ::setenv("NO_AT_BRIDGE", "1", 0);
  QApplication application(argc, argv);
  std::unique_ptr<shell::CQuentaraApp> terminal = shell::testing::StartProgramLoggedIn(argv[1]);
  if (terminal == nullptr) return 1;
  shell::CMainFrame* frame = terminal->Frame();
  if (!ui::testing::WaitUntil([&] { return frame->MarketWindow() != nullptr && !frame->DefaultLayoutPending(); },
                              std::chrono::seconds(30))) {
    return 1;
  }
  ui::testing::Settle();
  if (mode == "arrange") {
    // A click, then the order and trade bars taken out of their tabs and
    // dropped side by side at the bottom's right end.
    QTest::mouseClick(frame->statusBar(), Qt::LeftButton);
    QDockWidget* orders = frame->Bar(shell::bar::kOrder);
    QDockWidget* trades = frame->Bar(shell::bar::kTrade);
    frame->removeDockWidget(orders);
    frame->removeDockWidget(trades);
    frame->addDockWidget(Qt::BottomDockWidgetArea, orders, Qt::Horizontal);
    frame->splitDockWidget(orders, trades, Qt::Horizontal);
    orders->show();
    trades->show();
    ui::testing::Settle();
  }
  std::printf("bars %s; %s; %s; %s\n", Where(*frame, "order-panel", shell::bar::kOrderDock).c_str(),
              Where(*frame, "trades", shell::bar::kTrade).c_str(), Where(*frame, "orders", shell::bar::kOrder).c_str(),
              Where(*frame, "output", shell::bar::kOutput).c_str());
  std::fflush(stdout);
  ui::testing::SaveScreenshot(frame, "screen_" + std::to_string(width) + "x" + std::to_string(height) + "_" + mode);
  frame->CloseFromTray();
  ui::testing::WaitUntil([&] { return terminal->Frame() == nullptr; });
  terminal.reset();
  return 0;
}
