// Starts and stops the node-opcua plant server (plant_server.js) on 127.0.0.1 for tests and benchmarks.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace velmora::testing {

// The folder of plant_server.js and its package files.
inline std::filesystem::path PlantScriptDir() {
#ifdef VELMORA_SOURCE_DIR
  return std::filesystem::path(VELMORA_SOURCE_DIR) / "tests" / "opcua";
#else
  // Compilers may be given a relative file name (ccache does so), so anchor it at the working folder.
  return std::filesystem::absolute(std::filesystem::path(__FILE__)).parent_path();
#endif
}

// A folder in the build tree (next to the running program) for the server's certificates and logs.
inline std::filesystem::path PlantWorkDir() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (ec ? std::filesystem::temp_directory_path() : exe.parent_path()) / "opcua_plant";
}

// Why node cannot run here, or "" when it can.
inline std::string NodeMissing() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && ::access((std::filesystem::path(dir) / "node").c_str(), X_OK) == 0) return "";
  return "node is not installed (the OPC UA plant server runs on Node.js; scripts/setup installs its "
         "packages)";
}

// Whether these tests must run (CI sets VELMORA_REQUIRE_NODE=1): without node they fail instead of
// being skipped, so a broken node or npm set-up cannot hide them.
inline bool NodeRequired() {
  const char* v = std::getenv("VELMORA_REQUIRE_NODE");
  return v != nullptr && *v != '\0' && std::string_view(v) != "0";
}

// Skips the test when node is missing, or fails it when node is required.
#define VELMORA_NEEDS_NODE()                                                                    \
  do {                                                                                          \
    if (const std::string why_ = ::velmora::testing::NodeMissing(); !why_.empty()) {            \
      if (::velmora::testing::NodeRequired()) FAIL() << why_ << " (VELMORA_REQUIRE_NODE is set)"; \
      GTEST_SKIP() << why_;                                                                     \
    }                                                                                           \
  } while (false)

// A free TCP port on 127.0.0.1 (0 when none could be had).
inline uint16_t FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

// An exclusive lock on a file, held while the object lives (servers share one certificate folder).
struct FileLock {
  int fd = -1;
  explicit FileLock(const std::filesystem::path& file) {
    fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) ::flock(fd, LOCK_EX);
  }
  ~FileLock() {
    if (fd >= 0) ::close(fd);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
};

inline std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The server's packages: installed with `npm ci` when missing (scripts/setup normally did it).
inline bool EnsurePlantModules(std::string& error) {
  const auto dir = PlantScriptDir();
  const auto marker = dir / "node_modules" / "node-opcua-server" / "package.json";
  if (std::filesystem::exists(marker)) return true;
  std::filesystem::create_directories(PlantWorkDir());
  FileLock lock(PlantWorkDir() / "npm.lock");
  if (std::filesystem::exists(marker)) return true;
  const std::string command =
      "cd '" + dir.string() + "' && npm ci --no-audit --no-fund --silent >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0 || !std::filesystem::exists(marker)) {
    error = "npm ci failed in " + dir.string();
    return false;
  }
  return true;
}

class PlantProcess {
 public:
  PlantProcess() = default;
  explicit PlantProcess(std::vector<std::string> extra_args) : extra_args_(std::move(extra_args)) {}
  ~PlantProcess() { Stop(); }
  PlantProcess(const PlantProcess&) = delete;
  PlantProcess& operator=(const PlantProcess&) = delete;

  // Starts the server on `port` (0: a free one) and waits until it accepts connections.
  bool Start(std::string& error, uint16_t port = 0) {
    if (!EnsurePlantModules(error)) return false;
    const auto work = PlantWorkDir();
    std::filesystem::create_directories(work);
    for (int attempt = 0; attempt < 3; ++attempt) {
      port_ = port != 0 ? port : FreePort();
      if (port_ == 0) {
        error = "no free port";
        return false;
      }
      // One server at a time creates the shared certificate folder on its first start.
      FileLock lock(work / "pki.lock");
      log_ = work / ("plant-" + std::to_string(::getpid()) + "-" + std::to_string(port_) + ".log");
      std::filesystem::remove(log_);  // a READY line of an earlier run must not count
      if (Launch(work, error) && WaitReady(error)) return true;
      Kill();
      if (port != 0 || ReadFile(log_).find("EADDRINUSE") == std::string::npos) return false;
    }
    return false;
  }

  // SIGTERM, then SIGKILL if it has not ended within five seconds.
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Kill();
  }

  // Gone at once, as a crashed server is.
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  uint16_t port() const { return port_; }
  // What the server printed so far.
  std::string Log() const { return ReadFile(log_); }
  pid_t pid() const { return pid_; }
  std::string Url() const { return "opc.tcp://127.0.0.1:" + std::to_string(port_) + "/plant"; }

 private:
  bool Launch(const std::filesystem::path& work, std::string& error) {
    std::vector<std::string> args{"node",  "plant_server.js",      "--port", std::to_string(port_),
                                  "--pki", (work / "pki").string()};
    args.insert(args.end(), extra_args_.begin(), extra_args_.end());
    const auto dir = PlantScriptDir();
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) {
      error = "fork failed";
      return false;
    }
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the test program
      if (::getppid() != parent) ::_exit(127);
      const int log = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (log >= 0) {
        ::dup2(log, 1);
        ::dup2(log, 2);
      }
      if (::chdir(dir.c_str()) != 0) ::_exit(127);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execvp("node", argv.data());
      ::_exit(127);
    }
    return true;
  }

  bool WaitReady(std::string& error) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < deadline) {
      if (ReadFile(log_).find("PLANT READY") != std::string::npos) return true;
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        error = "the plant server ended before it was ready:\n" + ReadFile(log_);
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    error = "the plant server was not ready within 90 s:\n" + ReadFile(log_);
    return false;
  }

  std::vector<std::string> extra_args_;
  std::filesystem::path log_;
  uint16_t port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace velmora::testing
