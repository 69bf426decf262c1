#include "platform/separated_fields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using platform::FieldStart;
using platform::FindField;
using platform::LastField;
using platform::SeparatedFields;

constexpr std::size_t kNone = std::string_view::npos;

TEST(SeparatedFields, FieldStartIsOnePastTheSeparatorBeforeIt) {
  EXPECT_EQ(FieldStart("R|a|b|", 1), 0u);
  EXPECT_EQ(FieldStart("R|a|b|", 2), 2u);
  EXPECT_EQ(FieldStart("R|a|b|", 4), 6u) << "a field starts at the text's end";
  EXPECT_EQ(FieldStart("R|a|b|", 5), kNone);
  EXPECT_EQ(FieldStart("R|a|b|", 0), kNone);
  EXPECT_EQ(FieldStart("R|a|b|", -1), kNone);
  EXPECT_EQ(FieldStart("", 1), 0u);
  EXPECT_EQ(FieldStart("", 2), kNone);
  EXPECT_EQ(FieldStart("a,b,", 3, ','), 4u);
}

// The lists inside a field and the texts a host hands in: a field ends at a
// separator or at the end of the text, and a text that ends in a separator
// has no empty field after it.
TEST(SeparatedFields, AnOpenLastFieldEndsAtTheEndOfTheText) {
  const auto open = [](std::string_view text, int n, char separator = '|') {
    return FindField(text, n, separator, LastField::kOpen);
  };
  EXPECT_EQ(open("a|b|c", 3), "c");
  EXPECT_EQ(open("a||c|", 2), "");
  EXPECT_EQ(open("a|b|c|", 4), std::nullopt);
  EXPECT_EQ(open("a|b|c", 6), std::nullopt);
  EXPECT_EQ(open("", 1), std::nullopt);
  EXPECT_EQ(open("x,y", 2, ','), "y");
  EXPECT_EQ(FindField("a|b|c", 3), std::nullopt) << "a protocol line's fields are closed";
  EXPECT_EQ(platform::FieldValue("R|p\x01q", 2, '|', LastField::kOpen), "p|q");
}

TEST(SeparatedFields, SettingAFieldReplacesItOrGrowsTheText) {
  struct Case {
    std::string text;
    int n;
    std::string expected;
  };
  for (const Case& c : std::vector<Case>{
           {"a|b|", 5, "a|b|||v|"},  // two empty fields, then the value and a separator
           {"a|b", 4, "a|b||v|"},
           {"", 1, "v|"},
           {"a|b|c", 2, "a|v|c"},
           {"a|b|c|", 3, "a|b|v|"},
           {"a||c|", 2, "a|v|c|"},
           {"a|b|", 0, "a|b|"},
       }) {
    std::string text = c.text;
    platform::SetField(text, c.n, "v");
    EXPECT_EQ(text, c.expected) << c.text << " field " << c.n;
  }
  std::string list = "sig#";
  platform::SetField(list, 3, "1", '#');
  EXPECT_EQ(list, "sig##1#");
}

TEST(SeparatedFields, LongValuesAreKeptWhole) {
  std::string text = "R|mac|1|5001|";
  const std::string value(3000, 'x');
  platform::SetField(text, 19, value);
  EXPECT_EQ(FindField(text, 19, '|', LastField::kOpen), value);
}

TEST(SeparatedFields, ReplacingOnlyTouchesFieldsThatExist) {
  std::string text = "a|b|";
  EXPECT_TRUE(platform::ReplaceField(text, 2, "*"));
  EXPECT_FALSE(platform::ReplaceField(text, 8, "*"));
  EXPECT_EQ(text, "a|*|");
}

// A field taken from a line split once reads as the field searched for.
TEST(SeparatedFields, GiveTheFieldsThatASearchFinds) {
  const std::string_view lines[] = {
      "abc|def|", "abc|def", "x\x01y|", "a||c|", "|", "", "R|1.2.3.4|7|5010|a||b|",
  };
  for (const std::string_view line : lines) {
    const SeparatedFields fields(line);
    for (int n = -1; n <= 8; ++n) {
      EXPECT_EQ(fields.Raw(n), FindField(line, n).value_or("")) << line << " field " << n;
    }
  }
  EXPECT_EQ(SeparatedFields("a;b;", ';').Raw(2), "b");
}

TEST(SeparatedFields, ALineGivesTheFieldsAsked) {
  std::string line;
  for (int field = 1; field <= 70; ++field) line += std::to_string(field) + "|";
  const SeparatedFields first64(line, platform::kFieldSeparator, 64);
  EXPECT_EQ(first64.Raw(1), "1");
  EXPECT_EQ(first64.Raw(64), "64");
  EXPECT_EQ(first64.Raw(65), "");
  EXPECT_EQ(first64.Count(), 64u);

  const SeparatedFields every(line);
  EXPECT_EQ(every.Count(), 70u);
  EXPECT_EQ(every.Raw(65), "65");
  EXPECT_EQ(every.Raw(70), "70");
  EXPECT_EQ(every.Raw(71), "");
}

TEST(SeparatedFields, BytesAfterTheLastSeparatorCloseNoField) {
  EXPECT_EQ(SeparatedFields("abc|def").Values(), std::vector<std::string>{"abc"});
  EXPECT_TRUE(SeparatedFields("").Values().empty());
  EXPECT_EQ(SeparatedFields("||").Values(), (std::vector<std::string>{"", ""}));
}

// "|" of a value and 0x7C as the second byte of a GBK character (0x81 0x7C)
// travel as 0x01 and read back as they were.
TEST(SeparatedFields, AValueKeepsItsSeparatorBytesInOneField) {
  std::string line;
  platform::AppendField(line, "a|b");
  platform::AppendField(line, "\x81\x7C");
  EXPECT_EQ(line,
            "a\x01"
            "b|\x81\x01|");
  EXPECT_EQ(SeparatedFields(line).Values(), (std::vector<std::string>{"a|b", "\x81\x7C"}));
}

}  // namespace
