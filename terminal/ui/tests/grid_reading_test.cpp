// The query grids as a trader reads them: widths that fit headers and
// values, tips on cut cells, a border's double click, rows followed at the
// bottom; the export's save dialog in Chinese, in the documents folder or
// the last one used.
#include "ui/grid_reading.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTest>
#include <QTextLayout>
#include <QToolTip>

#include "temp_config_home.h"
#include "ui/filter_grid.h"
#include "ui/gbk_text.h"
#include "ui/grid_export_dialog.h"
#include "ui/qt_translations.h"
#include "ui/registry_store.h"
#include "ui/testing/gui_test.h"

namespace {

// The captions and values that were cut at the old default widths.
const std::vector<ui::ColumnSpec> kBarColumns = {{"合约", 70, ui::kAlignLeft},
                                                 {"交易编码", 70},
                                                 {"浮动盈亏", 50},
                                                 {"占用保证金", 50},
                                                 {"冻结保证金", 50},
                                                 {"期权浮动保证金", 60},
                                                 {"交易所代码", 40, ui::kAlignLeft},
                                                 {"最小价格变动单位", 60}};
const char* const kLongRow[] = {"IO2612-P-3900", "81000123456", "-12345.00", "1146423.50",
                                "11464.00",      "2345678.90",  "DCE",       "0.5"};

// Whether the view paints the cell's text whole: the style's item painter
// lays it out between its margins and elides it when its natural width, to
// the fraction of a pixel, is more than that.
bool ShownWhole(const QTableView& view, const QModelIndex& index) {
  const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
  const int room = view.visualRect(index).width() - 2 * margin;
  QTextLayout layout(index.data().toString(), view.font());
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(room);
  layout.endLayout();
  return line.naturalTextWidth() <= room;
}

// Whether the header paints its caption whole beside the filter marks.
bool CaptionWhole(const QHeaderView& header, int column) {
  const int needed =
      header.fontMetrics().horizontalAdvance(header.model()->headerData(column, Qt::Horizontal).toString());
  const int margin = header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
  constexpr int kMarks = 12 + 4 + 9;  // the menu button and the sort arrow
  return needed + 2 * margin + kMarks <= header.sectionSize(column);
}

class GridReadingTest : public ::testing::Test {
 protected:
  GridReadingTest() {
    ui::InsertGridColumns(rows_, kBarColumns);
    grid_.resize(900, 150);
  }
  ~GridReadingTest() override { ui::testing::CancelWatches(); }

  void Show() {
    grid_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid_));
  }

  void AddRow(const char* const* texts, const std::string& key) {
    ui::GridRow row = ui::CreateGridRow(rows_);
    for (int column = 0; column < rows_.ColumnCount(); ++column) row.SetText(column, texts[column]);
    rows_.AddRow(std::move(row), ui::GetRowKey(key));
  }

  void AddShortRows(int count) {
    const char* const texts[] = {"a2701", "8100", "1", "2", "3", "4", "SHFE", "1"};
    for (int row = 0; row < count; ++row) AddRow(texts, "row" + std::to_string(rows_.RowCount()));
  }

  QModelIndex Cell(int row, int column) const { return grid_.model()->index(row, column); }

  // The tip the view shows for a rest of the mouse on the cell; empty for
  // none.
  QString TipAt(const QModelIndex& index) {
    QToolTip::hideText();
    ui::testing::WaitUntil([] { return !QToolTip::isVisible(); });
    const QPoint at = grid_.visualRect(index).center();
    QHelpEvent rest(QEvent::ToolTip, at, grid_.viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid_.viewport(), &rest);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  }

  ui::testing::TempConfigHome home_;
  ui::GridModel rows_;
  ui::CFilterGridCtrl grid_{rows_};
};

TEST_F(GridReadingTest, DefaultWidthsFitTheHeadersAndTheValuesAndSavedWidthsStillWin) {
  Show();
  for (int column = 0; column < rows_.ColumnCount(); ++column) {
    EXPECT_TRUE(CaptionWhole(grid_.Header(), column)) << column;
  }
  AddShortRows(2);
  AddRow(kLongRow, "long");
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < rows_.ColumnCount(); ++column) {
      EXPECT_TRUE(ShownWhole(grid_, Cell(row, column))) << row << "," << column;
    }
  }
  // Widening only: a short value later narrows nothing.
  const int codeWidth = grid_.Header().sectionSize(0);
  AddShortRows(1);
  EXPECT_EQ(grid_.Header().sectionSize(0), codeWidth);
  EXPECT_FALSE(ui::testing::SaveScreenshot(&grid_, "grid_default_widths").empty());

  // A layout saved with narrow columns is what the next grid shows, long
  // values or not.
  ui::RegistryStore registry("Tolvane\\Brennark\\Quentara");
  grid_.Header().resizeSection(0, 45);
  ASSERT_TRUE(grid_.SaveState(registry, "PositionGrid"));
  ui::GridModel again;
  ui::InsertGridColumns(again, kBarColumns);
  ui::CFilterGridCtrl restored(again);
  ASSERT_TRUE(restored.LoadState(registry, "PositionGrid"));
  ui::GridRow row = ui::CreateGridRow(again);
  for (int column = 0; column < again.ColumnCount(); ++column) row.SetText(column, kLongRow[column]);
  again.AddRow(std::move(row));
  EXPECT_EQ(restored.Header().sectionSize(0), 45);
}

// A day of many trades: a wide value far down the rows of a reload is
// measured too, in the turns after the first rows, and shows whole.
TEST_F(GridReadingTest, AWideValueFarDownALargeReloadShowsWhole) {
  Show();
  const int farDown = 3 * ui::kRowsMeasuredPerTurn + 7;
  AddShortRows(farDown);
  AddRow(kLongRow, "long");
  AddShortRows(10);
  const auto whole = [&] {
    for (int column = 0; column < rows_.ColumnCount(); ++column) {
      if (!ShownWhole(grid_, Cell(farDown, column))) return false;
    }
    return true;
  };
  EXPECT_TRUE(ui::testing::WaitUntil(whole));
}

// An order that comes in at the top of a long sorted bar costs the
// measure of its own row, not of every row below it: a wide value already
// far down, which no insert brought in, is not read again.
TEST(DefaultColumnWidthsTest, AnInsertAtTheTopMeasuresOnlyTheInsertedRows) {
  QStandardItemModel model(3 * ui::kRowsMeasuredPerTurn, 2);
  for (int row = 0; row < model.rowCount(); ++row) {
    model.setItem(row, 0, new QStandardItem("a2701"));
    model.setItem(row, 1, new QStandardItem("1"));
  }
  QTableView view;
  view.setModel(&model);
  view.resize(400, 150);
  ui::DefaultColumnWidths widths(view);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  widths.FitAll();
  ui::testing::Settle();
  const int codeWidth = view.horizontalHeader()->sectionSize(0);
  const int lotsWidth = view.horizontalHeader()->sectionSize(1);

  const int farDown = 2 * ui::kRowsMeasuredPerTurn + 5;
  model.item(farDown, 0)->setText("IO2612-P-3900 / IO2612-C-4100 / a2701");
  model.insertRow(0, {new QStandardItem("a2701"), new QStandardItem("1146423.50 / 2345678.90 / 11464.00")});
  ui::testing::Settle();
  EXPECT_GT(view.horizontalHeader()->sectionSize(1), lotsWidth);
  EXPECT_EQ(view.horizontalHeader()->sectionSize(0), codeWidth);
  EXPECT_FALSE(ui::testing::SaveScreenshot(&view, "grid_insert_at_top_measured").empty());
}

TEST_F(GridReadingTest, ACutCellShowsItsWholeTextInATipAndAWholeOneShowsNone) {
  AddRow(kLongRow, "long");
  Show();
  EXPECT_EQ(TipAt(Cell(0, 0)), QString());
  // The user narrows the code column with the mouse: from now on the widths
  // are the user's.
  QHeaderView& header = grid_.Header();
  const int border = header.sectionViewportPosition(0) + header.sectionSize(0) - 1;
  QTest::mousePress(header.viewport(), Qt::LeftButton, {}, QPoint(border, header.height() / 2));
  QMouseEvent drag(QEvent::MouseMove, QPoint(40, header.height() / 2),
                   header.viewport()->mapToGlobal(QPoint(40, header.height() / 2)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(header.viewport(), &drag);
  QTest::mouseRelease(header.viewport(), Qt::LeftButton, {}, QPoint(40, header.height() / 2));
  ASSERT_LT(header.sectionSize(0), 60);
  ASSERT_FALSE(ShownWhole(grid_, Cell(0, 0)));
  AddRow(kLongRow, "another");
  EXPECT_LT(header.sectionSize(0), 60);

  EXPECT_EQ(ui::ToGbk(TipAt(Cell(0, 0))), "IO2612-P-3900");
  QWidget* tip = nullptr;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->inherits("QTipLabel") && window->isVisible()) tip = window;
  }
  ASSERT_NE(tip, nullptr);
  EXPECT_FALSE(ui::testing::SaveScreenshot({&grid_, tip}, "grid_cut_cell_tip").empty());
  EXPECT_EQ(TipAt(Cell(0, 6)), QString());
}

TEST_F(GridReadingTest, ADoubleClickOnAHeaderBorderFitsTheColumnToItsContent) {
  AddRow(kLongRow, "long");
  Show();
  QHeaderView& header = grid_.Header();
  header.resizeSection(0, 30);
  ASSERT_FALSE(ShownWhole(grid_, Cell(0, 0)));
  const int border = header.sectionViewportPosition(0) + header.sectionSize(0) - 1;
  QTest::mouseDClick(header.viewport(), Qt::LeftButton, {}, QPoint(border, header.height() / 2));
  EXPECT_TRUE(ShownWhole(grid_, Cell(0, 0))) << header.sectionSize(0);
  EXPECT_TRUE(CaptionWhole(header, 0));
  EXPECT_LT(header.sectionSize(0), 200);
}

TEST_F(GridReadingTest, NewRowsAreFollowedAtTheBottomUnlessTheUserScrolledUp) {
  Show();
  QScrollBar& bar = *grid_.verticalScrollBar();
  // Rows that fill an empty grid at once (a reload) are read from the top.
  std::vector<std::pair<ui::GridRow, ui::RowKey>> reload;
  for (int row = 0; row < 20; ++row) {
    ui::GridRow cells = ui::CreateGridRow(rows_);
    cells.SetText(0, "a2701");
    reload.emplace_back(std::move(cells), ui::GetRowKey("reload" + std::to_string(row)));
  }
  rows_.ReplaceRows(std::move(reload));
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return bar.maximum() > 0; }));
  ui::testing::Settle();
  EXPECT_EQ(bar.value(), 0);
  const auto lastRowInView = [&] {
    const QRect last = grid_.visualRect(Cell(grid_.model()->rowCount() - 1, 0));
    return last.isValid() && last.bottom() <= grid_.viewport()->height();
  };

  grid_.scrollToBottom();
  AddShortRows(3);
  EXPECT_TRUE(ui::testing::WaitUntil(lastRowInView));
  EXPECT_EQ(bar.value(), bar.maximum());
  EXPECT_FALSE(ui::testing::SaveScreenshot(&grid_, "grid_followed_at_bottom").empty());

  bar.setValue(0);
  AddShortRows(3);
  ui::testing::Settle();
  EXPECT_EQ(bar.value(), 0);
  EXPECT_FALSE(lastRowInView());
}

// The toolkit's translation stays loaded for this test only.
class QtTranslations {
 public:
  explicit QtTranslations(const QLocale& desktop) : translator_(ui::LoadQtTranslations(desktop)) {}
  ~QtTranslations() {
    if (translator_ != nullptr) QCoreApplication::removeTranslator(translator_);
    delete translator_;
    QLocale::setDefault(QLocale::c());
  }
  const QTranslator* Translator() const { return translator_; }

 private:
  QTranslator* translator_;
};

TEST_F(GridReadingTest, TheSaveDialogSpeaksChineseAndOpensInTheDocumentsOrTheLastFolder) {
  // A desktop without a language (the "C" locale) gets Chinese.
  const QtTranslations chinese(QLocale::c());
  ASSERT_NE(chinese.Translator(), nullptr);
  EXPECT_EQ(chinese.Translator()->language(), "zh_CN");
  QCalendarWidget calendar;
  EXPECT_EQ(ui::ToGbk(calendar.locale().dayName(1, QLocale::ShortFormat)), "周一");
  calendar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&calendar));
  EXPECT_FALSE(ui::testing::SaveScreenshot(&calendar, "calendar_chinese").empty());
  calendar.hide();

  AddRow(kLongRow, "long");
  Show();
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  const QString firstFolder = ui::ExportFolder();
  EXPECT_EQ(firstFolder, QFileInfo(documents).isDir() ? documents : QDir::homePath());
  const std::filesystem::path folder = home_.Folder() / "exports";
  std::filesystem::create_directories(folder);

  std::vector<std::string> buttons;
  QString openedIn;
  ui::testing::WhenShown("exportFileDialog", [&](QWidget* window) {
    auto* dialog = static_cast<QFileDialog*>(window);
    openedIn = dialog->directory().absolutePath();
    for (const QPushButton* button : dialog->findChildren<QPushButton*>()) {
      if (!button->text().isEmpty()) buttons.push_back(ui::ToGbk(button->text()));
    }
    EXPECT_FALSE(ui::testing::SaveScreenshot(dialog, "export_save_dialog").empty());
    dialog->setDirectory(QString::fromStdString(folder.string()));
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    edit->setText("positions.csv");
    QTest::keyClick(edit, Qt::Key_Return);
  });
  ui::testing::WhenMessageBox(ui::Answer::kOk);
  const ui::testing::WarningRecorder messages;
  ui::ExportGrid(grid_, ui::ExportKind::kCsv, "PositionGrid");
  EXPECT_THAT(messages.Warnings(), ::testing::IsEmpty());
  EXPECT_EQ(openedIn, QDir(firstFolder).absolutePath());
  EXPECT_TRUE(std::find(buttons.begin(), buttons.end(), "保存(&S)") != buttons.end() ||
              std::find(buttons.begin(), buttons.end(), "保存") != buttons.end())
      << ::testing::PrintToString(buttons);
  EXPECT_TRUE(std::find(buttons.begin(), buttons.end(), "取消") != buttons.end()) << ::testing::PrintToString(buttons);
  EXPECT_TRUE(std::filesystem::exists(folder / "positions.csv"));
  // The next export opens where this one went.
  EXPECT_EQ(ui::ExportFolder(), QString::fromStdString(folder.string()));
}

}  // namespace
