/*
 * Tests the request-record helpers without any connection: request text built from a parameter
 * list, records made by CreateRequest and BuildRequestCommand, CheckReplyResult reading an
 * answer's status line into a code and a message, and SplitReplyRows turning an answer into a list
 * of rows. Parameters builds the input list, Answered makes a record whose sub-request 0 already
 * holds answer lines as if the back end had sent them, and Texts reads a list back as strings.
 * Every record is a fresh RequestPtr, so no state passes from one test to the next.
 */
#include "transport/request_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transport/data_set_block.h"

namespace {

using transport::CheckReplyResult;
using transport::CxDataSet;
using transport::CxDataSetView;
using transport::kReplyFailureCode;
using transport::RequestPtr;

// Each text must be added, so a failing AddText shows up as a test failure here rather than as a
// shorter list further on.
CxDataSet Parameters(const std::vector<std::string>& texts) {
  CxDataSet list;
  for (const std::string& text : texts) EXPECT_TRUE(list.AddText(text));
  return list;
}

// A record of one sub-request whose answer holds `lines`.
RequestPtr Answered(const std::vector<std::string>& lines, bool singlePacket = false) {
  // One sub-request (the last argument), priority 2, no handler tag; the singlePacket flag picks
  // which of SplitReplyRows' two ways of reading the answer applies.
  RequestPtr record = transport::CreateRequest("查询", 0, 2, "", 1);
  record->subRequests[0].singlePacket = singlePacket ? 1 : 0;
  for (const std::string& line : lines) EXPECT_TRUE(record->subRequests[0].answer.AddText(line));
  return record;
}

// Reads each entry up to its first zero byte, so entries are expected to end in one.
std::vector<std::string> Texts(const CxDataSetView& list) {
  std::vector<std::string> texts;
  for (std::size_t index = 0; index < list.GetCount(); ++index) {
    texts.emplace_back(reinterpret_cast<const char*>(list.GetDataPtr(index)));
  }
  return texts;
}

}  // namespace

// The layout is "R|", address, sequence, function, then each parameter followed by "|": an empty
// parameter shows as "||".
TEST(RequestText, WritesAddressSequenceFunctionAndEveryParameter) {
  EXPECT_EQ(transport::FormatRequestText("00-11-22-33-44-55", 7, 5010, Parameters({"a", "", "b"})),
            "R|00-11-22-33-44-55|7|5010|a||b|");
  // A "|" inside a value, also as the second byte of a GBK character, travels as 0x01.
  EXPECT_EQ(transport::FormatRequestText("m", 1, 5011, Parameters({"x|y", "亅"})), "R|m|1|5011|x\x01y|\x81\x01|");
  // Nothing is cut, however long the text.
  const std::string longValue(3000, 'v');
  // 3000 bytes of value come back whole, framed by the header and one closing "|".
  EXPECT_EQ(transport::FormatRequestText("m", 1, 5011, Parameters({longValue})), "R|m|1|5011|" + longValue + "|");
}

// BuildRequestCommand creates the record and writes sub-request 0 from the address, sequence,
// function and parameters in one call; the record's function number is kept for the cancel
// sub-request added below.
TEST(RequestRecord, BuildWritesSubRequestZeroAndReportsFailuresWithTheTitle) {
  std::string message;
  RequestPtr record =
      transport::BuildRequestCommand("委托", 2, 1, 2, "_DeleteOrder", "mac", 9, 5012, true, Parameters({"p"}), message);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->connection, 1);
  EXPECT_EQ(record->priority, 2);
  EXPECT_STREQ(record->title, "委托");
  EXPECT_STREQ(record->handlerTag, "_DeleteOrder");
  EXPECT_EQ(record->count, 2);
  EXPECT_EQ(record->subRequests[0].sequenceNo, 9);
  EXPECT_EQ(record->subRequests[0].functionNo, 5012);
  EXPECT_EQ(record->subRequests[0].singlePacket, 1);
  EXPECT_EQ(record->subRequests[0].requestText, "R|mac|9|5012|p|");

  // The cancel sub-request takes its function number, 5012, from the record rather than from an
  // argument, and is single-packet too; index 2 fails because the record was built with two
  // sub-requests, and a negative index fails as well.
  EXPECT_TRUE(transport::AddCancelSubRequest(*record, Parameters({"q"}), "mac", 10, 1));
  EXPECT_EQ(record->subRequests[1].requestText, "R|mac|10|5012|q|");
  EXPECT_EQ(record->subRequests[1].singlePacket, 1);
  EXPECT_FALSE(transport::AddCancelSubRequest(*record, Parameters({"q"}), "mac", 11, 2));
  EXPECT_FALSE(transport::SetRequestCommand(-1, *record, "R|", 1, 1, true));

  // These two calls differ only in their second argument: 0 gives the message about adding the
  // command, -1 the one about creating it, and each message starts with the title.
  EXPECT_FALSE(transport::BuildRequestCommand("下单", 0, 0, 2, "", "mac", 1, 5011, false, Parameters({}), message));
  EXPECT_EQ(message, "下单时，增加请求命令失败！");
  EXPECT_FALSE(transport::BuildRequestCommand("下单", -1, 0, 2, "", "mac", 1, 5011, false, Parameters({}), message));
  EXPECT_EQ(message, "下单时，创建请求命令失败！");
}

// 61 bytes in, 47 kept: the cut stops before a character would be split, and the tag follows the
// same rule.
TEST(RequestRecord, TitleAndTagAreCutOnACharacterBoundary) {
  std::string chinese = "a";
  for (int i = 0; i < 30; ++i) chinese += "中";  // 61 bytes
  RequestPtr record = transport::CreateRequest(chinese, 0, 0, chinese, 0);
  ASSERT_TRUE(record);
  EXPECT_EQ(std::string(record->title), chinese.substr(0, 47));  // "a" and 23 whole characters
  EXPECT_EQ(std::string(record->handlerTag), chinese.substr(0, 47));
  // With a count of 0 the record has no sub-requests, so At(0) gives null; FreeRequest succeeds
  // once and then finds nothing left to free.
  EXPECT_EQ(record->At(0), nullptr);
  EXPECT_TRUE(transport::FreeRequest(record));
  EXPECT_FALSE(transport::FreeRequest(record));
}

// A default string_view has no data pointer; the tag still comes out as an empty string.
TEST(RequestRecord, AnEmptyViewWithoutDataGivesAnEmptyTag) {
  RequestPtr record = transport::CreateRequest("查询", 0, 0, std::string_view{}, 1);
  ASSERT_TRUE(record);
  EXPECT_STREQ(record->handlerTag, "");
}

// The fourth field decides: Y or y is success with code 0 and the message left as it was; N or n
// takes its code from the next field and its text from the one after.
TEST(CheckReplyResult, ReadsTheStatusLine) {
  struct Case {
    std::string line;
    int result;
    std::string message;
  };
  const Case cases[] = {
      {"R|x|1|Y|3|", 0, "before"},
      {"R|x|1|y|", 0, "before"},
      {"R|x|1|N|1002|资金不足|", 1002, "资金不足"},
      {"R|x|1|n|-7|失败|", -7, "失败"},
      // A refusal never passes for success, whatever its code says.
      {"R|x|1|N|0|拒绝|", kReplyFailureCode, "拒绝"},
      {"R|x|1|N|abc|拒绝|", kReplyFailureCode, "拒绝"},
      {"R|x|1|N||拒绝|", kReplyFailureCode, "拒绝"},
      // A refusal without its text says that the answer was broken.
      {"R|x|1|N|", kReplyFailureCode, "IO返回数据格式错误：R|x|1|N|"},
      {"R|x|1|N|1002| |", 1002, "IO返回数据格式错误：R|x|1|N|1002| |"},
      // Neither done nor refused.
      {"R|x|1|X|0|", kReplyFailureCode, "IO返回数据格式错误：R|x|1|X|0|"},
      {"R|x|1|", kReplyFailureCode, "IO返回数据格式错误：R|x|1|"},
      {"", kReplyFailureCode, "IO返回数据格式错误："},
  };
  // The message is preset to "before" in each round, so a success case shows that it is left
  // alone.
  for (const Case& c : cases) {
    RequestPtr record = Answered({c.line});
    std::string message = "before";
    EXPECT_EQ(CheckReplyResult(0, message, record.get()), c.result) << c.line;
    EXPECT_EQ(message, c.message) << c.line;
  }
}

// Without a record, or without any answer line, the result is kReplyFailureCode; asking for
// sub-request 1 of a one-sub-request record gives the same empty-answer message.
TEST(CheckReplyResult, MissingRecordTransportErrorAndMissingAnswerGive99999) {
  std::string message;
  EXPECT_EQ(CheckReplyResult(0, message, nullptr), kReplyFailureCode);
  EXPECT_EQ(message, "IO数据包没有创建！");

  RequestPtr record = Answered({});
  EXPECT_EQ(CheckReplyResult(0, message, record.get()), kReplyFailureCode);
  EXPECT_EQ(message, "IO返回数据为空！");
  EXPECT_EQ(CheckReplyResult(1, message, record.get()), kReplyFailureCode);
  EXPECT_EQ(message, "IO返回数据为空！");

  // A transport error set on the record outweighs a success line in its answer, and its errorText
  // becomes the message.
  RequestPtr failed = Answered({"R|x|1|Y|0|"});
  failed->errorFlag = 1;
  failed->errorText = "通讯连接中断！";
  EXPECT_EQ(CheckReplyResult(0, message, failed.get()), kReplyFailureCode);
  EXPECT_EQ(message, "通讯连接中断！");
}

// Single-packet: the values come from the status line after its Y, with spaces and tabs trimmed;
// the third column is missing and comes back empty, and sub-request 1 does not exist, so that call
// fails.
TEST(SplitReplyRows, SinglePacketGivesTheStatusLineFields) {
  RequestPtr record = Answered({"R|x|1|Y| a |b\t|"}, true);
  CxDataSet rows;
  ASSERT_TRUE(transport::SplitReplyRows(0, *record, 5, 3, rows));
  EXPECT_EQ(Texts(rows.View()), (std::vector<std::string>{"a", "b", ""}));
  EXPECT_FALSE(transport::SplitReplyRows(1, *record, 5, 3, rows));
}

// Multi-packet: the status line is skipped and each follow-up line becomes one raw-typed entry
// that holds its own nested list; a row short of a column is padded with an empty value.
TEST(SplitReplyRows, MultiPacketGivesOneRowPerFollowUpLine) {
  RequestPtr record = Answered({"R|x|1|Y|2|", "R|x|1|r1a|r1b|", "R|x|1|r2a|"});
  CxDataSet rows;
  ASSERT_TRUE(transport::SplitReplyRows(0, *record, 4, 2, rows));
  ASSERT_EQ(rows.GetCount(), 2u);
  const std::vector<std::vector<std::string>> expected = {{"r1a", "r1b"}, {"r2a", ""}};
  for (std::size_t index = 0; index < 2; ++index) {
    const std::span<const std::uint8_t> row = rows.GetValue(index);
    EXPECT_EQ(transport::data_set_block::EntryType(transport::data_set_block::Entry(rows.Block(), index)),
              transport::data_set_block::kRawType);
    EXPECT_EQ(Texts(CxDataSetView(row)), expected[index]);
  }

  // A status line announcing 0 rows still succeeds and gives an empty list.
  RequestPtr statusOnly = Answered({"R|x|1|Y|0|"});
  CxDataSet none;
  EXPECT_TRUE(transport::SplitReplyRows(0, *statusOnly, 4, 2, none));
  EXPECT_EQ(none.GetCount(), 0u);
}
