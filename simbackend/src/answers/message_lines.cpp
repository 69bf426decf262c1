/*
 * Builds the 15006 and 15007 push lines. PushFields sizes a list to the last field a push uses and
 * fills its head, Set places each value by its 1-based field number, and FieldLine joins the list
 * into text.
 */
#include "answers/message_lines.h"

#include <vector>

#include "simbackend/field_line.h"

namespace simbackend {
namespace {

// Field numbers count from 1. Box and message fields may share a number, as 9 does, because each
// push uses its own set.
enum MessageField : std::size_t {
  kBoxTitleField = 8,
  kBoxTextField = 9,
  kCategoryField = 9,
  kAddresseeField = 11,
  kLevelField = 14,
  kTextField = 17,
  kExchangeField = 19,
  kStateField = 20,
};

// The fields of a push line up to `last`, its head filled in.
std::vector<std::string> PushFields(const char* code, std::size_t last) {
  // Indices here count from 0, so fields 1, 3 and 4 get the head and field 2 stays an empty
  // string.
  std::vector<std::string> fields(last);
  fields[0] = "R";
  fields[2] = "0";
  fields[3] = code;
  return fields;
}

// Field 20 lands at index 19, so `field` must lie between 1 and the size PushFields gave.
void Set(std::vector<std::string>& fields, std::size_t field, std::string_view value) { fields[field - 1] = value; }

}  // namespace

std::string MessagePushLine(const MessagePush& message) {
  std::vector<std::string> fields = PushFields("15006", kStateField);
  Set(fields, kCategoryField, message.category);
  Set(fields, kAddresseeField, message.addressee);
  Set(fields, kLevelField, message.level);
  Set(fields, kTextField, message.text);
  Set(fields, kExchangeField, message.exchange);
  Set(fields, kStateField, message.state);
  return FieldLine().AddAll(fields).Text();
}

std::string MessageBoxPushLine(std::string_view title, std::string_view text) {
  std::vector<std::string> fields = PushFields("15007", kBoxTextField);
  Set(fields, kBoxTitleField, title);
  Set(fields, kBoxTextField, text);
  return FieldLine().AddAll(fields).Text();
}

}  // namespace simbackend
