/*
 * Reads and edits the fields of a line split by a separator byte, numbered from 1, stepping
 * through them with FieldWalk. FieldStart finds where field n begins and FindField what it holds.
 * ReplaceField and SetField change a field in the text. Bytes after the last separator count as a
 * field only when LastField::kOpen is passed. AppendField passes the bytes it appends through
 * EscapeSeparators, and FieldValue passes what it reads through UnescapeSeparators.
 */
#include "platform/separated_fields.h"

namespace platform {
namespace {

// The field a walk stopped at, where no separator closes it: the bytes
// after the last separator, when they count as a field.
std::optional<std::string_view> OpenField(const FieldWalk& walk, LastField last) {
  // An empty tail is never a field, so a text ending in the separator gains no extra field even
  // with kOpen.
  if (last == LastField::kClosed || walk.Rest().empty()) return std::nullopt;
  return walk.Rest();
}

// The number of fields of `text`, its open last field included.
int FieldCount(std::string_view text, char separator) {
  FieldWalk walk(text, separator);
  int count = 0;
  while (walk.Next()) ++count;
  // With separator "|", "a|b|c" counts 3 and "a|b|" counts 2.
  return OpenField(walk, LastField::kOpen) ? count + 1 : count;
}

}  // namespace

std::optional<std::string_view> FindField(std::string_view text, int n, char separator, LastField last) {
  const std::size_t start = FieldStart(text, n, separator);
  // Field n lies past the end of the text, or n is below 1.
  if (start == std::string_view::npos) return std::nullopt;
  FieldWalk walk(text.substr(start), separator);
  if (const std::optional<std::string_view> field = walk.Next()) return field;
  return OpenField(walk, last);
}

std::string FieldValue(std::string_view text, int n, char separator, LastField last) {
  std::string value(FindField(text, n, separator, last).value_or(std::string_view()));
  UnescapeSeparators(value);
  return value;
}

std::size_t FieldStart(std::string_view text, int n, char separator) {
  // Fields are numbered from 1, so there is no field 0.
  if (n < 1) return std::string_view::npos;
  FieldWalk walk(text, separator);
  for (int field = 1; field < n; ++field) {
    if (!walk.Next()) return std::string_view::npos;
  }
  // The offset equals the bytes consumed in walking past n - 1 fields.
  return text.size() - walk.Rest().size();
}

void AppendField(std::string& line, std::string_view value) {
  const std::size_t start = line.size();
  line.append(value);
  EscapeSeparators(std::span(line).subspan(start));
  line.push_back(kFieldSeparator);
}

bool ReplaceField(std::string& text, int n, std::string_view value, char separator) {
  const std::optional<std::string_view> field = FindField(text, n, separator, LastField::kOpen);
  if (!field) return false;
  // The field views the text itself, so its offset is the difference of the two pointers.
  text.replace(static_cast<std::size_t>(field->data() - text.data()), field->size(), value);
  return true;
}

void SetField(std::string& text, int n, std::string_view value, char separator) {
  // A failed replace means field n does not exist yet; it is appended after empty fields.
  if (n < 1 || ReplaceField(text, n, value, separator)) return;
  // With "|" and text "a|b" (2 fields), n = 5 gives missing = 2. A "|" closes "b" and "||" is
  // appended, then the value with its own "|": "a|b|||v|", where field 5 is "v".
  const int missing = n - 1 - FieldCount(text, separator);
  if (!text.empty() && text.back() != separator) text.push_back(separator);
  text.append(static_cast<std::size_t>(missing), separator);
  text.append(value);
  text.push_back(separator);
}

std::vector<std::string> SeparatedFields::Values() const {
  std::vector<std::string> values;
  values.reserve(count_);
  // Each held field is unescaped as it is copied.
  for (std::size_t n = 1; n <= count_; ++n) UnescapeSeparators(values.emplace_back(Held(n)));
  return values;
}

}  // namespace platform
