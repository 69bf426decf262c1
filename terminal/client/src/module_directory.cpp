/*
 * Copies the program's folder into a caller's buffer, cut to fit, and returns the length left in
 * the buffer.
 */
#include "client/module_directory.h"

#include <cstring>
#include <string>

#include "platform/files.h"
#include "transport/field_text.h"

namespace client {

std::size_t GetModuleDirectory(char* buffer, std::size_t size) {
  // A null buffer or zero size returns 0 without writing anything.
  if (buffer == nullptr || size == 0) return 0;
  const std::string folder = platform::ProgramFolder();
  transport::CopyTextBounded(folder.c_str(), buffer, size);
  return std::strlen(buffer);
}

}  // namespace client
