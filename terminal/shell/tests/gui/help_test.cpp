// Help and the log folder of the logged-in terminal: F1 opens the user guide
// that ships beside the program in the desktop's viewer, else in the
// program's own window; the log folder's place is told where no viewer
// opens it; neither does nothing.
#include <gtest/gtest.h>

#include <QTest>
#include <QTextBrowser>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell/testing/terminal_session.h"
#include "ui/dialog_base.h"
#include "ui/gbk_text.h"
#include "ui/testing/gui_test.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

class HelpSession : public shell::testing::LoggedInSession {
 protected:
  void SetUp() override {
    path_ = std::getenv("PATH");
    LoggedInSession::SetUp();
  }
  void TearDown() override {
    ::setenv("PATH", path_.c_str(), 1);
    LoggedInSession::TearDown();
  }

  // What the command said in a message box.
  std::string Run(int command) {
    std::string said;
    ui::testing::WhenMessageBox(ui::Answer::kOk, [&](const std::string& text) { said = text; });
    frame_->CommandAction(command)->trigger();
    EXPECT_TRUE(ui::testing::WaitUntil([&] { return !said.empty(); })) << "the command said nothing";
    ui::testing::CancelWatches();
    return said;
  }
  // Runs a command whose viewer opens: what the viewer wrote down it was
  // asked to open, once it did; `said` gets what a box said by then or a
  // second later (none should: the viewer ended well).
  std::string RunOpening(int command, const fs::path& record, std::string& said) {
    said.clear();
    ui::testing::WhenMessageBox(ui::Answer::kOk, [&](const std::string& text) { said = text; });
    frame_->CommandAction(command)->trigger();
    std::string opened;
    EXPECT_TRUE(ui::testing::WaitUntil([&] {
      opened = ReadFile(record);
      return !opened.empty();
    })) << "the viewer did not run";
    ui::testing::WaitUntil([&] { return !said.empty(); }, 1s);
    ui::testing::CancelWatches();
    return opened;
  }

  // A desktop whose viewer writes down what it was asked to open and ends
  // with `exitCode`.
  fs::path InstallViewer(int exitCode) {
    const fs::path bin = folder_ / "bin";
    const fs::path record = folder_ / "opened.txt";
    fs::create_directories(bin);
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s' \"$1\" > '" << record.string() << "'\nexit " << exitCode
                                    << "\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    ::setenv("PATH", (bin.string() + ":" + path_).c_str(), 1);
    fs::remove(record);
    return record;
  }

  std::string path_;
};

TEST_F(HelpSession, F1OpensTheShippedGuideAndBothCommandsSayWhenTheyCannot) {
  QAction* help = frame_->CommandAction(shell::command::kHelp);
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->shortcut(), QKeySequence(Qt::Key_F1));
  EXPECT_EQ(Run(shell::command::kHelp), "帮助文档不存在");

  // The guide as the build ships it, beside the program.
  const fs::path guide = folder_ / shell::kHelpFile;
  fs::copy_file(QUENTARA_HELP_GUIDE, guide);
  std::string said;
  fs::path record = InstallViewer(0);
  EXPECT_EQ(RunOpening(shell::command::kHelp, record, said), guide.string());
  EXPECT_EQ(said, "");
  record = InstallViewer(0);
  EXPECT_EQ(RunOpening(shell::command::kLogFolder, record, said), (folder_ / "Log").string());
  EXPECT_EQ(said, "");

  // A desktop whose opener finds no viewer, and one without an opener: the
  // guide shows in the program's own window, read-only; the log folder's
  // place is told.
  const std::string logFolderFailure = "打开日志目录失败，日志目录为：" + (folder_ / "Log").string();
  for (const bool withOpener : {true, false}) {
    SCOPED_TRACE(withOpener ? "an opener without a viewer" : "no opener");
    if (withOpener) {
      InstallViewer(3);
    } else {
      fs::create_directories(folder_ / "empty");
      ::setenv("PATH", (folder_ / "empty").c_str(), 1);
    }
    std::string said;
    ui::testing::WhenMessageBox(ui::Answer::kOk, [&](const std::string& text) { said = text; });
    frame_->CommandAction(shell::command::kHelp)->trigger();
    QWidget* shown = nullptr;
    EXPECT_TRUE(
        ui::testing::WaitUntil([&] { return (shown = ui::testing::FindShownWindow("helpWindow")) != nullptr; }));
    ui::testing::CancelWatches();
    EXPECT_EQ(said, "");
    auto* viewer = qobject_cast<QTextBrowser*>(shown);
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isReadOnly());
    EXPECT_TRUE(viewer->toPlainText().contains(ui::FromGbk("登录")));
    EXPECT_TRUE(viewer->toPlainText().contains(ui::FromGbk("快捷键")));
    ui::testing::SaveScreenshot(viewer, withOpener ? "help_guide_no_viewer" : "help_guide_no_opener");
    // Escape closes it as it closes a dialog.
    QTest::keyClick(viewer, Qt::Key_Escape);
    EXPECT_FALSE(viewer->isVisible());
    EXPECT_EQ(Run(shell::command::kLogFolder), logFolderFailure);
  }

  // A guide that holds nothing to show: the message names its file.
  std::ofstream(guide, std::ios::trunc).close();
  EXPECT_EQ(Run(shell::command::kHelp), "加载帮助系统失败，帮助文档为：" + guide.string());
}

}  // namespace
