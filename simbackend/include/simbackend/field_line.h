// The back end's answer and push lines, built value by value: each value
// written as platform/separated_fields.h writes a field (closed by "|", its
// 0x7C bytes as 0x01), where the lines are read as well.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace simbackend {

class FieldLine {
 public:
  FieldLine() = default;
  explicit FieldLine(std::string_view firstValue) { Add(firstValue); }

  FieldLine& Add(std::string_view value);
  FieldLine& AddNumber(long long value);
  // Appends each value in order.
  FieldLine& AddAll(const std::vector<std::string>& values);

  const std::string& Text() const { return text_; }
  // The text, moved out: the line is empty after.
  std::string TakeText() { return std::move(text_); }

 private:
  std::string text_;
};

}  // namespace simbackend
