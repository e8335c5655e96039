/*
 * Four commands run the network code from a terminal: they look up a host name, load a URL, report
 * on the machine's network and build IPv6 addresses under a NAT64 prefix. Arguments are checked
 * before the work they steer, and results go to standard output. Where an answer comes through a
 * completion handler, the command stores it and runs the main run loop in waitFor until it is
 * there or the time is up. The three commands with arguments keep their description in a function,
 * because the handler needs it for its usage error while the description needs the handler.
 */
#include <cstdio>
#include <string>

#include "net/kit/ZKAliyunHTTPDNSResolver.h"
#include "net/kit/ZKCustomDNSResolverURLProtocol.h"
#include "net/kit/ZKIPAddress.h"
#include "net/kit/ZKIPv6Synthesis.h"
#include "net/kit/ZKIPv6SynthesisPrefix.h"
#include "net/kit/ZKIPv6SynthesisPrefixManager.h"
#include "net/kit/ZKLocalDNSResolver.h"
#include "net/kit/ZKNetworkEnvironment.h"
#include "net/kit/ZKNetworkGateway.h"
#include "net/kit/ZKNetworkReachability.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/net/NSURLSession.h"
#include "tools/qor/Command.h"

namespace net_commands {
namespace {

// The longest wait for one answer; callers take a false result from waitFor as no answer and fail.
constexpr double kWaitSeconds = 120;

// Answers one host with the addresses given on the command line.
class CommandLineResolver : public ZKDNSResolver {
 public:
  explicit CommandLineResolver(Addresses addresses) : addresses_(std::move(addresses)) {}
  // Answers before it returns and ignores the host asked for: which host it serves is settled
  // where it is registered, in fetch.
  void resolveAddressesForHost(const std::string&, CompletionHandler completionHandler) override {
    completionHandler(addresses_);
  }

 private:
  Addresses addresses_;
};

// Runs the main run loop until `done` holds.
bool waitFor(const std::function<bool()>& done) { return pumpMainUntil(done, kWaitSeconds); }

// --- resolve ------------------------------------------------------------------

const QorCommand& resolveCommand();

// The value of option `name`, or "" when it was not given.
std::string optionValue(const QorArguments& args, const char* name) {
  // An option given with an empty value looks the same as one left out, so callers test the text
  // alone.
  auto found = args.options.find(name);
  return found == args.options.end() ? std::string() : found->second;
}

int resolve(const QorArguments& args) {
  if (args.size() != 1) return qorUsageError(resolveCommand());
  const std::string service = optionValue(args, "--http-dns");
  const std::string& host = args[0];
  // Without --account the text is empty and parses to 0.
  const uint64_t account = std::strtoull(optionValue(args, "--account").c_str(), nullptr, 10);

  Ref<ZKDNSResolver> resolver;
  if (service.empty()) {
    resolver = ZKLocalDNSResolver::sharedResolver();
  } else {
    ZKNetworkSettings settings = ZKNetworkSettings::current();
    // The last colon parts address from port: ADDR:8053 gives ADDR and 8053. With no colon the
    // port already in the current settings stays.
    size_t colon = service.rfind(':');
    settings.httpDNSServiceAddress = colon == std::string::npos ? service : service.substr(0, colon);
    if (colon != std::string::npos) settings.httpDNSServicePort = std::atoi(service.c_str() + colon + 1);
    settings.httpDNSAccount = account;
    // A port that is not a number reads as 0 and is refused here with the others out of range. The
    // test stands before setCurrent, so refused settings are not installed.
    if (!zk_isIPv4Address(settings.httpDNSServiceAddress) || settings.httpDNSServicePort <= 0 ||
        settings.httpDNSServicePort > 65535)
      return qorFailure("resolve", "the HTTP DNS service must be an IPv4 address with an optional port");
    ZKNetworkSettings::setCurrent(settings);
    resolver = ZKAliyunHTTPDNSResolver::sharedResolver();
  }
  // Two levels: the outer one is filled once the handler has run, the inner one is empty when the
  // lookup found nothing. This keeps "no answer" apart from "cannot resolve".
  std::optional<std::optional<ZKDNSResolver::Addresses>> answer;
  resolver->resolveAddressesForHost(host, [&](std::optional<ZKDNSResolver::Addresses> addresses) { answer.emplace(addresses); });
  if (!waitFor([&] { return answer.has_value(); })) return qorFailure("resolve", "no answer for " + host);
  if (!*answer) return qorFailure("resolve", "cannot resolve " + host);
  for (const auto& address : **answer) std::printf("%s\n", address.c_str());
  return 0;
}

// Built on first use, which is the registration below during static initialisation; the
// declaration above resolve lets each refer to the other.
const QorCommand& resolveCommand() {
  static const QorCommand c{"resolve", "[--http-dns ADDR[:PORT] --account N] HOST",
                            "Resolve a host name with the system resolver or an HTTP DNS service", resolve,
                            "--http-dns --account"};
  return c;
}
QorCommandRegistration resolveRegistration(resolveCommand());

// --- fetch ----------------------------------------------------------------------

const QorCommand& fetchCommand();

int fetch(const QorArguments& args) {
  if (args.size() != 1) return qorUsageError(fetchCommand());
  const std::string& url = args[0];
  const bool include = args.hasFlag("-i");
  // The certificates and the --resolve rule are set up before the task is created, so that they
  // are in place when the connection is made.
  if (std::string pem = optionValue(args, "--cacert"); !pem.empty()) {
    if (!SecTrustAddProcessAnchorCertificatesFromPEMFile(pem)) return qorFailure("fetch", "no certificate in " + pem);
  }
  if (std::string rule = optionValue(args, "--resolve"); !rule.empty()) {
    // HOST=ADDRESS splits at the first equals sign. "=ADDRESS" is refused for its empty host, and
    // "HOST=" because nothing is left to be an address.
    size_t equals = rule.find('=');
    if (equals == std::string::npos || equals == 0 || !zk_isIPAddress(rule.substr(equals + 1)))
      return qorFailure("fetch", "--resolve takes HOST=ADDRESS, not '" + rule + "'");
    ZKCustomDNSResolverURLProtocol::registerDNSResolver(
        std::make_shared<CommandLineResolver>(ZKDNSResolver::Addresses{rule.substr(equals + 1)}), rule.substr(0, equals));
    // The protocol class is registered only with a rule; without --resolve, requests take the
    // ordinary path.
    NSURLProtocol::registerClass(ZKCustomDNSResolverURLProtocol::protocolClass());
  }
  auto parsed = NSURL::URLWithString(url);
  if (!parsed) return qorFailure("fetch", "not a URL: '" + url + "'");

  struct Result {
    bool done = false;
    Data body;
    Ref<NSURLResponse> response;
    Ref<NSError> error;
  };
  // Shared by this function and the handlers, so an answer that comes after the wait has ended
  // still has somewhere to be written.
  auto result = std::make_shared<Result>();
  auto task = NSURLSession::sharedSession()->dataTaskWithRequest(
      NSURLRequest(parsed, NSURLRequestCachePolicy::ReloadIgnoringLocalCacheData),
      [result](const Data& data, const Ref<NSURLResponse>& response, const Ref<NSError>& error) {
        // The result is filled in on the main queue, which waitFor is running, so the fields and
        // the test of done need no lock. The values are captured by copy because the handler's
        // references may not outlive its call.
        DispatchQueue::main()->async([result, data, response, error] {
          result->body = data;
          result->response = response;
          result->error = error;
          result->done = true;
        });
      });
  // A new task is suspended and loads nothing until it is resumed.
  task->resume();
  if (!waitFor([&] { return result->done; })) return qorFailure("fetch", "no answer from " + url);
  // Only a failed load ends here. An HTTP status such as 404 arrives as a response without an
  // error, so its body is printed and the command returns 0.
  if (result->error) return qorFailure("fetch", result->error->localizedDescription() + " (" + std::to_string(result->error->code()) + ")");
  if (include) {
    // A response that is not HTTP has no status or header fields, and -i then prints nothing for
    // it.
    if (auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(result->response)) {
      std::printf("HTTP %lld\n", static_cast<long long>(http->statusCode()));
      for (const auto& [name, value] : http->allHeaderFields()) std::printf("%s: %s\n", name.c_str(), value.c_str());
      std::printf("\n");
    }
  }
  // Written by length, since a body may hold zero bytes that would end a printed string.
  std::fwrite(result->body.bytes(), 1, result->body.size(), stdout);
  return 0;
}

const QorCommand& fetchCommand() {
  static const QorCommand c{"fetch", "[--resolve HOST=ADDR] [--cacert PEM] [-i] URL",
                            "Load a URL (https to HOST dials ADDR and checks the certificate names HOST)", fetch,
                            "--resolve --cacert", "-i"};
  return c;
}
QorCommandRegistration fetchRegistration(fetchCommand());

// --- network --------------------------------------------------------------------

int network(const QorArguments&) {
  // Indexed by the status number, from 0 for unknown to 3 for cellular, so the order must follow
  // those values.
  static const char* const kStatusNames[] = {"unknown", "not reachable", "reachable via Wi-Fi", "reachable via cellular"};
  uint32_t flags = ZKNetworkEnvironment::current()->reachabilityFlags();
  std::printf("reachability: %s (flags 0x%x)\n",
              kStatusNames[ZKNetworkReachability::_reachabilityStatusFromReachabilityFlags(flags)], flags);
  std::printf("default gateways:\n");
  ZKNetworkGateway::enumerateDefaultGatewaysUsingBlock([](const std::string& name, const std::string& gateway, bool*) {
    std::printf("  %s %s\n", name.c_str(), gateway.c_str());
  });
  std::printf("name servers:\n");
  ZKNetworkNameServer::enumerateLocalNameServersUsingBlock([](const std::string& server, bool*) { std::printf("  %s\n", server.c_str()); });
  return 0;
}

// This handler reports no usage error, so its description needs no function of its own.
QorCommandRegistration networkRegistration({"network", "", "Show reachability, default gateways and name servers", network});

// --- nat64 ----------------------------------------------------------------------

const QorCommand& nat64Command();

int nat64(const QorArguments& args) {
  if (args.size() != 1) return qorUsageError(nat64Command());
  const std::string prefixText = optionValue(args, "--prefix");
  const std::string& address = args[0];
  in_addr ipv4;
  // Checked first, so a bad address is refused without waiting for the network's prefix.
  if (!zk_scanIPv4Address(address, &ipv4)) return qorFailure("nat64", "not an IPv4 address: '" + address + "'");
  std::vector<ZKIPv6SynthesisPrefix> prefixes;
  if (!prefixText.empty()) {
    size_t slash = prefixText.find('/');
    in6_addr prefixAddress{};
    unsigned long length = slash == std::string::npos ? 0 : std::strtoul(prefixText.c_str() + slash + 1, nullptr, 10);
    // A missing slash gives length 0, which is not in the list. Every length allowed is a multiple
    // of 8, which the byte loop below relies on: 96 clears bytes 12 to 15, 40 clears bytes 5 to
    // 15.
    bool known = length == 32 || length == 40 || length == 48 || length == 56 || length == 64 || length == 96;
    if (!known || !zk_scanIPv6Address(prefixText.substr(0, slash), &prefixAddress))
      return qorFailure("nat64", "the prefix must be IPV6/LEN with LEN one of 32, 40, 48, 56, 64, 96");
    // Bits beyond the prefix are not the prefix's.
    for (size_t byte = length / 8; byte < 16; ++byte) prefixAddress.s6_addr[byte] = 0;
    prefixes.emplace_back(&prefixAddress, length);
  } else {
    // As in resolve, the outer level says the handler has run and the inner one whether it found
    // prefixes; here both failures share one message.
    std::optional<std::optional<ZKIPv6SynthesisPrefixManager::Prefixes>> found;
    ZKIPv6SynthesisPrefixManager::sharedManager()->retirevePrefixesWithCompletionHandler([&](auto answer) { found.emplace(answer); });
    if (!waitFor([&] { return found.has_value(); }) || !*found)
      return qorFailure("nat64", "this network has no NAT64 prefix (\"ipv4only.arpa\" has no IPv6 answer)");
    prefixes = **found;
  }
  // A network may have several prefixes, and each gives a line of its own.
  for (const auto& prefix : prefixes) {
    in6_addr synthesized = prefix.synthesizedIPv6AddressFromIPv4Address(&ipv4);
    std::printf("%s\n", zk_stringFromIPv6Address(&synthesized).value_or("?").c_str());
  }
  return 0;
}

const QorCommand& nat64Command() {
  static const QorCommand c{"nat64", "[--prefix P/LEN] IPV4",
                            "Synthesise the IPv6 address of an IPv4 one under a NAT64 prefix (the network's by default)",
                            nat64, "--prefix"};
  return c;
}
QorCommandRegistration nat64Registration(nat64Command());

}  // namespace
}  // namespace net_commands
