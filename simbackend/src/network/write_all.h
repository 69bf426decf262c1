// Writing bytes to a file descriptor whole.
#pragma once

#include <string_view>

namespace simbackend {

// Writes all the bytes, going on after a signal; false, with errno set,
// when a write fails (some of the bytes may be written then).
bool WriteAll(int descriptor, std::string_view bytes);

}  // namespace simbackend
