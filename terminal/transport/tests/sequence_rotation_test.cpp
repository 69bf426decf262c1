/*
 * Tests the sequence counter, which seeds itself from a fake clock, and ServerRotation, which
 * moves each connection's current row through a server list and wraps at the end. The portal
 * callback OnNextServer goes through the process-wide rotation and copies the next quote server
 * into the caller's buffer. The last test empties that global list again before it ends.
 */
#include <gtest/gtest.h>

#include "platform/testing/fake_clock.h"
#include "transport/sequence_number.h"
#include "transport/server_rotation.h"
#include "transport/transport.h"

namespace {

using transport::ServerRotation;
using transport::ServerRow;

// Only the hour, minute and second vary between tests; the date stays fixed.
platform::LocalTime TimeOfDay(int hour, int minute, int second) {
  platform::LocalTime time;
  time.year = 2024;
  time.month = 3;
  time.day = 15;
  time.hour = hour;
  time.minute = minute;
  time.second = second;
  return time;
}

const std::vector<ServerRow> kThreeServers = {{"10.0.0.1", 7001}, {"10.0.0.2", 7002}, {"10.0.0.3", 7003}};

}  // namespace

// Each counter takes its own seed: the clock change after the first Next leaves this counter
// counting on by one, while a counter made later starts from the later time.
TEST(SequenceCounter, SeedsFromTheTimeOfDayAndCountsOn) {
  platform::FakeClock clock(TimeOfDay(10, 5, 30), 0);
  transport::SequenceCounter counter;
  EXPECT_EQ(counter.Next(), 363900001);
  clock.Set(TimeOfDay(23, 59, 59), 0);  // the seed is taken once only
  EXPECT_EQ(counter.Next(), 363900002);

  transport::SequenceCounter lateCounter;
  EXPECT_EQ(lateCounter.Next(), 864590001);
}

// Slot 2 is set as the quote slot, so connection 2 walks the three quote servers; connections 0
// and 1 share the two gateways and one current index.
TEST(ServerRotation, EachConnectionWalksItsOwnListAndWraps) {
  ServerRotation rotation;
  rotation.SetQuoteSlot(2);
  rotation.SetQuoteServers(kThreeServers, 2);
  rotation.SetGateways({{"gw1", 1}, {"gw2", 2}}, 0);

  EXPECT_EQ(rotation.Next(2), kThreeServers[0]);  // from the last row to the first
  EXPECT_EQ(rotation.Next(2), kThreeServers[1]);
  EXPECT_EQ(rotation.CurrentQuoteServer(), 1);

  // Gateway index 0 goes to 1 for connection 0; connection 1 then moves the same index on from 1
  // and wraps back to 0, while the quote index stays at 1.
  EXPECT_EQ(rotation.Next(0), (ServerRow{"gw2", 2}));
  EXPECT_EQ(rotation.Next(1), (ServerRow{"gw1", 1}));
  EXPECT_EQ(rotation.CurrentGateway(), 0);
  EXPECT_EQ(rotation.CurrentQuoteServer(), 1);
  // The server each connection uses now.
  EXPECT_EQ(rotation.InUse(2), kThreeServers[1]);
  EXPECT_EQ(rotation.InUse(0), (ServerRow{"gw1", 1}));

  // With the current row at -1 no server is in use, and Next starts from row 0.
  rotation.SetGateways({{"gw1", 1}}, -1);  // no row chosen yet
  EXPECT_EQ(rotation.InUse(0), std::nullopt);
  EXPECT_EQ(rotation.Next(0), (ServerRow{"gw1", 1}));
}

// With no rows Next gives nothing, and the current index stays 4 even though no row 4 exists.
TEST(ServerRotation, AnEmptyListKeepsTheCurrentServer) {
  ServerRotation rotation;
  rotation.SetGateways({}, 4);
  EXPECT_EQ(rotation.Next(0), std::nullopt);
  EXPECT_EQ(rotation.CurrentGateway(), 4);

  // Through the portal's callback: false, and the address left alone.
  transport::TheServerRotation().SetQuoteServers({}, 0);
  char address[100] = "kept";
  unsigned short port = 99;
  // A return of 0 means no server; the address buffer and the port keep their earlier values.
  EXPECT_EQ(transport::OnNextServer(transport::TheServerRotation().QuoteSlot(), address, sizeof address, &port), 0);
  EXPECT_STREQ(address, "kept");
  EXPECT_EQ(port, 99);

  // With the current row 0, the callback hands out row 1 and returns 1.
  transport::TheServerRotation().SetQuoteServers(kThreeServers, 0);
  EXPECT_EQ(transport::OnNextServer(transport::TheServerRotation().QuoteSlot(), address, sizeof address, &port), 1);
  EXPECT_STREQ(address, "10.0.0.2");
  EXPECT_EQ(port, 7002);
  // The rotation is global, so the list is emptied again before other tests run.
  transport::TheServerRotation().SetQuoteServers({}, 0);
}
