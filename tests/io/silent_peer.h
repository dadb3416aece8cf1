// A TCP peer on the loopback that takes a connection and never answers: a server that hangs.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <utility>

namespace velmora::testing {

class SilentPeer {
 public:
  SilentPeer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    ok_ = listener_ >= 0 && ::bind(listener_, reinterpret_cast<sockaddr*>(&at), size) == 0 &&
          ::listen(listener_, 4) == 0 && ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size) == 0;
    port_ = ntohs(at.sin_port);
  }
  ~SilentPeer() { Close(); }
  bool ok() const { return ok_; }
  std::string Url() const { return "opc.tcp://127.0.0.1:" + std::to_string(port_); }
  // Takes the station's connection and says nothing.
  void Accept() { peer_ = ::accept(listener_, nullptr, nullptr); }
  void Close() {
    for (int* fd : {&peer_, &listener_})
      if (*fd >= 0) ::close(std::exchange(*fd, -1));
  }

 private:
  int listener_ = -1;
  int peer_ = -1;
  uint16_t port_ = 0;
  bool ok_ = false;
};

}  // namespace velmora::testing
