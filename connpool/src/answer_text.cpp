/*
 * Reads what the back end sends: it checks an answer's status letter, copies an answer's fields
 * into a packed list, and splits a pushed buffer into its non-empty NUL-terminated lines, which
 * point into that buffer.
 */
#include "answer_text.h"

#include <algorithm>
#include <optional>

#include "platform/separated_fields.h"

namespace connpool {

bool IsAccepted(std::string_view status) { return status == "Y" || status == "y"; }

bool AppendFields(std::string_view answer, int n, PackedList& packet) {
  platform::FieldWalk walk(answer);
  // Fields count from 1, so with n = 5 fields 1 to 4 are skipped; the loop ends when the walk
  // yields no more fields.
  for (int field = 1; const std::optional<std::string_view> text = walk.Next(); ++field) {
    if (field >= n && !packet.AddText(*text)) return false;
  }
  return true;
}

std::vector<std::string_view> PushLines(const char* data, int length) {
  std::vector<std::string_view> lines;
  if (data == nullptr || length <= 0) return lines;
  std::string_view rest(data, static_cast<std::size_t>(length));
  while (!rest.empty()) {
    // With no NUL left, find gives npos, so the unterminated last line runs to the buffer's end.
    const std::size_t end = std::min(rest.find('\0'), rest.size());
    if (end > 0) lines.push_back(rest.substr(0, end));
    // Capping at the size keeps the view in range after an unterminated line; "ab\0\0c" gives "ab"
    // and "c", and the empty line between them is skipped.
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return lines;
}

}  // namespace connpool
