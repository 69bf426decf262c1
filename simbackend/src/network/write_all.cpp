/*
 * Calls write in a loop, dropping each written prefix until nothing remains; an interrupted call
 * is retried, and any other error returns false.
 */
#include "network/write_all.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace simbackend {

bool WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

}  // namespace simbackend
