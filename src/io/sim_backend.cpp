// "sim:" servers: connections, groups and items over a running plant.
#include "io/sim_backend.h"

#include <vector>

#include "io/sim_plant_file.h"
#include "model/text_codec.h"

namespace velmora {
namespace {

constexpr std::string_view kSimPrefix = "sim:";

// What every call of one connection checks: the plant has not gone down since the connection was made.
struct SimConnection {
  std::shared_ptr<SimPlant> plant;
  const Clock* clock;
  uint64_t incarnation;

  // Advances the shared plant to the clock first, so a fault due by now is seen. An unreachable
  // plant reports the server unavailable; a plant back from an outage has a new incarnation, so
  // this connection reports disconnected for good.
  OpcResult Check() const {
    plant->AdvanceTo(clock->now());
    if (!plant->Reachable()) return kRPC_S_SERVER_UNAVAILABLE;
    if (plant->Incarnation() != incarnation) return kRPC_E_DISCONNECTED;
    return kS_OK;
  }
};

class SimGroup final : public OpcItemMgt {
 public:
  // added_ holds one flag per plant tag, all false at first, so a handle is valid only for tags
  // this group has added.
  explicit SimGroup(SimConnection conn) : conn_(std::move(conn)), added_(conn_.plant->TagN(), false) {}

  OpcResult AddItem(std::string_view item_id, uint32_t& server_handle, uint16_t& canonical_type) override {
    if (const OpcResult r = conn_.Check(); Failed(r)) return r;
    if (item_id.empty()) return kOPC_E_INVALIDITEMID;
    const int tag = conn_.plant->FindTag(item_id);
    if (tag < 0) return kOPC_E_UNKNOWNITEMID;
    added_[tag] = true;
    // Handles are the tag number plus one, so 0 is never valid: tag 4 gives handle 5.
    server_handle = static_cast<uint32_t>(tag) + 1;
    canonical_type = conn_.plant->CanonicalType(tag);
    return kS_OK;
  }

  OpcResult Read(uint32_t server_handle, std::string& value, uint16_t& quality) override {
    if (const OpcResult r = conn_.Check(); Failed(r)) return r;
    const int tag = Tag(server_handle);
    if (tag < 0) return kOPC_E_INVALIDHANDLE;
    return conn_.plant->Read(tag, value, quality);
  }

  OpcResult Write(uint32_t server_handle, std::string_view value) override {
    if (const OpcResult r = conn_.Check(); Failed(r)) return r;
    const int tag = Tag(server_handle);
    if (tag < 0) return kOPC_E_INVALIDHANDLE;
    return conn_.plant->Write(tag, value);
  }

 private:
  // Maps a handle back to its tag: handle 5 gives tag 4 only if that tag was added here; 0,
  // handles past the tag count and tags not added give -1.
  int Tag(uint32_t handle) const {
    if (handle == 0 || handle > added_.size() || !added_[handle - 1]) return -1;
    return static_cast<int>(handle - 1);
  }

  SimConnection conn_;
  std::vector<bool> added_;
};

class SimServer final : public OpcServerObject {
 public:
  explicit SimServer(SimConnection conn) : conn_(std::move(conn)) {}

  OpcResult AddGroup(std::string_view, uint32_t, std::shared_ptr<OpcItemMgt>& item_mgt,
                     uint32_t& server_group_handle) override {
    // Cleared first so a failing call never leaves a group behind.
    item_mgt.reset();
    if (const OpcResult r = conn_.Check(); Failed(r)) return r;
    item_mgt = std::make_shared<SimGroup>(conn_);
    // Group handles count up from 1 per server object.
    server_group_handle = ++groups_;
    return kS_OK;
  }

 private:
  SimConnection conn_;
  uint32_t groups_ = 0;
};

}  // namespace

// Normalised absolute path, so "./a.plant" and "a.plant" from one working directory share an
// entry; when absolute fails the path is normalised as given.
std::string SimPlantCache::Key(const std::filesystem::path& file) {
  std::error_code ec;
  const std::filesystem::path abs = std::filesystem::absolute(file, ec);
  return (ec ? file : abs).lexically_normal().string();
}

std::shared_ptr<SimPlant> SimPlantCache::Open(const std::filesystem::path& file, TimePoint now) {
  const std::string key = Key(file);
  // A cached plant is returned as it runs; now only starts a new one.
  if (auto it = plants_.find(key); it != plants_.end()) return it->second;
  // If LoadPlantFile throws, nothing is stored, so the next Open reads the file again.
  auto plant = std::make_shared<SimPlant>(LoadPlantFile(file), now);
  plants_.emplace(key, plant);
  return plant;
}

void SimPlantCache::Put(const std::filesystem::path& file, std::shared_ptr<SimPlant> plant) {
  plants_[Key(file)] = std::move(plant);
}

std::filesystem::path SimPlantPath(std::string_view server_name, const std::string& folder) {
  // The prefix is dropped when present: "sim:Boiler" with an empty folder gives "./" joined with
  // SafeFileName("Boiler") and ".plant".
  if (server_name.substr(0, kSimPrefix.size()) == kSimPrefix) server_name.remove_prefix(kSimPrefix.size());
  const std::filesystem::path dir = folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder);
  return dir / (SafeFileName(server_name) + ".plant");
}

std::shared_ptr<OpcServerObject> CreateSimServer(std::string_view name, const OpcBackendContext& ctx) {
  // Refuses a name without the prefix and the bare "sim:" with nothing after it.
  if (name.substr(0, kSimPrefix.size()) != kSimPrefix || name.size() == kSimPrefix.size()) {
    ctx.notifier.MessageList("Server " + std::string(name) + " names no plant (sim:NAME reads NAME.plant)");
    return nullptr;
  }
  std::shared_ptr<SimPlant> plant;
  try {
    plant = ctx.plants.Open(SimPlantPath(name, ctx.folder), ctx.clock.now());
  } catch (const std::exception& e) {
    ctx.notifier.MessageList(e.what());
    return nullptr;
  }
  return ConnectSimPlant(std::move(plant), ctx.clock);
}

std::shared_ptr<OpcServerObject> ConnectSimPlant(std::shared_ptr<SimPlant> plant, const Clock& clock) {
  // Advanced first so an outage due by now is seen before connecting; the incarnation taken here
  // is the one every later Check compares.
  plant->AdvanceTo(clock.now());
  if (!plant->Reachable()) return nullptr;
  const uint64_t incarnation = plant->Incarnation();
  return std::make_shared<SimServer>(SimConnection{std::move(plant), &clock, incarnation});
}

}  // namespace velmora
