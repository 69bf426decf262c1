/*
 * Builds back-end answer texts, pipe-separated lines and terminal requests for tests. Field
 * numbers are 1-based throughout, so field n sits at vector index n - 1.
 */
#include "engine/testing/answers.h"

#include <gtest/gtest.h>

namespace engine_testing {

transport::CxDataSet Answer(std::initializer_list<std::string> lines) {
  transport::CxDataSet answer;
  for (const std::string& line : lines) answer.AddText(line);
  return answer;
}

// Every field, the last included, is followed by "|": {"a", "b"} gives "a|b|", and an empty vector
// gives "".
std::string Line(const std::vector<std::string>& fields) {
  std::string line;
  for (const std::string& field : fields) line += field + "|";
  return line;
}

// Given fields are written after field 1 is set, so a pair for field 1 replaces the "A". For
// example, DataLine(3, {{2, "x"}}) gives "A|x||".
std::string DataLine(int count, std::initializer_list<std::pair<int, std::string>> given) {
  std::vector<std::string> fields(static_cast<std::size_t>(count));
  fields[0] = "A";
  for (const auto& [field, text] : given) fields[static_cast<std::size_t>(field) - 1] = text;
  return Line(fields);
}

std::string RoutablePush(std::string_view code, std::string_view tag) {
  std::vector<std::string> fields(24);
  fields[0] = "A";
  fields[1] = "1";
  fields[2] = "2";
  fields[3] = code;
  fields[4] = tag;
  fields[7] = "8001";
  fields[8] = "1";
  fields[10] = "1";
  // For a fill, indices 21 to 23 are fields 22 to 24 (lots, lots still open, price), as
  // engine::trade_push_field numbers them.
  if (code == "15005") {
    fields[21] = "1";
    fields[22] = "0";
    fields[23] = "3000";
  }
  return Line(fields);
}

transport::RequestPtr MakeRequest(int functionNo, const std::vector<std::string>& parameters) {
  transport::CxDataSet list;
  for (const std::string& parameter : parameters) list.AddText(parameter);
  std::string message;
  transport::RequestPtr record =
      transport::BuildRequestCommand("下单", 1, 0, 2, "", kMachineAddress, 1, functionNo, true, list, message);
  // A failed build marks the test failed, but the null record is still returned to the caller.
  EXPECT_NE(record, nullptr) << message;
  return record;
}

std::vector<std::string> Leading(std::vector<std::string> more) {
  std::vector<std::string> parameters{"", std::string(kApplicationTag), "8001", "secret"};
  parameters.insert(parameters.end(), more.begin(), more.end());
  return parameters;
}

}  // namespace engine_testing
