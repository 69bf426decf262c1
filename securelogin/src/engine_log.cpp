/*
 * Sends each engine log line to the host's function set by Configure or, with none, appends it to
 * a per-day file in the configured folder. Every line is cut to kLogLineLimit bytes on a GBK
 * character boundary first. MaskedForLog gives a request copy with its password field, and
 * optionally its secret field, overwritten before logging.
 */
#include "engine_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/clock.h"
#include "platform/gbk.h"
#include "platform/separated_fields.h"

namespace gatelin {
namespace {

constexpr std::string_view kMask = "******";

}  // namespace

void EngineLog::Configure(GtnLogFunction hostFunction, std::string folder) {
  hostFunction_ = hostFunction;
  folder_ = std::move(folder);
}

int EngineLog::Write(std::string_view line) const {
  // GbkFitLength keeps a two-byte character from being split at the limit.
  const std::string cut(line.substr(0, platform::GbkFitLength(line, kLogLineLimit)));
  return hostFunction_ ? hostFunction_(cut.c_str()) : WriteDailyLog(folder_, cut);
}

int EngineLog::WriteExchange(std::string_view title, int connection, std::string_view text) const {
  return Write(std::string(title) + "(CID=" + std::to_string(connection) + "):" + std::string(text));
}

int WriteDailyLog(const std::string& folder, std::string_view line) {
  // With no folder nothing is written and 0 is returned.
  if (folder.empty()) return 0;
  const platform::LocalTime now = platform::LocalNow();
  char name[32];
  // Four-digit year, two-digit month and day, so one file name per local day.
  std::snprintf(name, sizeof name, "/GTN%04d%02d%02d.txt", now.year, now.month, now.day);
  // Not through fopen: a FIFO in the file's place would block the opener.
  const int fd = ::open((folder + name).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  struct stat info {};
  std::string record(line);
  record += '\n';
  // Only a regular file is written, and only a complete write of line plus line feed counts.
  const bool written = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                       ::write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
  // A failed close also reports 0, even after a full write.
  return ::close(fd) == 0 && written ? 1 : 0;
}

std::string MaskedForLog(std::string request, bool maskField19) {
  platform::ReplaceField(request, 8, kMask);
  // Field 19 is masked only when asked; field 8 is masked for every request.
  if (maskField19) platform::ReplaceField(request, 19, kMask);
  return request;
}

}  // namespace gatelin
