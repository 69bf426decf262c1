// Files that hold a secret (a stored password) are kept readable and
// writable by their owner only.
#pragma once

#include <string>

namespace platform {

// Creates the file empty when it does not exist, then allows reading and
// writing to its owner alone. Later atomic replacements keep that. False
// when the file could not be created or changed.
bool RestrictToOwner(const std::string& path);

// Takes every permission of others and of the group from the file when it
// is a regular file (what its owner may do stays: a read-only file stays
// read-only); a missing file is left missing. False when a file there
// could not be changed.
bool KeepToOwner(const std::string& path);

}  // namespace platform
