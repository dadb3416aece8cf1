// The plant simulator behind the OPC access layer: "sim:NAME" servers and the plants they connect to.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "io/opc_access.h"
#include "io/opc_backends.h"
#include "io/sim_plant.h"

namespace velmora {

// The plants a station runs, one per file. A plant keeps running (and keeps what was written to it)
// across reconnections, as a real server does; every "sim:" server naming the same file shares it.
class SimPlantCache {
 public:
  // The plant of this file, read and started at `now` on first use. A file that fails to read throws
  // PlantFileError and is read again on the next attempt, so a corrected file is taken up by a refresh.
  std::shared_ptr<SimPlant> Open(const std::filesystem::path& file, TimePoint now);
  // Puts a plant under a file name (tests and benchmarks that build plants from text).
  void Put(const std::filesystem::path& file, std::shared_ptr<SimPlant> plant);

 private:
  static std::string Key(const std::filesystem::path& file);
  std::map<std::string, std::shared_ptr<SimPlant>> plants_;
};

// The plant file a "sim:NAME" server reads: NAME made safe as a file name, ".plant", in the folder.
std::filesystem::path SimPlantPath(std::string_view server_name, const std::string& folder);

// A "sim:NAME" server: none when the name has no NAME, the file cannot be used (the reason goes to the
// message list) or the plant is unreachable now.
std::shared_ptr<OpcServerObject> CreateSimServer(std::string_view name, const OpcBackendContext& ctx);

// A connection to a running plant; none while it is unreachable. The connection reads the clock at every
// call, so the clock must outlive the processor objects that hold the connection (the station's does).
std::shared_ptr<OpcServerObject> ConnectSimPlant(std::shared_ptr<SimPlant> plant, const Clock& clock);

}  // namespace velmora
