#include "terminal_text.h"

#include <iconv.h>
#include <langinfo.h>
#include <strings.h>

#include <cerrno>
#include <clocale>

namespace scrivane {

std::optional<TextEncoding> EncodingNamed(std::string_view name) {
  const std::string text(name);
  if (strcasecmp(text.c_str(), "gbk") == 0) return TextEncoding::kGbk;
  if (strcasecmp(text.c_str(), "utf-8") == 0 || strcasecmp(text.c_str(), "utf8") == 0) return TextEncoding::kUtf8;
  return std::nullopt;
}

TextEncoding TerminalEncoding() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  const bool utf8 = codeset != nullptr && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
  return utf8 ? TextEncoding::kUtf8 : TextEncoding::kGbk;
}

namespace {

// One converter for every line of the run (opening one per line costs more
// than the line's conversion); none when the C library lacks GBK.
class GbkToUtf8 {
 public:
  GbkToUtf8() : converter_(iconv_open("UTF-8", "GBK")) {}
  ~GbkToUtf8() {
    if (Opened()) iconv_close(converter_);
  }
  GbkToUtf8(const GbkToUtf8&) = delete;
  GbkToUtf8& operator=(const GbkToUtf8&) = delete;

  bool Opened() const { return converter_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t Handle() const { return converter_; }

 private:
  iconv_t converter_;
};

}  // namespace

std::string FromGbk(std::string_view text, TextEncoding encoding) {
  if (encoding == TextEncoding::kGbk) return std::string(text);
  thread_local const GbkToUtf8 gbkToUtf8;
  if (!gbkToUtf8.Opened()) return std::string(text);
  iconv_t converter = gbkToUtf8.Handle();
  iconv(converter, nullptr, nullptr, nullptr, nullptr);  // from the initial state, whatever the last line left
  std::string out;
  char buffer[256];
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  while (inLeft > 0) {
    char* next = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t result = iconv(converter, &in, &inLeft, &next, &outLeft);
    out.append(buffer, static_cast<std::size_t>(next - buffer));
    if (result != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    // An invalid or cut character: one byte of it is shown as "?".
    out += '?';
    ++in;
    --inLeft;
  }
  return out;
}

}  // namespace scrivane
