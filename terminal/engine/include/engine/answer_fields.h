// The fields of one answer or push line, split once: the line is copied
// once with its 0x01 bytes turned back, and each field is a view into it.
//
// Field n (counted from 1) is the text between the (n-1)-th and the n-th
// "|", with every 0x01 byte turned back into "|". A field that no separator
// closes is missing, and a missing field reads as an empty text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/separated_fields.h"
#include "transport/cx_data_set.h"

namespace engine {

class LineFields {
 public:
  explicit LineFields(std::string_view line);
  // The fields are views into the split's own text.
  LineFields(const LineFields&) = delete;
  LineFields& operator=(const LineFields&) = delete;

  // Field n; empty when the line has no such field.
  std::string_view Field(int n) const { return fields_.Raw(n); }
  // Field n without its leading and trailing blanks and tabs.
  std::string_view Trimmed(int n) const;
  // The number of fields the line has.
  std::size_t Count() const { return fields_.Count(); }

 private:
  // The line, its escaped separators restored once it is split.
  std::string text_;
  platform::SeparatedFields fields_;
};

// Line `index` of an answer: the entry's text up to its first zero byte;
// empty when the answer has no such entry.
std::string_view AnswerLineAt(const transport::CxDataSetView& answer, std::size_t index);

}  // namespace engine
