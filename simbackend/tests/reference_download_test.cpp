// What the terminal's engine downloads before any account, as a client sees
// it: the system date, exchange seats, trading parameters, close
// strategies, order types and contracts.
#include <gtest/gtest.h>

#include "download_test.h"
#include "simbackend/backend_data.h"

namespace simbackend_test {
namespace {

using ReferenceDownloadTest = DownloadTest;

TEST_F(ReferenceDownloadTest, TheSystemDateIsTheTradingDayAndTheTimeOfTheBackEndsClock) {
  // Function 5122 takes no parameters: fields 5 and 6 both carry the trading day, and field 10 the
  // time.
  ExpectFields(CallDemo(5122, {}), {{4, "Y"}, {5, "20261210"}, {6, "20261210"}, {10, "09:30:05"}});
}

// One reference query and what its reply must hold: the exact row count and the fields of one
// keyed row.
struct ReferenceCase {
  const char* what;
  int function;
  std::vector<std::string> parameters;
  std::size_t rows;
  // The row to check: the first whose field `keyField` is `key`.
  std::size_t keyField;
  std::string key;
  std::vector<ExpectedField> fields;
};

TEST_F(ReferenceDownloadTest, EachReferenceTableComesAsRowsInTheLayoutTheEngineLoads) {
  simbackend::BackendData data;
  std::string error;
  // The contract cases expect as many rows as there are contracts in the data loaded here.
  ASSERT_TRUE(simbackend::LoadBackendData(SIMBACKEND_SOURCE_DATA_FOLDER, data, error)) << error;
  // Builds the four parameters of a 5127 lookup, with the parameter name third.
  const auto parameter = [&](const std::string& name) { return std::vector<std::string>{"2", "", name, "0"}; };
  const ReferenceCase cases[] = {
      {"exchange seats", 5454, {""}, 4, 7, "D001", {{4, "D"}, {5, "大商所"}, {6, "dce"}, {8, "1"}, {9, "0,1,1"}}},
      {"seat with close today", 5454, {""}, 4, 7, "S001", {{4, "S"}, {6, "sfe"}, {8, "0"}, {9, "1,0,1"}}},
      {"floating profit", 5127, parameter("ACCFRZ"), 1, 5, "ACCFRZ", {{4, ""}, {6, "T1"}}},
      {"exercise instructions", 5127, parameter("ZXZL"), 4, 4, "J001", {{5, "ZXZL"}, {6, "2"}}},
      {"market states", 5127, parameter("STATUS"), 4, 4, "Z", {{6, "0"}, {7, "开市"}}},
      {"unknown parameter", 5127, parameter("NOSUCH"), 0, 4, "", {}},
      {"close strategies", 5131, {}, 4, 4, "J", {{5, "3"}, {6, "策略3"}}},
      {"order types", 5323, {"", "", ""}, 24, 4, "J", {{5, "0"}, {6, "0"}, {7, "1"}}},
      // clang-format off
      {"an option", 5008, {"", "", ""}, data.contracts.size(), 6, "cu2702C76000",
       {{4, "S"}, {5, "上期所"}, {7, "铜期权2702C76000"}, {8, "5"}, {11, "2702"}, {12, "1489"}, {13, "cu2702"},
        {14, "cu"}, {15, "铜期权"}, {16, "1"}, {17, "sfe"}, {22, "1"}, {23, "C"}, {24, "76000"}}},
      {"a future", 5008, {"", "", ""}, data.contracts.size(), 6, "T2703",
       {{4, "J"}, {8, "10000"}, {9, "110.620"}, {10, "106.290"}, {12, "108.455"}, {13, ""}, {16, "0.005"},
        {22, "0"}, {23, ""}, {24, ""}}},
      // clang-format on
  };
  for (const ReferenceCase& c : cases) {
    SCOPED_TRACE(c.what);
    // SCOPED_TRACE names the case in each failure, and a wrong row count stops the remaining
    // cases.
    const Reply reply = QueryDemo(c.function, c.parameters);
    EXPECT_EQ(Field(reply.status, 4), "Y") << reply.status;
    ASSERT_EQ(reply.rows.size(), c.rows);
    // A case that expects no rows, such as the unknown parameter, checks only the status.
    if (c.rows == 0) continue;
    const std::string row = LineWith(reply.rows, c.keyField, c.key);
    // An empty row means no row had the key, since LineWith returns empty when nothing matches.
    ASSERT_FALSE(row.empty());
    ExpectFields(row, c.fields);
  }
}

}  // namespace
}  // namespace simbackend_test
