/*
 * Holds the two sides of an authentication exchange: a challenge wraps the protection space that
 * asks, and a disposition and a credential form the reply. The classes only store what they are
 * given and hand it back; they evaluate no trust themselves. Space and challenge have no setters,
 * so their contents are set at construction.
 */
#pragma once

#include <string>

#include "platform/dispatch/Ref.h"
#include "platform/security/SecTrust.h"

inline constexpr const char* NSURLAuthenticationMethodServerTrust = "NSURLAuthenticationMethodServerTrust";

// Where a challenge comes from: host, port, protocol, method, and for a server
// trust challenge the chain the server presented.
class NSURLProtectionSpace {
 public:
  NSURLProtectionSpace(std::string host, int port, std::string protocol, std::string authenticationMethod,
                       Ref<SecTrust> serverTrust)
      : host_(std::move(host)), port_(port), protocol_(std::move(protocol)),
        authenticationMethod_(std::move(authenticationMethod)), serverTrust_(std::move(serverTrust)) {}
  const std::string& host() const { return host_; }
  int port() const { return port_; }
  const std::string& protocol() const { return protocol_; }
  const std::string& authenticationMethod() const { return authenticationMethod_; }
  const Ref<SecTrust>& serverTrust() const { return serverTrust_; }

 private:
  std::string host_;
  int port_;
  std::string protocol_;
  std::string authenticationMethod_;
  Ref<SecTrust> serverTrust_;
};

// Shares ownership of the space, so the space lives at least as long as the challenge does.
class NSURLAuthenticationChallenge {
 public:
  explicit NSURLAuthenticationChallenge(Ref<NSURLProtectionSpace> space) : space_(std::move(space)) {}
  const Ref<NSURLProtectionSpace>& protectionSpace() const { return space_; }

 private:
  Ref<NSURLProtectionSpace> space_;
};

// An answer to a challenge; for server trust, the trust the delegate accepted.
class NSURLCredential {
 public:
  static Ref<NSURLCredential> credentialForTrust(Ref<SecTrust> trust) {
    auto credential = std::make_shared<NSURLCredential>();
    // The only place that sets trust_: a default-constructed credential answers null from trust().
    credential->trust_ = std::move(trust);
    return credential;
  }
  const Ref<SecTrust>& trust() const { return trust_; }

 private:
  Ref<SecTrust> trust_;
};

// UseCredential is the value 0, so a zero-initialised disposition means that and not default
// handling.
enum class NSURLSessionAuthChallengeDisposition : int64_t {
  UseCredential = 0,
  PerformDefaultHandling = 1,
  CancelAuthenticationChallenge = 2,
  RejectProtectionSpace = 3,
};
