#include "network/thread_failure.h"

#include <new>
#include <system_error>

namespace simbackend {

std::string FailureText(const std::exception& exception) {
  if (dynamic_cast<const std::bad_alloc*>(&exception) != nullptr) return "out of memory";
  if (const auto* system = dynamic_cast<const std::system_error*>(&exception)) {
    // What a thread that cannot be started throws: its stack found no room.
    if (system->code() == std::errc::resource_unavailable_try_again)
      return "out of memory for a thread (" + system->code().message() + ")";
    return system->code().message();
  }
  return exception.what();
}

}  // namespace simbackend
