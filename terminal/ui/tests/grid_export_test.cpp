/*
 * Builds the text of a grid export and writes it to disk, checked against a three-column
 * GridModel. CsvText and HtmlText take the columns to export as a list of indexes, in the order
 * wanted, and leave out rows the grid's filter hides. WriteExportFile turns each line feed into a
 * carriage return and line feed and returns an ExportResult; ExportResultText turns that result
 * and the path into the message shown. The file tests write only under the temporary folder that
 * TempConfigHome gives.
 */
#include "ui/grid_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "temp_config_home.h"

namespace {

// The three alignments, left, right and centre, are the ones the HTML test expects on its cells.
class GridExportTest : public ::testing::Test {
 protected:
  GridExportTest() {
    ui::InsertGridColumns(
        grid_, {{"合约", 70, ui::kAlignLeft}, {"金额", 70, ui::kAlignRight}, {"备注", 70, ui::kAlignCentre}});
  }

  // Rows come from CreateGridRow, so they have the grid's three columns, and are added without a
  // key.
  void Add(const std::string& code, const std::string& amount, const std::string& remark) {
    ui::GridRow row = ui::CreateGridRow(grid_);
    row.SetText(0, code);
    row.SetText(1, amount);
    row.SetText(2, remark);
    grid_.AddRow(std::move(row));
  }

  // Binary mode hands back the bytes as written, so the carriage returns can be compared.
  static std::string Read(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  ui::GridModel grid_;
  ui::testing::TempConfigHome home_;
};

// "1,000" is quoted for its comma, the inner quotes of say "hi" are doubled, and an empty cell is
// nothing between two commas.
TEST_F(GridExportTest, CsvQuotesCellsWithQuotesCommasOrLineBreaksAndEndsEachLineWithCommaAndTab) {
  Add("IF2406", "1,000", "");
  Add("cu2405", "12", "say \"hi\"");
  Add("m2405", "3", "two\nlines");
  EXPECT_EQ(ui::CsvText(grid_, {0, 1, 2}),
            "合约,金额,备注,\t\n"
            "IF2406,\"1,000\",,\t\n"
            "cu2405,12,\"say \"\"hi\"\"\",\t\n"
            "m2405,3,\"two\nlines\",\t\n");
  // The columns given, in their order; rows the filter hides are left out.
  grid_.SetFilter({0, false, {"cu2405", "m2405"}});
  // Column 2 comes before column 0 in the header and in each of the two rows the filter keeps.
  EXPECT_EQ(ui::CsvText(grid_, {2, 0}), "备注,合约,\t\n\"say \"\"hi\"\"\",cu2405,\t\n\"two\nlines\",m2405,\t\n");
  // Nothing selected and not all selected: every row is hidden and only the header line is left.
  grid_.SetFilter({0, false, {}});
  EXPECT_EQ(ui::CsvText(grid_, {0}), "合约,\t\n");
}

TEST_F(GridExportTest, HtmlIsOneTableOfTheShownCellsEscaped) {
  Add("IF2406", "<5>", "a&b");
  Add("cu2405", "1", "x");
  grid_.Sort(0, true, false);
  // Only the row whose column 2 holds "a&b" passes, so cu2405 must be absent from the page.
  grid_.SetFilter({2, false, {"a&b"}});
  const std::string html = ui::HtmlText(grid_, {0, 1, 2}, "EntrustGrid");
  EXPECT_NE(html.find("charset=GBK"), std::string::npos);
  EXPECT_NE(html.find("<title>EntrustGrid</title>"), std::string::npos);
  EXPECT_NE(html.find("<tr><th>合约</th><th>金额</th><th>备注</th></tr>\n"), std::string::npos);
  // Each cell takes its column's alignment, and <, > and & are written as entities.
  EXPECT_NE(html.find("<tr><td align=\"left\">IF2406</td><td align=\"right\">&lt;5&gt;</td>"
                      "<td align=\"center\">a&amp;b</td></tr>\n"),
            std::string::npos);
  EXPECT_EQ(html.find("cu2405"), std::string::npos);
}

TEST_F(GridExportTest, AFileIsWrittenWithCarriageReturnsAndTheResultIsToldWithItsPath) {
  const std::filesystem::path path = home_.Folder() / "EntrustGrid.csv";
  ASSERT_EQ(ui::WriteExportFile(path.string(), "合约,\t\nIF,\t\n"), ui::ExportResult::kSaved);
  EXPECT_EQ(Read(path), "合约,\t\r\nIF,\t\r\n");
  // Written again: replaced, not appended.
  ASSERT_EQ(ui::WriteExportFile(path.string(), "x\n"), ui::ExportResult::kSaved);
  EXPECT_EQ(Read(path), "x\r\n");
  // The message holds the path just as it was given.
  EXPECT_EQ(ui::ExportResultText(ui::ExportResult::kSaved, "/tmp/a.csv"), "保存文件/tmp/a.csv成功！");
}

TEST_F(GridExportTest, APathThatCannotBeWrittenIsNeverReportedAsSavedAndSaysWhy) {
  // Something that is there but takes no export: left as it is, said why.
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    ui::ExportResult result;
    const char* text;
  };
  // The fifo has the same result as the folder, so its message is not checked again.
  const Case cases[] = {
      {"folder", [](const auto& path) { std::filesystem::create_directory(path); }, ui::ExportResult::kNotRegular,
       "a.csv不是普通文件（是文件夹或特殊文件），无法保存！"},
      {"fifo", [](const auto& path) { ::mkfifo(path.c_str(), 0600); }, ui::ExportResult::kNotRegular, nullptr},
      {"read-only",
       [](const auto& path) {
         std::ofstream(path) << "before";
         std::filesystem::permissions(path, std::filesystem::perms::owner_read);
       },
       ui::ExportResult::kReadOnly, "文件a.csv是只读文件，无法保存！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path path = home_.Folder() / (std::string(c.name) + ".csv");
    c.make(path);
    // The type before the write is compared after it: a folder stays a folder and a fifo stays a
    // fifo.
    const auto before = std::filesystem::status(path).type();
    EXPECT_EQ(ui::WriteExportFile(path.string(), "x\n"), c.result);
    EXPECT_EQ(std::filesystem::status(path).type(), before);
    if (c.text != nullptr) {
      EXPECT_EQ(ui::ExportResultText(c.result, "a.csv"), c.text);
    }
  }
  // The refused write left the read-only file's text as it was.
  EXPECT_EQ(Read(home_.Folder() / "read-only.csv"), "before");
  // A device, not a regular file, is refused.
  EXPECT_EQ(ui::WriteExportFile("/dev/null", "x\n"), ui::ExportResult::kNotRegular);
  // A file that cannot be created at all.
  const std::filesystem::path missing = home_.Folder() / "no such folder" / "a.csv";
  // The parent folder does not exist, so the file cannot be opened, and nothing is left at that
  // path.
  EXPECT_EQ(ui::WriteExportFile(missing.string(), "x\n"), ui::ExportResult::kNotWritten);
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_EQ(ui::ExportResultText(ui::ExportResult::kNotWritten, "a.csv"), "保存文件a.csv失败！");
}

}  // namespace
