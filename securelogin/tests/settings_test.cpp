// Reading "Gatelin.ini" and the policy list made from it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "engine_log.h"
#include "gatelin_settings.h"
#include "ini_section.h"
#include "platform/clock.h"
#include "platform/whole_file.h"
#include "policy_list.h"
#include "securelogin/testing/engine_folder.h"
#include "supplier_manager.h"

namespace {

using gatelin_test::EngineFolder;

std::int32_t Int32At(const unsigned char* at) {
  // Reads a little-endian 32-bit value. at[3] is widened to unsigned before the shift by 24, so a
  // high byte of 128 or more does not overflow int. Bytes 07 00 00 00 give 7.
  return static_cast<std::int32_t>(at[0] | at[1] << 8 | at[2] << 16 | static_cast<std::uint32_t>(at[3]) << 24);
}

TEST(IniSection, ReadsTheFirstSectionOfTheNameAndSkipsWhatIsNoPair) {
  EngineFolder folder;
  // The section name is matched with its spaces and case ignored. Comment lines and lines without
  // '=' are skipped, an empty value is kept, and only the first matching section is read.
  folder.WriteSettings(
      "top=1\r\n"
      "[ safepolicy ]\r\n"
      "; comment=no\r\n"
      "  1 = 口令认证 \r\n"
      "garbage line\r\n"
      "\r\n"
      "2=\r\n"
      "[Other]\n"
      "3=x\n"
      "[SafePolicy]\n"
      "4=second section is not read\n");
  // The text is read as raw bytes, so the "\r\n" line ends reach ReadIniSection unchanged.
  const std::string text = platform::ReadWholeFile(folder.Path() + "/Gatelin.ini").bytes;
  const auto pairs = gatelin::ReadIniSection(text, "SafePolicy");
  EXPECT_EQ(pairs, (gatelin::IniPairs{{"1", "口令认证"}, {"2", ""}}));
  EXPECT_TRUE(gatelin::ReadIniSection(text, "Missing").empty());
}

TEST(GatelinSettings, BuildsTheRecordsOfTheThreeSections) {
  EngineFolder folder;
  const auto settings = gatelin::LoadGatelinSettings(folder.Path() + "/Gatelin.ini");
  // The default folder: two policies, five suppliers and seven supplier policies.
  ASSERT_EQ(settings.policies.size(), 2u);
  EXPECT_EQ(settings.policies[1].id, 2);
  EXPECT_EQ(settings.policies[1].mask, 2u);
  EXPECT_EQ(settings.policies[1].name, "证书认证");
  ASSERT_EQ(settings.suppliers.size(), 5u);
  EXPECT_EQ(settings.suppliers[1].name, "缺签名厂商");
  EXPECT_EQ(settings.suppliers[1].appId, "NOSIGN");
  EXPECT_EQ(settings.suppliers[1].number, 8);
  EXPECT_EQ(settings.suppliers[1].capabilityMask, 0);
  ASSERT_EQ(settings.supplierPolicies.size(), 7u);
  // Policy 3: supplier 2, kind 2.
  EXPECT_EQ(settings.supplierPolicies[2].supplierId, 2);
  EXPECT_EQ(settings.supplierPolicies[2].kindId, 2);
  EXPECT_EQ(settings.supplierPolicies[2].displayName, "缺签名厂商证书认证");
  // With an unknown kind, the display name is the supplier's name alone.
  EXPECT_EQ(settings.supplierPolicies[6].displayName, "测试厂商") << "kind 3 is unknown: its part stays empty";
}

TEST(GatelinSettings, MissingAndMalformedSectionsGiveWhatCanBeRead) {
  EngineFolder folder;
  folder.WriteSettings(
      "[SafeSupplier]\n"
      "x=名字,APP,1\n"   // key is no number: passed over
      "3=只有名字\n"     // no application id, no number
      "4=名,APP4,abc\n"  // number malformed
      "[SupplierPolicy]\n"
      "1=3\n"  // no kind
      "2=,\n"
      "3=9,1\n");  // unknown supplier
  const auto settings = gatelin::LoadGatelinSettings(folder.Path() + "/Gatelin.ini");
  EXPECT_TRUE(settings.policies.empty()) << "[SafePolicy] is missing";
  // Only the records keyed 3 and 4 remain; the "x" key is dropped.
  ASSERT_EQ(settings.suppliers.size(), 2u);
  EXPECT_EQ(settings.suppliers[0].id, 3);
  EXPECT_EQ(settings.suppliers[0].appId, "");
  EXPECT_EQ(settings.suppliers[0].number, 0);
  // "abc" is not a number, so it reads as 0, the same as a missing number.
  EXPECT_EQ(settings.suppliers[1].number, 0);
  ASSERT_EQ(settings.supplierPolicies.size(), 3u);
  EXPECT_EQ(settings.supplierPolicies[0].supplierId, 3);
  EXPECT_EQ(settings.supplierPolicies[0].kindId, 0);
  EXPECT_EQ(settings.supplierPolicies[0].displayName, "只有名字");
  // "2=," has empty parts, so supplier 0 is read.
  EXPECT_EQ(settings.supplierPolicies[1].supplierId, 0);

  EXPECT_TRUE(gatelin::LoadGatelinSettings(folder.Path() + "/missing.ini").supplierPolicies.empty());
}

TEST(GatelinSettings, PolicyMaskNeverShiftsByANegativeAmount) {
  // The ids wrap every 32: 1 gives bit 0, 32 bit 31, 33 bit 0 again. Ids of 0 and below give no
  // bit.
  EXPECT_EQ(gatelin::PolicyMask(1), 1u);
  EXPECT_EQ(gatelin::PolicyMask(32), 0x80000000u);
  EXPECT_EQ(gatelin::PolicyMask(33), 1u);
  EXPECT_EQ(gatelin::PolicyMask(0), 0u);
  EXPECT_EQ(gatelin::PolicyMask(-5), 0u);

  EngineFolder folder;
  // Keys 0 and -3 are still kept as policies, but their masks are 0.
  folder.WriteSettings("[SafePolicy]\n0=零\n-3=负\n");
  const auto settings = gatelin::LoadGatelinSettings(folder.Path() + "/Gatelin.ini");
  ASSERT_EQ(settings.policies.size(), 2u);
  EXPECT_EQ(settings.policies[0].mask, 0u);
  EXPECT_EQ(settings.policies[1].mask, 0u);
}

TEST(PolicyList, DescribesEachPolicyInItsFixedLayout) {
  EngineFolder folder;
  gatelin::SupplierManager suppliers;
  suppliers.Load(folder.Path());
  // One byte beyond the list is set to 0xEE as a guard.
  unsigned char list[GTN_POLICY_LIST_SIZE + 1];
  std::memset(list, 0xEE, sizeof list);
  gatelin::WritePolicyList(suppliers, list);
  EXPECT_EQ(list[GTN_POLICY_LIST_SIZE], 0xEE) << "nothing written past the list";
  // The list starts with a 4-byte count, 7 here for the default folder's seven supplier policies.
  EXPECT_EQ(Int32At(list), 7);
  // Entries follow the count at a fixed size each; the third is at index 2.
  const unsigned char* third = list + 4 + 2 * GTN_POLICY_ENTRY_SIZE;
  EXPECT_EQ(Int32At(third + gatelin::kPolicyEntryKindOffset), 2);
  EXPECT_EQ(Int32At(third + gatelin::kPolicyEntrySupplierNumberOffset), 8);
  EXPECT_STREQ(reinterpret_cast<const char*>(third + gatelin::kPolicyEntryNameOffset), "缺签名厂商证书认证");
  EXPECT_EQ(Int32At(third + gatelin::kPolicyEntryNumberOffset), 3);
  const unsigned char* unused = list + 4 + 7 * GTN_POLICY_ENTRY_SIZE;
  // Slots beyond the count are left with number 0.
  EXPECT_EQ(Int32At(unused + gatelin::kPolicyEntryNumberOffset), 0);
}

TEST(PolicyList, KeepsTheFirstSixteenPoliciesAndCutsLongNamesOnACharacter) {
  std::string text = "[SafePolicy]\n1=" + std::string(200, 'k') + "\n[SafeSupplier]\n1=" + std::string(101, 'a') +
                     "中文" + ",APP,5\n[SupplierPolicy]\n";
  // Twenty supplier policies, all naming supplier 1 and kind 1, so the list must stop at its
  // capacity.
  for (int policy = 1; policy <= 20; ++policy) text += std::to_string(policy) + "=1,1\n";
  EngineFolder folder;
  folder.WriteSettings(text);
  gatelin::SupplierManager suppliers;
  suppliers.Load(folder.Path());
  EXPECT_EQ(suppliers.PolicyCount(), 20);
  unsigned char list[GTN_POLICY_LIST_SIZE];
  gatelin::WritePolicyList(suppliers, list);
  EXPECT_EQ(Int32At(list), GTN_POLICY_LIST_CAPACITY);
  const unsigned char* last = list + 4 + 15 * GTN_POLICY_ENTRY_SIZE;
  EXPECT_EQ(Int32At(last + gatelin::kPolicyEntryNumberOffset), 16);
  const std::string name(reinterpret_cast<const char*>(last + gatelin::kPolicyEntryNameOffset));
  // Names are cut to 127 bytes. The first 105 are the supplier name: 101 'a's plus the two
  // characters' 4 bytes; 'k's from the policy name fill the rest.
  EXPECT_EQ(name.size(), 127u);
  EXPECT_EQ(name.substr(0, 105), std::string(101, 'a') + "中文");
}

TEST(PolicyList, ANameCutMidCharacterKeepsOnlyWholeCharacters) {
  // 126 ASCII bytes, then a two-byte character that would end at byte 128.
  EngineFolder folder;
  // The supplier name is empty, so the display name is the policy name alone.
  folder.WriteSettings("[SafePolicy]\n1=" + std::string(126, 'k') +
                       "中\n[SafeSupplier]\n1=,APP,5\n[SupplierPolicy]\n1=1,1\n");
  gatelin::SupplierManager suppliers;
  suppliers.Load(folder.Path());
  unsigned char list[GTN_POLICY_LIST_SIZE];
  gatelin::WritePolicyList(suppliers, list);
  const std::string name(reinterpret_cast<const char*>(list + 4 + gatelin::kPolicyEntryNameOffset));
  EXPECT_EQ(name, std::string(126, 'k'));
}

}  // namespace

namespace {

// The first record of an id names it, as the lookup has always read; a
// settings file that is a FIFO is refused rather than waited on.
TEST(GatelinSettings, TheFirstRecordOfAnIdNamesItAndAFifoIsRefused) {
  EngineFolder folder;
  // Both policy 1 and supplier 5 appear twice; the expected name is built from the first record of
  // each.
  folder.WriteSettings("[SafePolicy]\n1=甲\n1=乙\n[SafeSupplier]\n5=一,A,1\n5=二,B,2\n[SupplierPolicy]\n1=5,1\n");
  const auto settings = gatelin::LoadGatelinSettings(folder.Path() + "/Gatelin.ini");
  ASSERT_EQ(settings.supplierPolicies.size(), 1u);
  EXPECT_EQ(settings.supplierPolicies[0].displayName, "一甲");

  const std::string fifo = folder.Path() + "/fifo.ini";
  // LoadGatelinSettings must return at once with no policies instead of blocking on the FIFO's
  // open or read.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_TRUE(gatelin::LoadGatelinSettings(fifo).policies.empty());
  const platform::LocalTime now = platform::LocalNow();
  char name[32];
  // The daily log is named from today's local date, so the FIFO takes that exact name.
  std::snprintf(name, sizeof name, "/GTN%04d%02d%02d.txt", now.year, now.month, now.day);
  ASSERT_EQ(::mkfifo((folder.Path() + name).c_str(), 0600), 0);
  // WriteDailyLog returns 0 for the FIFO rather than waiting for a reader.
  EXPECT_EQ(gatelin::WriteDailyLog(folder.Path(), "line"), 0);
}

}  // namespace
