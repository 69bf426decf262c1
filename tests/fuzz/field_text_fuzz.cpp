// The reader and writer of separated fields and the transport's helpers
// over them, the masking of an answer's password and the reading of an
// answer's lines (CheckReplyResult, SplitReplyRows) on arbitrary bytes.
// Every buffer is allocated at exactly its stated size, so that
// AddressSanitizer sees a write or read one byte past it.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/separated_fields.h"
#include "transport/field_text.h"
#include "transport/program_log.h"
#include "transport/request_record.h"

namespace {

// The text up to its first zero byte, as the zero-terminated helpers see it.
std::string CText(const std::string& text) { return text.substr(0, text.find('\0')); }

void FuzzFields(FuzzedDataProvider& input) {
  const int n = input.ConsumeIntegralInRange(-1, 40);
  const std::size_t bufferSize = input.ConsumeIntegralInRange<std::size_t>(1, 64);
  const std::string insert = CText(input.ConsumeRandomLengthString(32));
  const std::string text = input.ConsumeRandomLengthString(512);

  // The one reader: the field found, where it starts and the field of the
  // line split once agree, and a field set reads back.
  const platform::LastField last = n % 2 == 0 ? platform::LastField::kClosed : platform::LastField::kOpen;
  const std::optional<std::string_view> found = platform::FindField(text, n, platform::kFieldSeparator, last);
  const std::size_t start = platform::FieldStart(text, n);
  fuzz::Check(!found || (start != std::string::npos && found->data() == text.data() + start),
              "a field found starts at its start");
  const platform::SeparatedFields split(text);
  fuzz::Check(split.Count() == static_cast<std::size_t>(std::count(text.begin(), text.end(), '|')),
              "a split line has a field for each separator");
  fuzz::Check(split.Raw(n) == platform::FindField(text, n).value_or(""), "a split field is the field found");
  std::string set = text;
  platform::SetField(set, n, insert);
  if (n >= 1 && !insert.empty() && insert.find('|') == std::string::npos) {
    fuzz::Check(platform::FindField(set, n, platform::kFieldSeparator, platform::LastField::kOpen) == insert,
                "a field set reads back");
  }

  // Answers of the functions that carry a password: its field holds the
  // mask wherever the line has it, and a line without it stays.
  const int function = input.ConsumeBool() ? 5451 : 5406;
  const std::string answer = transport::MaskAnswerPasswordFields(function, text);
  const int passwordField = function == 5451 ? 7 : 8;
  const std::size_t maskStart = platform::FieldStart(answer, passwordField);
  if (platform::FieldStart(text, passwordField) != std::string::npos) {
    fuzz::Check(maskStart != std::string::npos && answer.compare(maskStart, 8, "********") == 0,
                "an answer's password is masked");
  } else {
    fuzz::Check(answer == text, "an answer without a password field stays");
  }

  std::vector<char> field(bufferSize);
  fuzz::Check(transport::GetSeparatedField(n, text, field.data(), field.size()) == field.data(),
              "GetSeparatedField returns its buffer");
  fuzz::Check(std::memchr(field.data(), '\0', field.size()) != nullptr, "a field buffer stays terminated");
  const std::string whole = platform::FieldValue(text, n);
  fuzz::Check(whole.starts_with(field.data()) || whole.find('\0') != std::string::npos,
              "a cut field is the start of the whole field");

  const std::string cText = CText(text);
  transport::ParseDecimal(text);

  std::vector<char> copy(bufferSize);
  transport::CopyTextBounded(cText.c_str(), copy.data(), copy.size());
  fuzz::Check(cText.starts_with(copy.data()), "a bounded copy is the start of its source");

  // A value without 0x01 comes back as it went in.
  std::string line;
  platform::AppendField(line, insert);
  if (insert.find(platform::kEscapedSeparator) == std::string::npos) {
    fuzz::Check(platform::FieldValue(line, 1) == insert, "an appended field reads back");
  }
}

void FuzzReply(FuzzedDataProvider& input) {
  const bool singlePacket = input.ConsumeBool();
  const int firstField = input.ConsumeIntegralInRange(-1, 12);
  const int fieldCount = input.ConsumeIntegralInRange(-1, 12);
  const int index = input.ConsumeIntegralInRange(-1, 1);
  transport::RequestPtr record = transport::CreateRequest("fuzz", 0, 0, "", 1);
  transport::SubRequest& subRequest = *record->At(0);
  subRequest.singlePacket = singlePacket ? 1 : 0;
  record->errorFlag = input.ConsumeIntegralInRange(0, 3) == 0 ? 1 : 0;
  while (input.remaining_bytes() > 0) subRequest.answer.AddText(CText(input.ConsumeRandomLengthString(256)));

  std::string message;
  transport::CheckReplyResult(index, message, record.get());
  transport::CxDataSet rows;
  transport::SplitReplyRows(index, *record, firstField, fieldCount, rows);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  if (input.ConsumeBool()) {
    FuzzFields(input);
  } else {
    FuzzReply(input);
  }
  return 0;
}
