/*
 * Reads the settings file, capped at 1 MiB, into three record lists from the ini sections
 * "SafePolicy", "SafeSupplier" and "SupplierPolicy", each keyed by a numeric key. Supplier and
 * policy records are read first because each supplier-policy record takes its display name from
 * them: the supplier's name followed by the policy kind's name, looked up through hash maps of
 * views into those two lists. A missing file quietly gives empty settings; any other read fault is
 * noted and also gives empty settings.
 */
#include "gatelin_settings.h"

#include <charconv>
#include <optional>
#include <unordered_map>

#include "ini_section.h"
#include "platform/separated_fields.h"
#include "platform/whole_file.h"

namespace gatelin {
namespace {

// The settings hold a few dozen short records.
constexpr std::size_t kMaxSettingsFileBytes = 1u << 20;

// Trims spaces, allows one leading "+", and accepts only a whole in-range decimal: " +12 " gives
// 12, while "12a", "" and "+" give nullopt.
std::optional<int> ParseNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Part n (counted from 1) of a record's comma-separated value, as it stands;
// empty when the value has fewer parts.
std::string_view Part(std::string_view value, int n) {
  return platform::FindField(value, n, ',', platform::LastField::kOpen).value_or(std::string_view());
}

// A missing or non-numeric part reads as 0.
int NumberPart(std::string_view value, int n) { return ParseNumber(Part(value, n)).value_or(0); }

template <typename Record, typename Fill>
std::vector<Record> ReadRecords(std::string_view text, std::string_view section, Fill fill) {
  std::vector<Record> records;
  // Keys that are not numbers are skipped; records keep the section's order, duplicates included.
  for (const auto& [key, value] : ReadIniSection(text, section)) {
    const auto id = ParseNumber(key);
    if (!id) continue;
    records.push_back(fill(*id, value));
  }
  return records;
}

// The names of the records by id, the first record of an id counting:
// looked up once per supplier policy, so the lookup must not walk the list.
template <typename Record>
std::unordered_map<int, std::string_view> NamesById(const std::vector<Record>& records) {
  std::unordered_map<int, std::string_view> names;
  names.reserve(records.size());
  // try_emplace keeps the first name of a duplicated id; the views point into the records'
  // strings, so the maps are used only while those vectors stay unchanged.
  for (const Record& record : records) names.try_emplace(record.id, record.name);
  return names;
}

}  // namespace

// Ids 1 to 32 map to bits 0 to 31 and wrap after that: id 33 gives bit 0 like id 1; an id below 1
// gives no bit.
std::uint32_t PolicyMask(int id) {
  if (id < 1) return 0;
  return std::uint32_t{1} << ((id - 1) % 32);
}

GatelinSettings LoadGatelinSettings(const std::string& path) {
  GatelinSettings settings;
  const platform::WholeFile file = platform::ReadWholeFile(path, kMaxSettingsFileBytes);
  if (!file.Read()) {
    if (file.fault != platform::FileFault::kMissing)
      platform::NoteFileFault(platform::FileFaultText(path, file.fault, file.size));
    return settings;
  }
  const std::string_view text = file.bytes;
  settings.policies = ReadRecords<SafePolicyRecord>(text, "SafePolicy", [](int id, const std::string& value) {
    // The policy's whole value is kept unsplit.
    return SafePolicyRecord{id, PolicyMask(id), value};
  });
  settings.suppliers = ReadRecords<SafeSupplierRecord>(text, "SafeSupplier", [](int id, const std::string& value) {
    // Parts 1 and 2 are kept as text and part 3 as a number, which reads as 0 when absent; the
    // second member is always 0 here.
    return SafeSupplierRecord{id, 0, NumberPart(value, 3), std::string(Part(value, 2)), std::string(Part(value, 1))};
  });
  const auto supplierNames = NamesById(settings.suppliers);
  const auto kindNames = NamesById(settings.policies);
  settings.supplierPolicies =
      ReadRecords<SupplierPolicyRecord>(text, "SupplierPolicy", [&](int number, const std::string& value) {
        // Display names start empty and grow by concatenation: a supplier named "X" with a kind
        // named "Y" gives "XY", and an id with no record adds nothing.
        SupplierPolicyRecord record{number, NumberPart(value, 2), NumberPart(value, 1), {}};
        if (const auto supplier = supplierNames.find(record.supplierId); supplier != supplierNames.end())
          record.displayName += supplier->second;
        if (const auto kind = kindNames.find(record.kindId); kind != kindNames.end())
          record.displayName += kind->second;
        return record;
      });
  return settings;
}

}  // namespace gatelin
