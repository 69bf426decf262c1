// Texts of separated fields: the lines that the terminal, its back end and
// the libraries for outside hosts exchange, and the lists inside a field.
//
// A protocol line closes every field with "|", the last one too:
// "R|abc|12|". Fields count from 1. Because 0x7C ("|") may be the second
// byte of a GBK character, a writer stores every 0x7C byte of a value as
// 0x01, and a reader turns 0x01 back into "|"; splitting a line stays a
// plain byte search.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr char kFieldSeparator = '|';
// Stands for a "|" inside a field's value.
inline constexpr char kEscapedSeparator = '\x01';

// Whether the bytes after a text's last separator are a field. A protocol
// line closes every field, so bytes after its last separator are no field
// (yet); the lists inside a field ("P01,8194,,#T1") and the texts a host
// hands in may leave their last field open.
enum class LastField {
  kClosed,  // only the fields that a separator closes
  kOpen,    // also the bytes after the last separator, when there are any
};

// --- Reading one field

// Field n as it stands in the text (0x01 not turned back); nullopt when the
// text has no field n.
std::optional<std::string_view> FindField(std::string_view text, int n, char separator = kFieldSeparator,
                                          LastField last = LastField::kClosed);

// Field n with every 0x01 turned back into "|"; empty when the text has no
// field n.
std::string FieldValue(std::string_view text, int n, char separator = kFieldSeparator,
                       LastField last = LastField::kClosed);

// Where field n starts, however it ends: 0 for field 1, one past separator
// n - 1 for the others; npos when n is below 1 or the text has fewer
// separators.
std::size_t FieldStart(std::string_view text, int n, char separator = kFieldSeparator);

// --- Writing

// Appends `value` as the next field of a protocol line: each 0x7C byte of the
// value written as 0x01, then the separator.
void AppendField(std::string& line, std::string_view value);

// Replaces field n of `text` by `value`, as it stands; bytes after the last
// separator are the text's open last field, so that a writer loses none.
// False, with the text unchanged, when the text has no field n.
bool ReplaceField(std::string& text, int n, std::string_view value, char separator = kFieldSeparator);

// Replaces field n as ReplaceField does; a text with fewer fields is first
// given empty ones up to field n (an open last field closed), and `value`
// closed by the separator. Nothing for n below 1.
void SetField(std::string& text, int n, std::string_view value, char separator = kFieldSeparator);

// Every 0x7C byte of a value written as 0x01, in place.
inline void EscapeSeparators(std::span<char> value) {
  std::replace(value.begin(), value.end(), kFieldSeparator, kEscapedSeparator);
}
// Every 0x01 byte of a value turned back into "|", in place.
inline void UnescapeSeparators(std::span<char> value) {
  std::replace(value.begin(), value.end(), kEscapedSeparator, kFieldSeparator);
}

// --- Reading many fields

// The closed fields of a text one after another, in one walk along it.
class FieldWalk {
 public:
  explicit FieldWalk(std::string_view text, char separator = kFieldSeparator)
      : at_(text.data()), end_(text.data() + text.size()), separator_(separator) {}

  // The next field as it stands in the text; nullopt, without moving on,
  // when no separator closes one.
  std::optional<std::string_view> Next() {
    // A byte loop: fields run a few bytes each, and a search call per field
    // would cost more than the bytes it skips.
    const char* close = at_;
    while (close != end_ && *close != separator_) ++close;
    if (close == end_) return std::nullopt;
    const std::string_view field(at_, static_cast<std::size_t>(close - at_));
    at_ = close + 1;
    return field;
  }

  // What follows the fields taken so far.
  std::string_view Rest() const { return {at_, static_cast<std::size_t>(end_ - at_)}; }

 private:
  const char* at_;
  const char* end_;
  char separator_;
};

// The closed fields of one line, found in one walk along it, for a reader
// of many fields: field n is then taken where it stands rather than searched
// for from the line's start. Holds views into the line, which must outlive
// it.
class SeparatedFields {
 public:
  static constexpr std::size_t kEveryField = std::numeric_limits<std::size_t>::max();

  // Fields beyond `maxFields` read as absent, and the walk stops there; so do
  // fields that end beyond 4 GiB.
  explicit SeparatedFields(std::string_view line, char separator = kFieldSeparator,
                           std::size_t maxFields = kEveryField);

  // The number of fields read.
  std::size_t Count() const { return count_; }
  // Field n as it stands in the line (0x01 not turned back); empty when the
  // line has no field n.
  std::string_view Raw(int n) const;
  // Every field's value, each 0x01 turned back into "|".
  std::vector<std::string> Values() const;

 private:
  // Room for the fields of the longest lines the back end sends (its pushes
  // run to some fifty) without an allocation.
  static constexpr std::size_t kHeldStarts = 65;

  void AddStart(std::uint32_t start);
  std::uint32_t Start(std::size_t index) const {
    return index < kHeldStarts ? heldStarts_[index] : moreStarts_[index - kHeldStarts];
  }
  // Field n, 1 <= n <= Count().
  std::string_view Held(std::size_t n) const { return line_.substr(Start(n - 1), Start(n) - 1 - Start(n - 1)); }

  std::string_view line_;
  std::size_t count_ = 0;
  // Field n runs from start n - 1 to its separator, one byte before start n.
  std::array<std::uint32_t, kHeldStarts> heldStarts_ = {};
  std::vector<std::uint32_t> moreStarts_;
};

inline SeparatedFields::SeparatedFields(std::string_view line, char separator, std::size_t maxFields) : line_(line) {
  // Offsets are 32-bit.
  const std::string_view walked = line.substr(0, std::numeric_limits<std::uint32_t>::max());
  FieldWalk walk(walked, separator);
  while (count_ < maxFields && walk.Next()) AddStart(static_cast<std::uint32_t>(walked.size() - walk.Rest().size()));
}

inline void SeparatedFields::AddStart(std::uint32_t start) {
  ++count_;
  if (count_ < kHeldStarts) {
    heldStarts_[count_] = start;
  } else {
    moreStarts_.push_back(start);
  }
}

inline std::string_view SeparatedFields::Raw(int n) const {
  return n >= 1 && static_cast<std::size_t>(n) <= count_ ? Held(static_cast<std::size_t>(n)) : std::string_view();
}

}  // namespace platform
