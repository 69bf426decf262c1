/*
 * Turns the rows a GridModel shows, in the given columns, into CSV or HTML text and writes it to a
 * file with CRLF line ends. CsvText and HtmlText only build strings. WriteExportFile checks an
 * existing path before replacing the file through platform::WriteFileAtomically, and
 * ExportResultText turns its result into a message naming the path.
 */
#include "ui/grid_export.h"

#include <unistd.h>

#include <cstdio>

#include "platform/atomic_file.h"
#include "platform/whole_file.h"

namespace ui {
namespace {

// Byte tests are safe on GBK text: the second byte of a character is never
// below 0x40, so never a quote, a comma, a line break, "&", "<" or ">".
void AppendCsvCell(std::string& text, std::string_view cell) {
  // A cell holding a quote, comma or line break is quoted with its quotes doubled, so a"b,c
  // becomes "a""b,c".
  if (cell.find_first_of("\",\r\n") == std::string_view::npos) {
    text.append(cell);
  } else {
    text.push_back('"');
    for (const char c : cell) {
      if (c == '"') text.push_back('"');
      text.push_back(c);
    }
    text.push_back('"');
  }
  // Each cell, the last included, is followed by a comma.
  text.push_back(',');
}

void AppendHtmlText(std::string& text, std::string_view cell) {
  for (const char c : cell) {
    switch (c) {
      // Quotes are escaped too, so a cell could also sit inside an attribute value.
      case '&': text.append("&amp;"); break;
      case '<': text.append("&lt;"); break;
      case '>': text.append("&gt;"); break;
      case '"': text.append("&quot;"); break;
      default: text.push_back(c);
    }
  }
}

// Only kAlignLeft and kAlignCentre are named; any other alignment exports as right.
const char* AlignOf(int alignment) {
  switch (alignment) {
    case kAlignLeft: return "left";
    case kAlignCentre: return "center";
    default: return "right";
  }
}

std::string WithPath(const char* format, std::string_view path) {
  std::string text(format);
  // The first %s in the format is replaced by the path.
  text.replace(text.find("%s"), 2, path);
  return text;
}

}  // namespace

std::string CsvText(const GridModel& grid, const std::vector<int>& columns) {
  std::string text;
  for (const int column : columns) AppendCsvCell(text, grid.Column(column).caption);
  // Each line ends with a tab and a line feed after its trailing comma.
  text.append("\t\n");
  for (int position = 0; position < grid.ShownRowCount(); ++position) {
    for (const int column : columns) AppendCsvCell(text, grid.ShownText(position, column));
    text.append("\t\n");
  }
  return text;
}

std::string HtmlText(const GridModel& grid, const std::vector<int>& columns, std::string_view title) {
  std::string text = "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=GBK\">\n<title>";
  AppendHtmlText(text, title);
  text.append("</title>\n</head>\n<body>\n<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n<tr>");
  for (const int column : columns) {
    text.append("<th>");
    AppendHtmlText(text, grid.Column(column).caption);
    text.append("</th>");
  }
  text.append("</tr>\n");
  for (int position = 0; position < grid.ShownRowCount(); ++position) {
    text.append("<tr>");
    for (const int column : columns) {
      // Each cell carries its column's alignment.
      text.append("<td align=\"").append(AlignOf(grid.Column(column).alignment)).append("\">");
      AppendHtmlText(text, grid.ShownText(position, column));
      text.append("</td>");
    }
    text.append("</tr>\n");
  }
  text.append("</table>\n</body>\n</html>\n");
  return text;
}

ExportResult WriteExportFile(const std::string& path, std::string_view text) {
  // What is there but takes no export is left as it is, and said why.
  switch (platform::OpenableFault(path)) {
    case platform::FileFault::kNotRegular: return ExportResult::kNotRegular;
    case platform::FileFault::kNone:
      if (platform::IsWriteProtected(path)) return ExportResult::kReadOnly;
      // An existing regular file that is not write-protected but fails the write-access test is
      // reported as in use.
      if (::access(path.c_str(), W_OK) != 0) return ExportResult::kInUse;
      break;
    // Any other reported fault falls through to the write.
    default: break;
  }
  std::string lines;
  // The extra sixteenth is room for the carriage returns, so a file with a line every 16 bytes or
  // more needs no regrowth.
  lines.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    // Each line feed becomes CR LF, so a\nb\n is written as a\r\nb\r\n.
    if (c == '\n') lines.push_back('\r');
    lines.push_back(c);
  }
  // A full disk leaves the file of the last export whole.
  return platform::WriteFileAtomically(path, lines) ? ExportResult::kSaved : ExportResult::kNotWritten;
}

std::string ExportResultText(ExportResult result, std::string_view path) {
  switch (result) {
    case ExportResult::kSaved: return WithPath("保存文件%s成功！", path);
    case ExportResult::kInUse: return WithPath("文件%s正在使用中，请关闭后再操作", path);
    case ExportResult::kReadOnly: return WithPath("文件%s是只读文件，无法保存！", path);
    case ExportResult::kNotRegular: return WithPath("%s不是普通文件（是文件夹或特殊文件），无法保存！", path);
    case ExportResult::kNotWritten: return WithPath("保存文件%s失败！", path);
  }
  // Reached only for a value outside the enumerators; the message is then empty.
  return {};
}

}  // namespace ui
