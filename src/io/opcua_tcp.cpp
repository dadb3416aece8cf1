// TCP streams on POSIX sockets: name resolution, connect, send and receive, each within a deadline.
#include "io/opcua_tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "io/opcua_status.h"

namespace velmora::opcua {
namespace {

// Milliseconds left until the deadline, for use as a poll timeout. The result is 0 once the
// deadline has passed and is capped at 60 000, so the narrowing to int cannot overflow. Callers
// loop to finish a longer wait: with 90 s left, the first wait gets 60 000 and the next gets the
// remaining 30 000.
int RemainingMs(Deadline deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
  if (left <= 0) return 0;
  return left > 60'000 ? 60'000 : static_cast<int>(left);
}

// Waits for `events` on fd until the deadline: 1 ready, 0 timed out, -1 error.
int WaitFor(int fd, short events, Deadline deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, RemainingMs(deadline));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r > 0) return 1;
    // poll returned 0 because the capped timeout ran out while the deadline is still ahead, so
    // another round waits for the rest.
    if (SteadyClock::now() >= deadline) return 0;
  }
}

class TcpStream final : public Stream {
 public:
  // Takes ownership of a connected non-blocking socket. The destructor closes it, and copying is
  // deleted so that only one object closes the descriptor.
  explicit TcpStream(int fd) : fd_(fd) {}
  ~TcpStream() override { ::close(fd_); }
  TcpStream(const TcpStream&) = delete;
  TcpStream& operator=(const TcpStream&) = delete;

  StatusCode Send(std::span<const uint8_t> bytes, Deadline deadline) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      // MSG_NOSIGNAL makes a peer that has gone away give EPIPE instead of raising SIGPIPE. After
      // a partial send, the next round sends the remaining bytes.
      const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      // ConnectTcp opens the socket with SOCK_NONBLOCK, so a full send buffer shows up as EAGAIN.
      // poll then waits for room until the deadline.
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        const int w = WaitFor(fd_, POLLOUT, deadline);
        if (w == 0) return kBadTimeout;
        if (w < 0) return kBadCommunicationError;
        continue;
      }
      return errno == EPIPE || errno == ECONNRESET ? kBadConnectionClosed : kBadCommunicationError;
    }
    return kGood;
  }

  // Loops until exactly into.size() bytes are read. An empty span returns kGood without touching
  // the socket.
  StatusCode Receive(std::span<uint8_t> into, Deadline deadline) override {
    std::size_t done = 0;
    while (done < into.size()) {
      const ssize_t n = ::recv(fd_, into.data() + done, into.size() - done, 0);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      // recv returns 0 on an orderly shutdown by the peer, even in the middle of a message; the
      // bytes already in `into` are then incomplete.
      if (n == 0) return kBadConnectionClosed;
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        const int w = WaitFor(fd_, POLLIN, deadline);
        if (w == 0) return kBadTimeout;
        if (w < 0) return kBadCommunicationError;
        continue;
      }
      return errno == ECONNRESET ? kBadConnectionClosed : kBadCommunicationError;
    }
    return kGood;
  }

  bool InputPending() override {
    pollfd p{fd_, POLLIN, 0};
    // The zero timeout polls without waiting. revents also reports POLLHUP and POLLERR, so a
    // closed or failed connection counts as pending input.
    return ::poll(&p, 1, 0) > 0 && p.revents != 0;
  }

  // WaitFor gives 1 on readiness and -1 on error, so both report true; only a timeout gives false.
  bool WaitInput(Deadline deadline) override { return WaitFor(fd_, POLLIN, deadline) != 0; }

 private:
  int fd_;
};

// Addresses of host:port; numeric hosts at once, names through the resolver within the deadline.
struct Addresses {
  // Owns the list from getaddrinfo or getaddrinfo_a and frees it on destruction; null means
  // nothing was resolved.
  addrinfo* list = nullptr;
  ~Addresses() {
    if (list != nullptr) ::freeaddrinfo(list);
  }
};

// One resolver request. When it cannot be cancelled at the deadline, the resolver still owns it,
// so it is left to the resolver rather than freed under it.
struct Lookup {
  gaicb cb{};
  addrinfo hints{};
  std::string host;
  std::string service;
};

StatusCode Resolve(const std::string& host, uint16_t port, Deadline deadline, Addresses& out,
                   std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // AI_NUMERICHOST makes getaddrinfo fail at once for a name instead of blocking on the resolver.
  // Literal addresses therefore need no asynchronous request.
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  const std::string service = std::to_string(port);
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &out.list) == 0) return kGood;
  out.list = nullptr;

  // The request is on the heap because the gaicb, its hints and the strings it points into must
  // outlive this call when the request cannot be cancelled.
  auto* lookup = new Lookup;
  lookup->host = host;
  lookup->service = service;
  lookup->hints.ai_family = AF_UNSPEC;
  lookup->hints.ai_socktype = SOCK_STREAM;
  lookup->hints.ai_flags = AI_NUMERICSERV;
  lookup->cb.ar_name = lookup->host.c_str();
  lookup->cb.ar_service = lookup->service.c_str();
  lookup->cb.ar_request = &lookup->hints;
  gaicb* list[1] = {&lookup->cb};
  if (::getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr) != 0) {
    delete lookup;
    error = "cannot resolve " + host;
    return kBadTcpEndpointUrlInvalid;
  }
  for (;;) {
    const int left = RemainingMs(deadline);
    // Splits the remaining milliseconds into seconds and nanoseconds: 2 500 ms gives {2, 500 000
    // 000}.
    const timespec ts{left / 1000, (left % 1000) * 1'000'000L};
    const int r = ::gai_suspend(list, 1, &ts);
    // gai_suspend gives EAI_AGAIN when its timeout passes. Because RemainingMs caps at 60 s, such
    // a timeout before the deadline waits again; EAI_INTR comes from a signal. Any other result
    // leaves the loop.
    if (r == EAI_INTR || (r == EAI_AGAIN && left > 0 && SteadyClock::now() < deadline)) continue;
    break;
  }
  // EAI_INPROGRESS means the lookup is still running at the deadline.
  const int state = ::gai_error(&lookup->cb);
  if (state == EAI_INPROGRESS) {
    if (::gai_cancel(&lookup->cb) != EAI_CANCELED) {
      error = "resolving " + host + " takes too long";
      return kBadTimeout;  // `lookup` stays with the resolver
    }
    delete lookup;
    error = "resolving " + host + " takes too long";
    return kBadTimeout;
  }
  if (state != 0) {
    error = "cannot resolve " + host + ": " + ::gai_strerror(state);
    delete lookup;
    return kBadTcpEndpointUrlInvalid;
  }
  // The result list moves to `out`, whose destructor frees it.
  out.list = lookup->cb.ar_result;
  delete lookup;
  return kGood;
}

// The numeric form of an address, for messages.
std::string AddressText(const addrinfo& a) {
  // INET6_ADDRSTRLEN fits both families, and "?" remains if inet_ntop fails.
  char text[INET6_ADDRSTRLEN] = "?";
  const void* raw = a.ai_family == AF_INET6 ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(a.ai_addr)->sin6_addr)
                                            : static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(a.ai_addr)->sin_addr);
  ::inet_ntop(a.ai_family, raw, text, sizeof text);
  return text;
}

}  // namespace

std::unique_ptr<Stream> ConnectTcp(const std::string& host, uint16_t port, Deadline deadline,
                                   StatusCode& status, std::string& error) {
  Addresses addresses;
  status = Resolve(host, port, deadline, addresses, error);
  if (status != kGood) return nullptr;
  // Preset failure values, returned when no address is tried. Each failed attempt overwrites them,
  // so the last failure is the one reported.
  status = kBadCommunicationError;
  error = "no address for " + host;
  std::size_t left = 0;
  for (addrinfo* a = addresses.list; a != nullptr; a = a->ai_next) ++left;
  // `left` counts this address and the untried ones. With 3 addresses and 9 s left, the first gets
  // 3 s; if it fails after 1 s, the second gets 8 s / 2 = 4 s.
  for (addrinfo* a = addresses.list; a != nullptr; a = a->ai_next, --left) {
    // A host of several addresses is tried address by address; each gets its share of the time left,
    // so one that does not answer leaves time for the next.
    const Deadline attempt_deadline = SteadyClock::now() + (deadline - SteadyClock::now()) / static_cast<int>(left);
    // The socket is non-blocking so that connect returns at once with EINPROGRESS and the wait is
    // bounded; SOCK_CLOEXEC keeps it out of child processes.
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      error = "socket: " + std::generic_category().message(errno);
      continue;
    }
    int r = ::connect(fd, a->ai_addr, a->ai_addrlen);
    if (r != 0 && errno == EINPROGRESS) {
      const int w = WaitFor(fd, POLLOUT, attempt_deadline);
      if (w == 0) {
        ::close(fd);
        status = kBadTimeout;
        error = "no answer from " + host + ":" + std::to_string(port) + " (" + AddressText(*a) + ")";
        continue;
      }
      int err = 0;
      socklen_t len = sizeof err;
      // A non-blocking connect reports its outcome through SO_ERROR, where 0 means connected. If
      // poll or getsockopt fails, that call's errno is used instead.
      if (w < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
      r = err == 0 ? 0 : -1;
      // errno is set so the message below reports the error in the same way as a synchronous
      // connect failure.
      errno = err;
    }
    if (r != 0) {
      status = kBadCommunicationError;
      error = "cannot connect to " + host + ":" + std::to_string(port) + ": " +
              std::generic_category().message(errno);
      ::close(fd);
      continue;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    status = kGood;
    error.clear();
    return std::make_unique<TcpStream>(fd);
  }
  return nullptr;
}

}  // namespace velmora::opcua
