#include "engine/answer_fields.h"

#include <cstring>

#include "transport/field_text.h"

namespace engine {

// Split before the escaped separators are turned back, which are no
// separators; turning them back moves no field.
LineFields::LineFields(std::string_view line) : text_(line), fields_(text_) { platform::UnescapeSeparators(text_); }

std::string_view LineFields::Trimmed(int n) const { return transport::TrimBlanks(Field(n)); }

std::string_view AnswerLineAt(const transport::CxDataSetView& answer, std::size_t index) {
  const std::span<const std::uint8_t> value = answer.GetValue(index);
  if (value.empty()) return {};
  const char* text = reinterpret_cast<const char*>(value.data());
  return {text, strnlen(text, value.size())};
}

}  // namespace engine
