// Loading the user's settings files at their largest: the secure-login
// settings with 100,000 supplier policies, and a 50 MB ini file from which
// the login dialog reads 256 gateways of four keys each. Each file is read
// whole once per load and only the sections asked for are indexed, so a
// load costs about one pass over the file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>

#include "figures.h"
#include "gatelin_settings.h"
#include "platform/ini_file.h"
#include "platform/testing/temporary_folder.h"

namespace {

constexpr double kTargetSecureLoginLoadMs = 1000;
constexpr double kTargetGatewayLoadMs = 500;
// A key of a file read before and unchanged since: what the variety
// settings cost each contract inside the push pump.
constexpr double kTargetKeyReadUs = 20;
constexpr int kGateways = 256;

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string SecureLoginSettings(int records) {
  std::string text = "[SafePolicy]\n1=口令认证\n2=证书认证\n[SafeSupplier]\n";
  for (int id = 1; id <= records; ++id) text += std::to_string(id) + "=厂商" + std::to_string(id) + ",APP,1\n";
  text += "[SupplierPolicy]\n";
  for (int policy = 1; policy <= records; ++policy)
    text += std::to_string(policy) + "=" + std::to_string(records + 1 - policy) + ",1\n";
  return text;
}

// The gateway section, then filler sections up to `bytes`.
std::string GatewaySettings(std::size_t bytes) {
  std::string text = "[TraderServerSet]\nServerCount=" + std::to_string(kGateways) + "\n";
  for (int i = 1; i <= kGateways; ++i) {
    const std::string n = std::to_string(i);
    text += "IP_" + n + "=127.0.0." + n + "\nPort_" + n + "=17990\nServerName_" + n + "=网关" + n + "\n";
  }
  for (int section = 0; text.size() < bytes; ++section) {
    text += "[Filler" + std::to_string(section) + "]\n";
    for (int key = 0; key < 100; ++key) text += "Key" + std::to_string(key) + "=" + std::string(40, 'x') + "\n";
  }
  return text;
}

// The mean time of `load`, after `prepare` each time.
template <typename Prepare, typename Load>
double MeanMilliseconds(benchmark::State& state, Prepare prepare, Load load) {
  std::chrono::duration<double, std::milli> spent{0};
  for (auto _ : state) {
    state.PauseTiming();
    prepare();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    load();
    spent += std::chrono::steady_clock::now() - start;
  }
  return state.iterations() == 0 ? 0 : spent.count() / static_cast<double>(state.iterations());
}

void BM_SecureLoginSettingsLoad(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const platform_testing::TemporaryFolder folder("gatelin_bench");
  const std::string path = folder.PathOf("Gatelin.ini");
  Write(path, SecureLoginSettings(records));
  std::size_t loaded = 0;
  const double ms = MeanMilliseconds(
      state, [] {},
      [&] {
        loaded = gatelin::LoadGatelinSettings(path).supplierPolicies.size();
        benchmark::DoNotOptimize(loaded);
      });
  if (loaded != static_cast<std::size_t>(records)) state.SkipWithError("not every record was loaded");
  bench::ReportFigure(state, ms, "ms", records == 100'000 ? kTargetSecureLoginLoadMs : 0, bench::Better::kLower);
}

// The file as it stands on the disk when the program starts: each load
// finds it unread.
void BM_GatewaySettingsLoad(benchmark::State& state) {
  const std::size_t megabytes = static_cast<std::size_t>(state.range(0));
  const platform_testing::TemporaryFolder folder("gateway_bench");
  const std::string path = folder.PathOf("Configs.ini");
  const std::string text = GatewaySettings(megabytes << 20);
  int read = 0;
  // Written anew each time: nothing of it is known yet.
  const double ms = MeanMilliseconds(
      state, [&] { Write(path, text); },
      [&] {
        const int count = platform::ReadIniInt(path, "TraderServerSet", "ServerCount", 0);
        read = 0;
        for (int i = 1; i <= count; ++i) {
          const std::string n = std::to_string(i);
          read += !platform::ReadIniString(path, "TraderServerSet", "IP_" + n, "").empty();
          read += platform::ReadIniInt(path, "TraderServerSet", "Port_" + n, 0) != 0;
          read += !platform::ReadIniString(path, "TraderServerSet", "ServerName_" + n, "").empty();
        }
      });
  if (read != 3 * kGateways) state.SkipWithError("not every gateway was read");
  bench::ReportFigure(state, ms, "ms", megabytes == 50 ? kTargetGatewayLoadMs : 0, bench::Better::kLower);
}

void BM_KeyReadOfAnUnchangedLargeFile(benchmark::State& state) {
  const std::size_t megabytes = static_cast<std::size_t>(state.range(0));
  const platform_testing::TemporaryFolder folder("key_read_bench");
  const std::string path = folder.PathOf("VarietyParamSet.ini");
  Write(path, GatewaySettings(megabytes << 20));
  platform::ReadIniString(path, "TraderServerSet", "IP_1", "");  // the load
  int n = 0;
  const double ms = MeanMilliseconds(
      state, [] {},
      [&] {
        const std::string value =
            platform::ReadIniString(path, "TraderServerSet", "ServerName_" + std::to_string(n++ % kGateways + 1), "");
        benchmark::DoNotOptimize(value);
      });
  bench::ReportFigure(state, ms * 1000, "us", megabytes == 50 ? kTargetKeyReadUs : 0, bench::Better::kLower);
}

BENCHMARK(BM_SecureLoginSettingsLoad)
    ->ArgName("records")
    ->Apply([](benchmark::internal::Benchmark* b) { b->Arg(bench::Quick() ? 1000 : 100'000); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GatewaySettingsLoad)
    ->ArgName("MB")
    ->Apply([](benchmark::internal::Benchmark* b) { b->Arg(bench::Quick() ? 1 : 50); })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_KeyReadOfAnUnchangedLargeFile)
    ->ArgName("MB")
    ->Apply([](benchmark::internal::Benchmark* b) { b->Arg(bench::Quick() ? 1 : 50); })
    ->Unit(benchmark::kMicrosecond);

}  // namespace
