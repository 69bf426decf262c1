/*
 * Checks that SeparatedFields, which splits a line once, returns for each field number the same
 * text that transport::GetSeparatedField finds by searching. It also checks that it keeps only a
 * line's first 64 fields.
 */
#include "separated_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "transport/field_text.h"

namespace {

using client::SeparatedFields;

// A field taken from a line split once reads as the field searched for.
TEST(SeparatedFields, GiveTheFieldsThatASearchFinds) {
  const std::string_view lines[] = {
      "abc|def|", "abc|def", "x\x01y|", "a||c|", "|", "", "R|1.2.3.4|7|5010|a||b|",
  };
  for (const std::string_view line : lines) {
    const SeparatedFields fields(line);
    // The range -1 to 8 takes in numbers below the first field and past the last field of every
    // sample line, so the two must also agree on out-of-range reads.
    for (int n = -1; n <= 8; ++n) {
      char searched[32];
      char split[32];
      transport::GetSeparatedField(n, line, transport::kFieldSeparator, searched, sizeof searched);
      transport::CopyFieldText(fields.Raw(n), split, sizeof split);
      EXPECT_EQ(std::string(split), std::string(searched)) << line << " field " << n;
    }
  }
  // Fields are numbered from 1: field 2 of "a;b;" is "b".
  EXPECT_EQ(SeparatedFields("a;b;", ';').Raw(2), "b");
}

TEST(SeparatedFields, ALineGivesItsFirst64Fields) {
  std::string line;
  for (int field = 1; field <= 70; ++field) line += std::to_string(field) + "|";
  const SeparatedFields fields(line);
  EXPECT_EQ(fields.Raw(1), "1");
  EXPECT_EQ(fields.Raw(64), "64");
  // Field 65 reads empty even though the line holds 70 fields.
  EXPECT_EQ(fields.Raw(65), "");
}

}  // namespace
