// A host that loads the engine, logs in and unloads it again, many times.
// Under LeakSanitizer whatever one load leaves behind shows at the end.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "middleware/Halvost.h"
#include "middleware/test_server.h"
#include "securelogin/bnGatelin.h"
#include "securelogin/testing/engine_folder.h"
#include "securelogin/testing/fake_back_end.h"

namespace {

constexpr int kConnection = 3;
constexpr const char* kRequest = "R|00-11-22-33-44-55|1|5001|0|0|80001234|pw8888|";

int QuietLog(const char*) { return 1; }

// The engine's exports, looked up by name in the loaded library.
struct Engine {
  explicit Engine(void* library)
      : init(reinterpret_cast<decltype(init)>(dlsym(library, "GTN_InitInstance"))),
        exit(reinterpret_cast<decltype(exit)>(dlsym(library, "GTN_ExitInstance"))),
        login(reinterpret_cast<decltype(login)>(dlsym(library, "GTN_Login"))) {}
  bool Complete() const { return init && exit && login; }

  decltype(&GTN_InitInstance) init;
  decltype(&GTN_ExitInstance) exit;
  decltype(&GTN_Login) login;
};

// Every other host leaves the plug-in loaded, as a host that never calls
// GTN_ExitInstance does: the engine then leaves it alone.
TEST(GtnUnload, LoadingLoggingInAndUnloadingAHundredTimesLeavesNothingBehind) {
  halvost::TestServer server;
  gatelin_test::FakeBackEnd backEnd(server, gatelin_test::DataFolder(), {});
  HalvostConnectRecord record = server.ConnectRecord();
  for (int load = 0; load < 100; ++load) {
    SCOPED_TRACE(load);
    void* library = dlopen(GATELIN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const Engine engine(library);
    ASSERT_TRUE(engine.Complete());
    ASSERT_EQ(engine.init(QuietLog), 1);
    char reply[2048] = {};
    EXPECT_EQ(engine.login(kConnection, reinterpret_cast<GtnHostParam>(&record), 5001, 0, 0, kRequest, "123456", 2,
                           reply, sizeof reply, 0, 10000),
              GTN_LOGGED_IN)
        << reply;
    if (load % 2 == 0) {
      EXPECT_EQ(engine.exit(), 1);
    }
    HalvostClose(kConnection);
    ASSERT_EQ(dlclose(library), 0);
    ASSERT_EQ(dlopen(GATELIN_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library was unloaded";
  }
}

}  // namespace
