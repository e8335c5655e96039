/*
 * Gathers network facts from Linux: default routes from a netlink dump, name servers from the
 * resolver configuration, host addresses from getaddrinfo, and change notices from a watching
 * thread. The installed environment and the settings are process-wide, each behind its own mutex.
 * Accessors return a shared reference or a copy, so callers work on them without holding a lock.
 */
#include "net/kit/ZKNetworkEnvironment.h"

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netdb.h>
#include <fcntl.h>
#include <poll.h>
#include <resolv.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "foundation/HVKLogger.h"

namespace {

std::mutex& environmentMutex() {
  static std::mutex mutex;
  return mutex;
}

// Never destroyed, as what follows: transfers may read them during exit.
Ref<ZKNetworkEnvironment>& installedEnvironment() {
  // The reference returned is used only while environmentMutex() is held.
  static auto* environment = new Ref<ZKNetworkEnvironment>();
  return *environment;
}

std::mutex& settingsMutex() {
  static std::mutex mutex;
  return mutex;
}

// As above, to be used only under settingsMutex().
ZKNetworkSettings& storedSettings() {
  static auto* settings = new ZKNetworkSettings();
  return *settings;
}

// Reads errno, so it must be called before close() or another call can change it.
void logFailure(const char* call) {
  HVKLogger::sharedLogger()->logWithLevel(3, "`%s` failed, due to \"%s\".", call, std::strerror(errno));
}

// Reads one whole netlink dump of the routing table.
bool dumpRoutes(std::vector<ZKNetworkDefaultRoute>* routes) {
  int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (fd < 0) {
    logFailure("RTM_GETROUTE");
    return false;
  }
  struct {
    nlmsghdr header;
    rtmsg message;
  } request{};
  // The length counts the header and the payload; the unspecified family below asks for IPv4 and
  // IPv6 routes in one dump.
  request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
  request.header.nlmsg_type = RTM_GETROUTE;
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.header.nlmsg_seq = 1;
  request.message.rtm_family = AF_UNSPEC;
  if (send(fd, &request, request.header.nlmsg_len, 0) < 0) {
    logFailure("RTM_GETROUTE");
    close(fd);
    return false;
  }
  std::vector<char> buffer(1 << 16);
  bool done = false, ok = true;
  // The kernel may spread a dump over several datagrams, so reading goes on until the message that
  // marks its end.
  while (!done) {
    ssize_t length = recv(fd, buffer.data(), buffer.size(), 0);
    if (length < 0) {
      if (errno == EINTR) continue;
      logFailure("RTM_GETROUTE");
      ok = false;
      break;
    }
    if (length == 0) break;
    int remaining = static_cast<int>(length);
    for (auto* header = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(header, remaining);
         header = NLMSG_NEXT(header, remaining)) {
      if (header->nlmsg_type == NLMSG_DONE) {
        done = true;
        break;
      }
      if (header->nlmsg_type == NLMSG_ERROR) {
        // The kernel reports errors as negative errno values, so -13 becomes 13 before it is
        // logged.
        errno = -reinterpret_cast<nlmsgerr*>(NLMSG_DATA(header))->error;
        logFailure("RTM_GETROUTE");
        ok = false;
        // The break leaves only the loop over messages; this flag ends the outer one.
        done = true;
        break;
      }
      if (header->nlmsg_type != RTM_NEWROUTE) continue;
      auto* route = static_cast<rtmsg*>(NLMSG_DATA(header));
      // A default route has an empty destination prefix in the main table.
      if (route->rtm_dst_len != 0 || route->rtm_table != RT_TABLE_MAIN) continue;
      if (route->rtm_family != AF_INET && route->rtm_family != AF_INET6) continue;
      int attributesLength = static_cast<int>(RTM_PAYLOAD(header));
      const void* gateway = nullptr;
      int interfaceIndex = 0;
      for (auto* attribute = RTM_RTA(route); RTA_OK(attribute, attributesLength);
           attribute = RTA_NEXT(attribute, attributesLength)) {
        // Points into the receive buffer, so the address is copied into the entry before the next
        // recv overwrites it.
        if (attribute->rta_type == RTA_GATEWAY) gateway = RTA_DATA(attribute);
        if (attribute->rta_type == RTA_OIF) std::memcpy(&interfaceIndex, RTA_DATA(attribute), sizeof interfaceIndex);
      }
      // A default route that names no gateway, such as one straight onto a link, is not reported.
      if (!gateway) continue;
      ZKNetworkDefaultRoute entry{};
      char name[IF_NAMESIZE] = {0};
      // The interface can vanish between the dump and this lookup; the route is then kept with an
      // empty name.
      if (interfaceIndex > 0 && if_indextoname(static_cast<unsigned>(interfaceIndex), name)) entry.interfaceName = name;
      std::memset(&entry.gateway, 0, sizeof entry.gateway);
      if (route->rtm_family == AF_INET) {
        auto* address = reinterpret_cast<sockaddr_in*>(&entry.gateway);
        address->sin_family = AF_INET;
        // Netlink carries addresses in network byte order, as the socket structures do, so the
        // bytes are copied unchanged.
        std::memcpy(&address->sin_addr, gateway, 4);
      } else {
        auto* address = reinterpret_cast<sockaddr_in6*>(&entry.gateway);
        address->sin6_family = AF_INET6;
        std::memcpy(&address->sin6_addr, gateway, 16);
      }
      routes->push_back(std::move(entry));
    }
  }
  close(fd);
  return ok;
}

// Watches routes and links on a netlink socket of its own, until destroyed. The
// watching thread shares its state, so the observer may be destroyed on it.
class NetlinkObserver {
 public:
  // If any step of the setup fails, no thread is started; the destructor then has nothing to stop,
  // and State closes whatever was opened. The socket is non-blocking so that draining it ends when
  // the queue is empty.
  explicit NetlinkObserver(std::function<void()> changed) : state_(std::make_shared<State>()) {
    state_->changed = std::move(changed);
    state_->fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (state_->fd < 0) return;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    // Address changes are subscribed to as well as links and routes, for both families.
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
    if (bind(state_->fd, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 || pipe2(state_->wake, O_CLOEXEC) < 0)
      return;
    thread_ = std::thread([state = state_] { run(*state); });
  }
  // The byte is written before joining because the thread waits in poll without a timeout. A
  // thread cannot join itself, so when the last reference is dropped inside the callback the
  // thread is detached and ends after the callback returns.
  ~NetlinkObserver() {
    if (!thread_.joinable()) return;
    char byte = 0;
    (void)!write(state_->wake[1], &byte, 1);
    if (thread_.get_id() == std::this_thread::get_id())
      thread_.detach();
    else
      thread_.join();
  }

 private:
  // Owned jointly by the observer and its thread, so the descriptors are closed only when neither
  // uses them any more.
  struct State {
    std::function<void()> changed;
    int fd = -1;
    int wake[2] = {-1, -1};
    ~State() {
      for (int fd : {fd, wake[0], wake[1]})
        if (fd >= 0) close(fd);
    }
  };
  static void run(State& state) {
    std::vector<char> buffer(1 << 16);
    for (;;) {
      pollfd fds[2] = {{state.fd, POLLIN, 0}, {state.wake[0], POLLIN, 0}};
      if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
      // Tested before the socket is read, so once the wake byte is seen the callback is not run
      // again, even with messages waiting.
      if (fds[1].revents) return;
      // The queue is drained first and its contents are ignored, so a burst of five messages
      // already waiting causes one callback.
      bool any = false;
      while (recv(state.fd, buffer.data(), buffer.size(), 0) > 0) any = true;
      if (any) state.changed();
    }
  }
  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace

Ref<ZKNetworkEnvironment> ZKNetworkEnvironment::current() {
  std::lock_guard<std::mutex> lock(environmentMutex());
  if (!installedEnvironment()) installedEnvironment() = std::make_shared<ZKNetworkEnvironment>();
  return installedEnvironment();
}

// Returns the previous environment, which may be empty, so that a caller can put it back. After an
// empty one is installed, current() creates the default again.
Ref<ZKNetworkEnvironment> ZKNetworkEnvironment::install(Ref<ZKNetworkEnvironment> environment) {
  std::lock_guard<std::mutex> lock(environmentMutex());
  auto previous = std::move(installedEnvironment());
  installedEnvironment() = std::move(environment);
  return previous;
}

bool ZKNetworkEnvironment::defaultRoutes(std::vector<ZKNetworkDefaultRoute>* routes) { return dumpRoutes(routes); }

bool ZKNetworkEnvironment::nameServers(std::vector<sockaddr_storage>* servers) {
  // A private resolver state makes each call read the configuration anew and leaves the
  // process-wide state alone.
  struct __res_state state;
  std::memset(&state, 0, sizeof state);
  if (res_ninit(&state) != 0) {
    HVKLogger::sharedLogger()->logWithLevel(3, "res_ninit: %s (%d)", hstrerror(h_errno), h_errno);
    return false;
  }
  // glibc keeps IPv4 servers in nsaddr_list and IPv6 ones beside it.
  int count = std::min(state.nscount, 3);
  for (int i = 0; i < count; ++i) {
    sockaddr_storage server{};
    // Both lists are read at the same index, so servers of mixed families keep their configured
    // order.
    if (state._u._ext.nsaddrs[i] && state._u._ext.nsaddrs[i]->sin6_family == AF_INET6)
      std::memcpy(&server, state._u._ext.nsaddrs[i], sizeof(sockaddr_in6));
    else if (state.nsaddr_list[i].sin_family == AF_INET)
      std::memcpy(&server, &state.nsaddr_list[i], sizeof(sockaddr_in));
    else
      continue;
    servers->push_back(server);
  }
  // Closing also releases the IPv6 entries, so it comes after they have been copied.
  res_nclose(&state);
  return true;
}

int ZKNetworkEnvironment::resolveIPv6(const std::string& host, std::vector<in6_addr>* addresses) {
  addrinfo hints{};
  hints.ai_family = AF_INET6;
  // Naming one socket type keeps getaddrinfo from listing an address once for each type.
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_V4MAPPED | AI_ADDRCONFIG;
  addrinfo* results = nullptr;
  int code = getaddrinfo(host.c_str(), nullptr, &hints, &results);
  if (code != 0) return code;
  for (addrinfo* result = results; result; result = result->ai_next)
    if (result->ai_family == AF_INET6)
      addresses->push_back(reinterpret_cast<sockaddr_in6*>(result->ai_addr)->sin6_addr);
  freeaddrinfo(results);
  return 0;
}

int ZKNetworkEnvironment::resolve(const std::string& host, std::vector<sockaddr_storage>* addresses) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* results = nullptr;
  int code = getaddrinfo(host.c_str(), nullptr, &hints, &results);
  if (code != 0) return code;
  for (addrinfo* result = results; result; result = result->ai_next) {
    sockaddr_storage address{};
    // The copy is bounded by the storage, and the bytes beyond a shorter IPv4 address stay zero.
    std::memcpy(&address, result->ai_addr, std::min<size_t>(result->ai_addrlen, sizeof address));
    addresses->push_back(address);
  }
  freeaddrinfo(results);
  return 0;
}

// Without a default route, or when the dump fails, the flags are 0. Only the first route listed
// decides whether the cellular flag is added.
uint32_t ZKNetworkEnvironment::reachabilityFlags() {
  std::vector<ZKNetworkDefaultRoute> routes;
  if (!defaultRoutes(&routes) || routes.empty()) return 0;
  uint32_t flags = 0x2;
  if (routes.front().interfaceName == ZKNetworkSettings::current().cellularInterfaceName) flags |= 0x40000;
  return flags;
}

Ref<void> ZKNetworkEnvironment::observeChanges(std::function<void()> changed) {
  // The shared pointer still destroys a NetlinkObserver although its type is erased, so dropping
  // the last reference ends the watch. The callback runs on the watching thread.
  return std::make_shared<NetlinkObserver>(std::move(changed));
}

ZKNetworkSettings ZKNetworkSettings::current() {
  std::lock_guard<std::mutex> lock(settingsMutex());
  return storedSettings();
}

void ZKNetworkSettings::setCurrent(const ZKNetworkSettings& settings) {
  std::lock_guard<std::mutex> lock(settingsMutex());
  storedSettings() = settings;
}
