/*
 * Checks AccountTable. The tests cover which records the account list reports under each login
 * type, lookups by code, slot and index, and how an answer line fills fields 5 to 43 cut to their
 * widths. They also check how overlong key texts are cut, and the lookups over fixed-size variety
 * rows and voice items.
 */
#include "transport/account_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/little_endian.h"

namespace {

using transport::AccountKey;
using transport::AccountRecord;
using transport::AccountTable;

AccountKey Key(const std::string& customerNo, const std::string& password, int slot) {
  AccountKey key;
  // Copies at most one byte less than each field, so a long text never writes the field's last
  // byte.
  customerNo.copy(key.customerNo, sizeof key.customerNo - 1);
  password.copy(key.password, sizeof key.password - 1);
  key.slot = slot;
  return key;
}

// A log-in answer line whose field n (from 5 on) reads "f<n>", up to field `last`.
std::string AnswerLine(int last) {
  // Fields 1 to 4 are fixed. For example, AnswerLine(6) gives "R|srv|1|Y|f5|f6|", with each field
  // closed by its separator.
  std::string line = "R|srv|1|Y|";
  for (int n = 5; n <= last; ++n) line += "f" + std::to_string(n) + "|";
  return line;
}

class LoginTypeGuard {
 public:
  explicit LoginTypeGuard(int type) { transport::SetLoginType(type); }
  // The login type is global. The destructor restores the trading type even when an ASSERT leaves
  // the test early.
  ~LoginTypeGuard() { transport::SetLoginType(transport::kTradingLogin); }
};

}  // namespace

TEST(AccountTable, ManagementLoginListsTheManagedAccounts) {
  AccountTable table;
  LoginTypeGuard management(transport::kManagementLogin);
  EXPECT_EQ(table.AddAccount(Key("m01", "pw", 0)), 0u);
  EXPECT_EQ(table.AddAccount(Key("t01", "pw", 1)), 1u);
  EXPECT_EQ(table.AddAccount(Key("t02", "pw", 2)), 2u);
  EXPECT_EQ(table.AddAccount(Key("t03", "pw", 2)), 3u);
  std::vector<AccountKey> keys;
  // Under the management login the first record is the managing account itself, and the list
  // leaves it out: four records give three keys.
  ASSERT_EQ(table.GetAccountList(keys), 3u);
  EXPECT_STREQ(keys[0].customerNo, "t01");
  EXPECT_STREQ(keys[2].customerNo, "t03");
  EXPECT_EQ(table.GetFirstAccountCode(), "m01");
  // Slot 2 holds both t02 and t03; the lookup returns index 2, the first of them.
  EXPECT_EQ(table.FindAccountBySlot(2), &table.At(2));
}

TEST(AccountTable, PlainLoginListsItsOneAccount) {
  AccountTable table;
  std::vector<AccountKey> keys;
  EXPECT_EQ(table.GetAccountList(keys), 0u);
  table.AddAccount(Key("c01", "secret", 0));
  EXPECT_EQ(table.GetAccountList(keys), 1u);
  EXPECT_STREQ(keys[0].customerNo, "c01");
  // A second record of the same customer number reports the first one's index.
  EXPECT_EQ(table.AddAccount(Key("c01", "other", 1)), 0u);
}

TEST(AccountTable, KeysAreFoundByCodeAndSlotAndZeroedWhenAbsent) {
  AccountTable table;
  table.AddAccount(Key("c01", "secret", 1));
  AccountKey key = Key("junk", "junk", 2);
  EXPECT_TRUE(table.CopyAccountKey("c01", key));
  EXPECT_STREQ(key.password, "secret");
  EXPECT_EQ(key.slot, 1);
  EXPECT_TRUE(table.CopyAccountKeyBySlot(1, key));
  EXPECT_STREQ(key.customerNo, "c01");
  EXPECT_TRUE(table.CopyAccountKeyAt(0, key));
  EXPECT_STREQ(key.password, "secret");

  EXPECT_FALSE(table.CopyAccountKey("C01", key));  // case matters
  const AccountKey zero{};
  // A failed copy zeroes the whole key, leaving nothing of the key the previous lookup copied.
  EXPECT_EQ(std::memcmp(&key, &zero, sizeof key), 0);
  EXPECT_FALSE(table.CopyAccountKeyBySlot(0, key));
  EXPECT_FALSE(table.CopyAccountKeyAt(1, key));
  // Codes match whole: "c0" does not find "c01".
  EXPECT_EQ(table.FindAccountByCode("c0"), nullptr);
  // Under the default login type no first account code is reported, although c01 is in the table.
  EXPECT_EQ(table.GetFirstAccountCode(), "");
}

TEST(AccountTable, AnswerFillsFieldsFiveToFortyThree) {
  AccountTable table;
  table.AddAccount(Key("c01", "pw", 0));
  // An unknown customer returns 1 and changes no record; a known one returns 0.
  EXPECT_EQ(table.UpdateAccountFromAnswer("nobody", AnswerLine(43)), 1u);
  EXPECT_EQ(table.At(0).Field(5), "");

  // Only 20 fields: 5..19 filled (field 20 has no closing separator), the rest empty.
  std::string shortLine = AnswerLine(19) + "f20";
  EXPECT_EQ(table.UpdateAccountFromAnswer("c01", shortLine), 0u);
  const AccountRecord& record = table.At(0);
  EXPECT_EQ(record.Field(5), "f5");
  EXPECT_EQ(record.Field(19), "f19");
  EXPECT_EQ(record.Field(20), "");
  EXPECT_EQ(record.Field(43), "");
  EXPECT_EQ(record.Field(4), "");

  // Each field is cut to its width less one; 0x01 reads as "|".
  AccountRecord wide;
  transport::FillAccountFromAnswer(wide, "R|srv|1|Y|" + std::string(100, 'n') +
                                             "|12345678901234567890|a\x01"
                                             "b|");
  // Worked from the widths: field 5 keeps 63 of the 100 n's and field 6 keeps 15 of the 20 digits.
  EXPECT_EQ(wide.Field(5), std::string(63, 'n'));
  EXPECT_EQ(wide.Field(6), "123456789012345");
  // The 0x01 becomes "|" only after the line is split, so it stays inside field 7 rather than
  // ending it.
  EXPECT_EQ(wide.Field(7), "a|b");
  transport::FillAccountFromAnswer(wide, AnswerLine(43));
  EXPECT_EQ(wide.Field(43), "f43");
  EXPECT_EQ(wide.Field(14), "f");  // width 2
}

TEST(AccountTable, KeyTextsAreCutTo63Bytes) {
  AccountTable table;
  AccountKey key;
  std::memset(key.customerNo, 'c', sizeof key.customerNo);  // no terminator at all
  std::memset(key.password, 'p', sizeof key.password);
  table.AddAccount(key);
  // The source has no terminator, yet the stored texts stop at 63 bytes and are terminated.
  EXPECT_EQ(std::string(table.At(0).key.customerNo), std::string(63, 'c'));
  EXPECT_EQ(std::string(table.At(0).key.password), std::string(63, 'p'));
}

TEST(SettingsRows, VarietyRowAndVoiceItemLookups) {
  // Three zeroed rows. A row's variety code sits at byte 64, here "cu" in row 1 and "al" in row 2;
  // the returned span starts at the row, not at the code.
  std::vector<std::uint8_t> rows(3 * transport::kVarietyParamRowSize, 0);
  std::memcpy(&rows[1 * transport::kVarietyParamRowSize + 64], "cu", 2);
  std::memcpy(&rows[2 * transport::kVarietyParamRowSize + 64], "al", 2);
  std::span<const std::uint8_t> row;
  EXPECT_EQ(transport::FindVarietyParamRow(rows, "al", &row), 2);
  EXPECT_EQ(row.data(), &rows[2 * transport::kVarietyParamRowSize]);
  // Code matching is whole: "c" does not match "cu".
  EXPECT_EQ(transport::FindVarietyParamRow(rows, "c", &row), -1);
  // 100 bytes hold no whole row, so not even the empty code matches the zeroed row 0.
  EXPECT_EQ(transport::FindVarietyParamRow(std::span(rows).first(100), "", &row), -1);  // no whole row

  std::vector<std::uint8_t> items(2 * transport::kVoiceItemSize, 0);
  // Each item's id is read little-endian from its first bytes. Item 0 stays zero, so id 0 finds
  // index 0 and id 8 finds nothing.
  platform::StoreLittleEndian<std::uint32_t>(&items[transport::kVoiceItemSize], 7);
  EXPECT_EQ(transport::FindVoiceItem(7, items), 1);
  EXPECT_EQ(transport::FindVoiceItem(0, items), 0);
  EXPECT_EQ(transport::FindVoiceItem(8, items), -1);
}
