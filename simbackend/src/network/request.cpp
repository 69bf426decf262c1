/*
 * A request is split on the field separator, its head is checked and its function number read.
 * Each answer line starts with "A" and the request's address and sequence, built through
 * FieldLine.
 */
#include "network/request.h"

#include <charconv>

#include "platform/separated_fields.h"
#include "simbackend/field_line.h"
#include "simbackend/server.h"

namespace simbackend {
namespace {

constexpr std::size_t kHeadFields = 4;

std::optional<int> ReadFunction(const std::string& text) {
  int value = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Refuses empty text, trailing characters and negative numbers, so "12a" and "-1" both give no
  // function; a value too large for int fails in from_chars.
  if (text.empty() || failure != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

FieldLine AnswerHead(const Request* request) {
  FieldLine line("A");
  line.Add(request != nullptr ? request->Address() : "").Add(request != nullptr ? request->Sequence() : "");
  return line;
}

}  // namespace

const std::string& Request::Field(std::size_t n) const {
  static const std::string kEmpty;
  // Returns a static empty string instead of touching fields, so any n, including 0, may be asked
  // for.
  return n >= 1 && n <= fields.size() ? fields[n - 1] : kEmpty;
}

std::optional<Request> ParseRequest(std::string_view text) {
  // The split stops one field beyond the most a request may have: a flood
  // of separators is refused after that many.
  const platform::SeparatedFields split(text, platform::kFieldSeparator, Server::kMaxRequestFields + 1);
  if (split.Count() > Server::kMaxRequestFields) return std::nullopt;
  Request request;
  request.fields = split.Values();
  if (request.fields.size() < kHeadFields || request.fields[0] != "R") return std::nullopt;
  const std::optional<int> function = ReadFunction(request.fields[3]);
  if (!function) return std::nullopt;
  request.function = *function;
  return request;
}

// Parses the whole text, so the result is -1 for anything ParseRequest refuses, including a text
// with too many fields.
int PeekFunction(std::string_view text) {
  const std::optional<Request> request = ParseRequest(text);
  return request ? request->function : -1;
}

std::string AcceptedLine(const Request& request, const std::vector<std::string>& values) {
  return AnswerHead(&request).Add("Y").AddAll(values).TakeText();
}

std::string RowLine(const Request& request, const std::vector<std::string>& values) {
  return AnswerHead(&request).AddAll(values).TakeText();
}

std::string RefusedLine(const Request* request, int code, std::string_view text) {
  return AnswerHead(request).Add("N").AddNumber(code).Add(text).TakeText();
}

}  // namespace simbackend
