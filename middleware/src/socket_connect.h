// Opening a TCP connection to one of the servers of a connect record,
// directly or through the record's proxy.
#pragma once

#include <chrono>
#include <string>

#include "middleware/Halvost.h"

namespace halvost {

// A connected socket, or -1 with the error code and, where the proxy failed,
// a message that names the proxy and the reason (never its password).
struct OpenedSocket {
  int fd = -1;
  int error = kHalvostConnectFailed;
  std::string message;
};

// Tries the server places of `record` in order, each within `timeout`. With
// proxy mode 2 or 3 every try goes through the record's SOCKS5 proxy (mode 3
// logs in to it with the record's user and password); a proxy that cannot
// be reached or refuses the user ends the tries at once, a server the proxy
// cannot reach is passed over for the next place.
OpenedSocket ConnectToFirstServer(const HalvostConnectRecord& record, std::chrono::milliseconds timeout);

}  // namespace halvost
