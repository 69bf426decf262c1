/*
 * Reads and rewrites field n of a separator-delimited text through a list of field spans.
 * FieldSpans finds where each field begins and ends; DelimitedField and FieldOrEmpty read a span,
 * and SetDelimitedField either replaces it in place or extends the text with empty fields until
 * field n exists. The value variants escape "|" on write and restore it on read.
 */
#include "delimited_field.h"

#include <algorithm>
#include <vector>

namespace gatelin {
namespace {

struct Span {
  std::size_t begin;
  std::size_t end;
};

// Where each field lies; a text ending in a separator has no empty field
// after it.
std::vector<Span> FieldSpans(std::string_view text, char separator) {
  std::vector<Span> spans;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find(separator, begin);
    if (end == std::string_view::npos) end = text.size();
    spans.push_back({begin, end});
    begin = end + 1;
  }
  return spans;
}

}  // namespace

std::optional<std::string_view> DelimitedField(std::string_view text, int n, char separator) {
  if (n < 0) return std::nullopt;
  const auto spans = FieldSpans(text, separator);
  // An index at or past the span count is missing, not empty.
  if (static_cast<std::size_t>(n) >= spans.size()) return std::nullopt;
  return text.substr(spans[n].begin, spans[n].end - spans[n].begin);
}

std::string FieldOrEmpty(std::string_view text, int n, char separator) {
  return std::string(DelimitedField(text, n, separator).value_or(std::string_view()));
}

void SetDelimitedField(std::string& text, int n, std::string_view value, char separator) {
  if (n < 0) return;
  const auto spans = FieldSpans(text, separator);
  if (static_cast<std::size_t>(n) < spans.size()) {
    text.replace(spans[n].begin, spans[n].end - spans[n].begin, value);
    return;
  }
  // For "a|b", n = 3 and value "x": a separator is added ("a|b|"), one empty field ("a|b||"), then
  // "x|", giving "a|b||x|" with field 3 equal to "x".
  if (!text.empty() && text.back() != separator) text.push_back(separator);
  text.append(static_cast<std::size_t>(n) - spans.size(), separator);
  text.append(value);
  text.push_back(separator);
}

void ReplaceExistingField(std::string& text, int n, std::string_view value, char separator) {
  // Two scans of the text: one to see whether field n exists, one inside SetDelimitedField to
  // replace it.
  if (DelimitedField(text, n, separator)) SetDelimitedField(text, n, value, separator);
}

void SetValueField(std::string& text, int n, std::string_view value) {
  std::string written(value);
  std::replace(written.begin(), written.end(), '|', kEscapedSeparator);
  SetDelimitedField(text, n, written);
}

std::string ValueField(std::string_view text, int n) {
  std::string value = FieldOrEmpty(text, n);
  std::replace(value.begin(), value.end(), kEscapedSeparator, '|');
  return value;
}

}  // namespace gatelin
