#include "request_text.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "borrowed_list.h"
#include "platform/separated_fields.h"

namespace connpool {
namespace {

constexpr std::string_view kMask = "********";
constexpr int kReloginFunction = 5001;
// Functions whose field 9 holds a second password.
constexpr int kSecondPasswordFunctions[] = {5013, 5014, 5301};

std::string Head(std::string_view mac, int requestNumber, int functionNumber) {
  std::string text = "R|";
  text += mac;
  text += platform::kFieldSeparator;
  text += std::to_string(requestNumber);
  text += platform::kFieldSeparator;
  text += std::to_string(functionNumber);
  text += platform::kFieldSeparator;
  return text;
}

// A field as the host wrote it: a "|" of a host's argument separates.
void AppendAsWritten(std::string& text, std::string_view field) {
  text += field;
  text += platform::kFieldSeparator;
}

// Field n up to its separator, or to the end of a text that has none there;
// a field that would start at the text's end is masked as well.
void MaskField(std::string& text, int n) {
  if (platform::ReplaceField(text, n, kMask)) return;
  // ReplaceField finds no field that would start at the text's end.
  if (platform::FieldStart(text, n) != std::string::npos) text += kMask;
}

}  // namespace

std::string RequestText(std::string_view mac, int requestNumber, int functionNumber, const PackedBlock* arguments) {
  std::string text = Head(mac, requestNumber, functionNumber);
  if (arguments == nullptr) return text;
  const BorrowedList list(arguments);
  for (int index = 0; index < list->Count(); ++index) AppendAsWritten(text, list->TextAt(index));
  return text;
}

std::string FollowUpText(std::string_view mac, int requestNumber) { return Head(mac, requestNumber, 0); }

std::string ReloginText(std::string_view mac, const PackedBlock* changeArguments) {
  std::string text = Head(mac, 0, kReloginFunction);
  const BorrowedList list(changeArguments);
  for (int index : {0, 1, 2, 4}) AppendAsWritten(text, list->TextAt(index));
  AppendAsWritten(text, "1");
  AppendAsWritten(text, "1");
  return text;
}

std::string MaskPasswordFields(std::string_view line) {
  const std::size_t requestStart = line.find("R|");
  if (requestStart == std::string_view::npos) return std::string(line);
  std::string request(line.substr(requestStart));
  const long function = std::strtol(platform::FieldValue(request, 4).c_str(), nullptr, 10);
  if (function == 0) return std::string(line);  // an answer carries no password
  MaskField(request, 8);
  if (std::find(std::begin(kSecondPasswordFunctions), std::end(kSecondPasswordFunctions), function) !=
      std::end(kSecondPasswordFunctions))
    MaskField(request, 9);
  return std::string(line.substr(0, requestStart)) + request;
}

}  // namespace connpool
