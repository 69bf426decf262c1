/*
 * Pulls the key = value pairs of one named section out of ini text held in memory. ReadIniSection
 * scans line by line in three states (before, inside, after the section), with SectionName
 * spotting header lines, SameName matching them without regard to ASCII case and Trim cleaning
 * lines, keys and values; the first header after the wanted section ends the scan.
 */
#include "ini_section.h"

#include <algorithm>
#include <optional>

namespace gatelin {
namespace {

std::string_view Trim(std::string_view text) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool SameName(std::string_view a, std::string_view b) {
  const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) {
    return lower(static_cast<unsigned char>(x)) == lower(static_cast<unsigned char>(y));
  });
}

// The name of a "[name]" line, or nullopt for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
  if (line.size() < 2 || line.front() != '[') return std::nullopt;
  // Text after the last "]" is dropped, so "[Safe] x" names "Safe".
  const std::size_t close = line.rfind(']');
  if (close == 0 || close == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(1, close - 1));
}

}  // namespace

IniPairs ReadIniSection(std::string_view text, std::string_view section) {
  IniPairs pairs;
  enum { kBefore, kInside, kAfter } where = kBefore;
  std::string_view rest = text;
  while (where != kAfter && !rest.empty()) {
    // A last line without a newline runs to the text's end.
    const std::size_t newline = std::min(rest.find('\n'), rest.size());
    const std::string_view line = Trim(rest.substr(0, newline));
    rest.remove_prefix(std::min(newline + 1, rest.size()));
    if (const auto name = SectionName(line)) {
      if (where == kInside) {
        where = kAfter;
      } else if (SameName(*name, section)) {
        where = kInside;
      }
      continue;
    }
    if (where != kInside || line.empty() || line.front() == ';') continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    // The split is at the first "=", so "a=b=c" gives key "a" and value "b=c"; empty keys and
    // empty values are kept.
    pairs.emplace_back(std::string(Trim(line.substr(0, equals))), std::string(Trim(line.substr(equals + 1))));
  }
  return pairs;
}

}  // namespace gatelin
