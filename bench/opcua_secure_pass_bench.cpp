// Benchmark: client CPU of a read pass of 100 items over SignAndEncrypt against SecurityPolicy None (node-opcua plant).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../tests/opcua/plant_process.h"
#include "io/opcua_client.h"
#include "io/opcua_status.h"

namespace {

using namespace velmora;
namespace ua = velmora::opcua;
namespace fs = std::filesystem;

constexpr int kItems = 100;

// The plant (None and secured endpoints, one user), a certificate folder that trusts it, and two
// connected clients: one on SecurityPolicy None, one on Basic256Sha256 SignAndEncrypt.
struct SecureBenchPlant {
  // The plant starts with one user, whose name and password the client options repeat below.
  testing::PlantProcess plant{{"--users", "operator:Pa55-word"}};
  // The folder name carries the process id so concurrent runs do not share certificates. The
  // destructor removes the folder.
  fs::path pki_dir = fs::temp_directory_path() / ("velmora-bench-pki-" + std::to_string(::getpid()));
  ua::Client plain, secure;
  std::vector<ua::NodeId> nodes;
  std::string error;

  SecureBenchPlant() {
    // Each failing step leaves its text in error and returns, and both benchmarks then skip with
    // that text.
    if (error = testing::NodeMissing(); !error.empty()) return;
    if (!plant.Start(error)) return;
    ua::EndpointAddress address;
    if (!ua::ParseEndpointAddress(plant.Url(), address, error)) return;
    ua::ClientOptions options;
    options.user = "operator";
    options.password = "Pa55-word";
    options.connect_timeout = options.request_timeout = std::chrono::milliseconds(10000);
    // The plain client connects with the options as set so far, before any policy, mode or Pki is
    // chosen.
    if (plain.Connect(address, options) != ua::kGood) {
      error = plain.last_error();
      return;
    }
    auto pki = std::make_shared<ua::Pki>(pki_dir);
    if (!pki->LoadOwn(error)) return;
    options.policy = ua::ChannelPolicyByName("Basic256Sha256");
    options.least_mode = ua::kSecurityModeSignAndEncrypt;
    options.pki = pki;
    // When the server's certificate is untrusted, every file under rejected/certs is moved into
    // trusted/certs. The connect is then retried.
    if (secure.Connect(address, options) == ua::kBadCertificateUntrusted) {
      for (const auto& f : fs::directory_iterator(pki_dir / "rejected" / "certs"))
        fs::rename(f.path(), pki_dir / "trusted" / "certs" / f.path().filename());
    }
    // The second attempt runs only if the first did not leave the client connected.
    if (!secure.Connected() && secure.Connect(address, options) != ua::kGood) {
      error = secure.last_error();
      return;
    }
    for (int i = 0; i < kItems; ++i) {
      char tag[32];
      std::snprintf(tag, sizeof tag, "Bench.Tag%03d", i);
      // The nodes are Bench.Tag000 to Bench.Tag099, in namespace 1.
      nodes.push_back(ua::NodeId::String(1, tag));
    }
  }
  ~SecureBenchPlant() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(pki_dir, ec);
  }
};

SecureBenchPlant& Plant() {
  // The plant is built once, on first use, shared by both benchmarks and destroyed at exit.
  static SecureBenchPlant plant;
  return plant;
}

// `which` selects the plain or the secure client, so both policies are timed through the same
// loop.
void ReadPass(benchmark::State& state, ua::Client SecureBenchPlant::*which) {
  SecureBenchPlant& p = Plant();
  if (!p.error.empty()) {
    state.SkipWithError(p.error.c_str());
    return;
  }
  ua::Client& client = p.*which;
  std::vector<ua::ItemValue> values;
  ua::StatusCode status = ua::kGood;
  for (auto _ : state) {
    status = client.ReadValues(p.nodes, values);
    benchmark::DoNotOptimize(values.data());
  }
  // Only the last pass's status and its last item are checked.
  if (status != ua::kGood || values.back().status != ua::kGood) state.SkipWithError("the reads failed");
  state.SetItemsProcessed(state.iterations() * kItems);
}

// The CPU column is the client's: the server runs in its own process.
void BM_ReadPassNone(benchmark::State& state) { ReadPass(state, &SecureBenchPlant::plain); }
void BM_ReadPassSignAndEncrypt(benchmark::State& state) { ReadPass(state, &SecureBenchPlant::secure); }
// Without UseRealTime, the reported time is CPU time.
BENCHMARK(BM_ReadPassNone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadPassSignAndEncrypt)->Unit(benchmark::kMicrosecond);

}  // namespace
