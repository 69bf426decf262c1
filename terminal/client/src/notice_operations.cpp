/*
 * Runs two notice queries. Important notices are signed on slot 0 and joined into one text.
 * Bulletins are signed by a named customer and returned as BulletinRecord rows. Both go through
 * RunSync and read answer rows 1 to AnswerRowCount, since row 0 is the status line.
 */
#include "client/notice_operations.h"

#include "client/operation_frame.h"
#include "platform/separated_fields.h"
#include "protocol/function_numbers.h"
#include "transport/field_text.h"

namespace client {
namespace {

// Only this query sets priority 1; the bulletins query keeps the Operation default.
constexpr Operation kImportantNoticesQuery{
    .title = "查询重要通知", .functionNo = protocol::function_no::kQueryImportantNotices, .priority = 1};
constexpr Operation kBulletinsQuery{.title = "查询公告信息", .functionNo = protocol::function_no::kQueryBulletins};

constexpr int kNoticeTextField = 4;
constexpr std::string_view kLineBreak = "\r\n";

// Fields 5, 8, 9, 10 and 11 are cut to the record's fixed widths. The text in field 7 is taken
// whole through FieldValue with no width limit.
BulletinRecord BulletinOf(std::string_view row) {
  return {.level = FieldOf(row, 5, BulletinRecord::kLevelWidth),
          .sendDate = FieldOf(row, 8, BulletinRecord::kDateWidth),
          .sendTime = FieldOf(row, 9, BulletinRecord::kTimeWidth),
          .field10 = FieldOf(row, 10, BulletinRecord::kCarriedWidth),
          .field11 = FieldOf(row, 11, BulletinRecord::kCarriedWidth),
          .text = platform::FieldValue(row, 7)};
}

}  // namespace

bool QueryImportantNotices(std::string& notices, std::string& message) {
  OperationParameters parameters(SlotAccount(0));
  parameters.Add("").Add("");
  const transport::RequestPtr record = RunSync(kImportantNoticesQuery, 0, parameters, message);
  if (!record) return false;
  // Cleared only after a successful answer, so a failed call leaves the caller's earlier text in
  // place.
  notices.clear();
  const int rows = AnswerRowCount(*record);
  for (int row = 1; row <= rows; ++row) {
    const std::string text = platform::FieldValue(AnswerRow(*record, row), kNoticeTextField);
    // Each row's field 4 is trimmed and ended with CRLF, so rows "a " and "b" give "a\r\nb\r\n".
    notices.append(transport::TrimBlanks(text)).append(kLineBreak);
  }
  return true;
}

bool QueryBulletins(std::string_view customerNo, std::string_view level, std::string_view firstDate,
                    std::string_view lastDate, std::vector<BulletinRecord>& bulletins, std::string& message) {
  // The request is signed by the named customer's account and sent on that account's slot. Own
  // parameters are level, an empty text, first date and last date. Rows are appended to bulletins
  // without clearing it.
  const transport::AccountKey signer = NamedAccount(customerNo);
  OperationParameters parameters(signer);
  parameters.Add(level).Add("").Add(firstDate).Add(lastDate);
  const transport::RequestPtr record = RunSync(kBulletinsQuery, signer.slot, parameters, message);
  if (!record) return false;
  const int rows = AnswerRowCount(*record);
  for (int row = 1; row <= rows; ++row) bulletins.push_back(BulletinOf(AnswerRow(*record, row)));
  return true;
}

}  // namespace client
