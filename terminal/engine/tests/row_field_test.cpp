/*
 * Tests the fixed-width text fields of engine rows. A write is cut on a character boundary and the
 * rest of the field is zero-filled, and a read stops at the field's width. Texts are parsed as
 * numbers, integers and two-decimal amounts, and those results are checked against std::from_chars
 * and against each other over fixed and seeded random inputs. Amounts and counts are written as
 * decimal text. Whole rows are checked to survive a round trip through a serialized
 * TableChangeRecord byte for byte, and exercise instructions are looked up by exact exchange
 * abbreviation.
 */
#include "engine/row_field.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "engine/reference_rows.h"
#include "engine/table_catalogue.h"
#include "engine/table_change_record.h"
#include "engine/trading_rows.h"

namespace {

using engine::ReadInt;
using engine::ReadMoney;
using engine::ReadNumber;
using engine::SetInt;
using engine::SetMoney;
using engine::SetText;
using engine::TableChangeRecord;
using engine::Text;

// True when every one of the count bytes is zero; used to show that a shorter write left no tail
// of an earlier one.
bool AllZero(const char* bytes, std::size_t count) {
  return std::all_of(bytes, bytes + count, [](char byte) { return byte == 0; });
}

TEST(RowField, CutsOnACharacterBoundaryAndLeavesTheNeighboursAlone) {
  engine::ContractRow row{};
  // The name is set first so the later checks show that writing the code field neither touches it
  // nor is touched by it.
  SetText(row.szExchangeName, "上海期货交易所");
  // Three bytes of room: a whole character and half of the next would fit.
  SetText(row.szExchangeCode, "中国");
  // Only 中 is kept: the second character is dropped whole instead of being split.
  EXPECT_EQ(Text(row.szExchangeCode), "中");
  // Byte 2 must be zero, not the lead byte of the second character, and byte 3 stays the
  // terminator.
  EXPECT_EQ(row.szExchangeCode[2], 0);
  EXPECT_EQ(row.szExchangeCode[3], 0);
  EXPECT_EQ(Text(row.szExchangeName), "上海期货交易所");

  // Fifteen bytes of room for seven two-byte characters and a letter.
  SetText(row.szExchangeName, "上海期货交易所X中");
  // Seven characters take 14 bytes and X takes the 15th, so the last character, which needs two
  // more bytes, is dropped whole.
  EXPECT_EQ(Text(row.szExchangeName), "上海期货交易所X");
  // Without the X, 14 bytes are used and one is left, enough for only half of the last character,
  // so the cut again falls at 14.
  SetText(row.szExchangeName, "上海期货交易所中");
  EXPECT_EQ(Text(row.szExchangeName), "上海期货交易所");
  // Byte 15 is the terminator slot and must stay zero whatever was cut.
  EXPECT_EQ(row.szExchangeName[15], 0);
  // The neighbouring code field, never written, is still empty.
  EXPECT_EQ(Text(row.szContractCode), "");
}

TEST(RowField, ShorterTextZeroesWhatTheLongerOneLeft) {
  engine::OrderRow row{};
  SetText(row.szRemark, "a long remark of many bytes");
  SetText(row.szRemark, "ok");
  EXPECT_EQ(Text(row.szRemark), "ok");
  // Everything after "ok" must be zero, not the tail of the longer remark before it.
  EXPECT_TRUE(AllZero(row.szRemark + 2, sizeof row.szRemark - 2));
  // A text stops at its first zero byte.
  SetText(row.szRemark, std::string_view("ab\0cd", 5));
  // Only "ab" is kept and every byte from 2 on is zero, so the "cd" after the embedded zero is not
  // copied.
  EXPECT_TRUE(AllZero(row.szRemark + 2, sizeof row.szRemark - 2));
  // An empty view without data empties the field.
  SetText(row.szRemark, std::string_view{});
  // Every byte, the first included, is zero after an empty write.
  EXPECT_TRUE(AllZero(row.szRemark, sizeof row.szRemark));
}

TEST(RowField, ReadsAFieldWithoutTerminatorOnlyToItsWidth) {
  engine::TradeCodeRow row{};
  // Every byte of the field is '7', so it has no terminator; a read that ran past its width would
  // go on into the bytes after it.
  std::memset(row.szExchangeCode, '7', sizeof row.szExchangeCode);
  SetText(row.szMapCode, "99");
  // Both the text read and the integer read stop at the field's width and give four sevens.
  EXPECT_EQ(Text(row.szExchangeCode), "7777");
  EXPECT_EQ(ReadInt(row.szExchangeCode), 7777);
}

// One input text, with the double ReadNumber and the int ReadInt must give for it.
struct NumberCase {
  const char* text;
  double number;
  int integer;
};

TEST(RowField, ReadsNumbersAsTheCLibraryDoesButNeverAnythingNotFinite) {
  // ReadInt stops where an integer ends: "1e3" gives 1 and "-2.5x" gives -2, while ReadNumber
  // takes the exponent and gives 1000. A value beyond double range ("1e999"), nan and inf read as
  // 0.0. A value an int cannot hold ("99999999999") reads as 0, while 2147483647 still fits.
  const NumberCase cases[] = {
      // clang-format off
      {"", 0.0, 0},           {"abc", 0.0, 0},           {" \t12.5", 12.5, 12},   {"+3", 3.0, 3},
      {"-2.5x", -2.5, -2},    {"+-1", 0.0, 0},           {"1e3", 1000.0, 1},      {"1e999", 0.0, 1},
      {"nan", 0.0, 0},        {"inf", 0.0, 0},           {"99999999999", 99999999999.0, 0},
      {"-", 0.0, 0},          {"2147483647", 2147483647.0, 2147483647},
      // clang-format on
  };
  for (const NumberCase& c : cases) {
    // A zeroed 16-byte field, so each case starts from an empty text.
    char field[16]{};
    SetText(field, c.text);
    EXPECT_EQ(ReadNumber(field), c.number) << '"' << c.text << '"';
    EXPECT_EQ(ReadInt(field), c.integer) << '"' << c.text << '"';
  }
}

// from_chars of the text, as the number it stands for or nothing, by bits
// so that -0 and 0 differ.
std::optional<std::uint64_t> GeneralConversion(std::string_view text) {
  double value = 0.0;
  // from_chars takes no leading '+' or whitespace and stops at the first character that cannot
  // continue the number, so "12abc" gives 12 and "0x10" gives 0, both without error.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A failed or out-of-range parse and any non-finite value give no number.
  if (error != std::errc{} || !std::isfinite(value)) return std::nullopt;
  return std::bit_cast<std::uint64_t>(value);
}

std::optional<std::uint64_t> ParsedBits(std::string_view text) {
  // ParseNumber's result as bits, or nothing when it finds no number, so both sides compare the
  // same way.
  const std::optional<double> value = engine::ParseNumber(text);
  return value ? std::optional(std::bit_cast<std::uint64_t>(*value)) : std::nullopt;
}

TEST(RowField, ReadsDecimalsExactlyAsTheGeneralConversion) {
  // Edge cases: signed zeros, a lone point or sign, two points, trailing letters, hex and exponent
  // forms, decimals not exact in binary, and 15- to 17-digit values such as -9007199254740993, one
  // past 2^53, which a double cannot hold exactly.
  const std::string_view texts[] = {"0",
                                    "-0",
                                    "-0.00",
                                    ".5",
                                    "5.",
                                    "-.5",
                                    ".",
                                    "-",
                                    "1.2.3",
                                    "12abc",
                                    "0x10",
                                    "1e5",
                                    "1E",
                                    "2.5e-3",
                                    "0.1",
                                    "0.3",
                                    "123456789012345",
                                    "1234567890123456",
                                    "999999999999999.9",
                                    "0.000000000000001",
                                    "0.0000000000000001",
                                    "-9007199254740993",
                                    "3.14159265358979",
                                    "00000000000000012.5",
                                    "4503.599627370497"};
  for (const std::string_view text : texts) EXPECT_EQ(ParsedBits(text), GeneralConversion(text)) << text;

  // A fixed seed makes the 50000 texts the same on every run, so a failure can be reproduced from
  // the printed text.
  std::mt19937_64 random(71211);
  std::uniform_int_distribution<int> digitCount(1, 18);
  std::uniform_int_distribution<int> digit(0, 9);
  for (int i = 0; i < 50000; ++i) {
    std::string text = random() % 2 ? "-" : "";
    const int digits = digitCount(random);
    // point runs from 0 to digits, and at digits no point is written. With 3 digits, point 0 gives
    // ".123", point 1 gives "1.23" and point 3 gives "123".
    const int point = static_cast<int>(random() % static_cast<unsigned>(digits + 1));
    for (int at = 0; at < digits; ++at) {
      if (at == point) text.push_back('.');
      text.push_back(static_cast<char>('0' + digit(random)));
    }
    // ASSERT stops at the first mismatch, so a wrong parse prints one text, not thousands.
    ASSERT_EQ(ParsedBits(text), GeneralConversion(text)) << text;
  }
}

TEST(RowField, ReadsAmountsExactlyAsTheReadNumberRounded) {
  std::mt19937_64 random(71212);
  std::uniform_int_distribution<int> digitCount(1, 17);
  std::uniform_int_distribution<int> decimals(0, 4);
  std::uniform_int_distribution<int> digit(0, 9);
  for (int i = 0; i < 50000; ++i) {
    std::string text = random() % 2 ? "-" : "";
    const int digits = digitCount(random);
    // At most four decimals. When there are more decimals than digits the point goes first (2
    // digits, 4 decimals give ".12"), and with 0 decimals the point lands at digits, where none is
    // written.
    const int point = std::max(digits - decimals(random), 0);
    for (int at = 0; at < digits; ++at) {
      if (at == point) text.push_back('.');
      text.push_back(static_cast<char>('0' + digit(random)));
    }
    // 24 bytes hold the longest text (a sign, 17 digits and a point) with room for the terminator.
    char field[24]{};
    SetText(field, text);
    // ReadMoney must equal ReadNumber rounded by RoundMoney to the last bit. ReadMoneyCents, which
    // reads the text itself, must give the same cents as converting that amount.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(ReadMoney(field)),
              std::bit_cast<std::uint64_t>(engine::RoundMoney(ReadNumber(field))))
        << text;
    ASSERT_EQ(engine::row_field_detail::ReadMoneyCents(text), engine::MoneyCents(ReadMoney(field))) << text;
  }
}

TEST(RowField, ReadsCentsOfAnyTextAsReadMoneyRoundsIt) {
  // Texts that are not plain amounts: empty, a lone sign, a leading blank, trailing letters, an
  // exponent, a plus sign and three decimals. The cents read straight from the text must still
  // match the cents of the rounded amount.
  for (const std::string_view text :
       {"", "-", "-0.00", "1.", ".50", " 12.50", "12.50abc", "12.5", "12.505", "+3.00", "1e3", "abc", "-12.345"}) {
    EXPECT_EQ(engine::row_field_detail::ReadMoneyCents(text),
              engine::MoneyCents(engine::row_field_detail::ReadMoney(text)))
        << text;
  }
}

TEST(RowField, MoneyIsStoredRoundedAsTwoDecimals) {
  engine::OrderRow row{};
  // 1.005 is held as a double just below 1.005, for which printf's "%.2f" gives "1.00"; the
  // expected "1.01" needs the rounding to carry it up.
  SetMoney(row.szFrozenCautionMoney, 1.005);
  SetMoney(row.szFrozenCharge, 2.344);
  SetMoney(row.szFrozenPremium, ReadNumber(row.szReserved));  // an empty text
  EXPECT_EQ(Text(row.szFrozenCautionMoney), "1.01");
  EXPECT_EQ(Text(row.szFrozenCharge), "2.34");
  // An empty text reads as 0, which is stored with its two decimals.
  EXPECT_EQ(Text(row.szFrozenPremium), "0.00");

  SetText(row.szDealPrice, "3.456");
  // Reading rounds too: a text with three decimals comes back as the nearest cent.
  EXPECT_EQ(ReadMoney(row.szDealPrice), 3.46);
  // Sixteen digits and two decimals do not fit: the text is cut, never past
  // its field.
  SetMoney(row.szFrozenPremium, 1e15);
  // 1e15 with two decimals needs 19 characters, but only the first 15 fit the field.
  EXPECT_EQ(Text(row.szFrozenPremium), "100000000000000");
  // szTradeClass still zero is the test's check that nothing spilled beyond the field.
  EXPECT_EQ(row.szTradeClass[0], 0);
}

TEST(RowField, CountsAreStoredAsDecimalIntegers) {
  engine::ExercisableQuantityRow row{};
  SetInt(row.szFrozenHands, -3);
  SetInt(row.szFrozenHandsKind1, -2147483647 - 1);  // eleven characters: fits twelve bytes
  EXPECT_EQ(Text(row.szFrozenHands), "-3");
  EXPECT_EQ(Text(row.szFrozenHandsKind1), "-2147483648");
  // ReadInt gives the most negative int back unchanged. It is spelled -2147483647 - 1 because the
  // literal 2147483648 does not fit an int.
  EXPECT_EQ(ReadInt(row.szFrozenHandsKind1), -2147483647 - 1);
}

// A row survives being stored as bytes and handed over in a change record.
template <typename Row>
Row ThroughChangeRecord(const Row& row, int tableId) {
  // An update record for tableId carrying the row's bytes. It is turned into bytes and parsed
  // back, standing for the hand-over.
  const TableChangeRecord record =
      TableChangeRecord::RowChange(tableId, TableChangeRecord::kUpdate, 1, 0, engine::RowBytes(row));
  const auto copy = TableChangeRecord::FromBytes(record.Bytes());
  EXPECT_TRUE(copy.has_value());
  // The parsed record's row area may be longer than the row, and every byte past sizeof(Row) must
  // be zero.
  EXPECT_TRUE(
      std::all_of(copy->Row().begin() + sizeof(Row), copy->Row().end(), [](std::uint8_t byte) { return byte == 0; }));
  // value() throws when the bytes are too short for a Row, which fails the test.
  return engine::RowFromBytes<Row>(copy->Row()).value();
}

TEST(RowRoundTrip, FundRowThroughAChangeRecord) {
  engine::FundRow fund{};
  SetText(fund.szTradeAccount, "8001");
  // Stored as "123456.79", rounded to the cent.
  SetMoney(fund.szUsableMoney, 123456.785);
  SetMoney(fund.szFLOATINGMARGIN, -0.5);
  const engine::FundRow copy = ThroughChangeRecord(fund, engine::table_id::kFunds);
  EXPECT_EQ(Text(copy.szTradeAccount), "8001");
  EXPECT_EQ(Text(copy.szUsableMoney), "123456.79");
  // A negative amount survives: -0.5 reads back exactly.
  EXPECT_EQ(ReadMoney(copy.szFLOATINGMARGIN), -0.5);
  // The whole row, every field and every unused byte, comes back byte for byte.
  EXPECT_EQ(std::memcmp(&copy, &fund, sizeof fund), 0);
}

TEST(RowRoundTrip, OrderRowThroughAChangeRecord) {
  engine::OrderRow order{};
  SetText(order.szExchangeCode, "F1");
  SetText(order.szOrderNo, "17");
  SetText(order.szOrderSeat, "S1");
  SetText(order.szDealAttr, "1");
  SetMoney(order.szFrozenCharge, 2.5);
  SetText(order.szTradeClass, "1");
  const engine::OrderRow copy = ThroughChangeRecord(order, engine::table_id::kOrders);
  EXPECT_EQ(Text(copy.szOrderSeat), "S1");
  EXPECT_EQ(ReadInt(copy.szOrderNo), 17);
  EXPECT_EQ(Text(copy.szFrozenCharge), "2.50");
  EXPECT_EQ(Text(copy.szTradeClass), "1");
  // A field never set comes back empty.
  EXPECT_EQ(Text(copy.szReserved), "");
}

TEST(RowRoundTrip, ExercisableQuantityRowThroughAChangeRecord) {
  engine::ExercisableQuantityRow quantity{};
  SetText(quantity.szTradeAccount, "8001");
  SetText(quantity.szExchangeCode, "F1");
  SetText(quantity.szContractCode, "m2609-C-3000");
  SetText(quantity.szExerciseKey, "K-0001");
  SetInt(quantity.szFrozenHands, 3);
  const engine::ExercisableQuantityRow copy = ThroughChangeRecord(quantity, engine::table_id::kExercisableQuantities);
  EXPECT_EQ(Text(copy.szContractCode), "m2609-C-3000");
  EXPECT_EQ(Text(copy.szExerciseKey), "K-0001");
  EXPECT_EQ(ReadInt(copy.szFrozenHands), 3);
  // A count never written reads as 0.
  EXPECT_EQ(ReadInt(copy.szFrozenHandsKind1), 0);
}

TEST(RowRoundTrip, ShortBytesGiveNoRow) {
  // 35 zero bytes are too few for a CloseStrategyRow, so no row is made.
  const std::uint8_t bytes[35]{};
  EXPECT_FALSE(engine::RowFromBytes<engine::CloseStrategyRow>(bytes).has_value());
}

TEST(ExerciseInstruction, ComesFromTheExactAbbreviation) {
  // Only the exact lower-case abbreviations match. Another case, a trailing blank or an empty text
  // give an empty instruction.
  EXPECT_EQ(engine::ExerciseInstructionFor("sfe"), "1");
  EXPECT_EQ(engine::ExerciseInstructionFor("dce"), "1");
  EXPECT_EQ(engine::ExerciseInstructionFor("czce"), "3");
  EXPECT_EQ(engine::ExerciseInstructionFor("cffex"), "2");
  EXPECT_EQ(engine::ExerciseInstructionFor("SFE"), "");
  EXPECT_EQ(engine::ExerciseInstructionFor("sfe "), "");
  EXPECT_EQ(engine::ExerciseInstructionFor(""), "");
}

}  // namespace
