// A client of the simulated back end on the loopback, on the wire as the
// terminal's transport is: request frames out, their answers back, the
// pushes that come between read and passed over.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "portal/frame.h"

namespace bench {

class BackEndClient {
 public:
  // Connects to the back end at `port`; Connected() tells whether it did.
  explicit BackEndClient(std::uint16_t port);
  ~BackEndClient();
  BackEndClient(const BackEndClient&) = delete;
  BackEndClient& operator=(const BackEndClient&) = delete;

  bool Connected() const { return connected_; }

  // Logs in as the terminal does to trade (its 28 fields), from `address`
  // on the machine the terminal names; the login's answer.
  std::string TradingLogin(std::string_view customer, std::string_view password, std::string_view address);
  // Sends a request and waits for its answer; empty when the connection
  // ends first or a frame is broken.
  std::string Call(std::string_view text);
  // Reads and passes over whatever comes until the connection ends.
  void ReadToTheEnd();
  // Ends the connection both ways: a ReadToTheEnd on another thread returns.
  void Shutdown();

  // The machine address that the requests name.
  static constexpr const char* kMachine = "00-11-22-33-44-55";

 private:
  int descriptor_ = -1;
  bool connected_ = false;
  std::uint32_t frames_ = 0;
  portal::FrameReader reader_;
};

}  // namespace bench
