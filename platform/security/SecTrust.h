#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dispatch/Ref.h"

typedef struct x509_st X509;

// One X.509 certificate.
class SecCertificate {
 public:
  // Takes ownership of `certificate`.
  explicit SecCertificate(X509* certificate);
  ~SecCertificate();
  SecCertificate(const SecCertificate&) = delete;
  SecCertificate& operator=(const SecCertificate&) = delete;

  // nullptr when the bytes hold no certificate.
  static Ref<SecCertificate> createWithDER(const void* bytes, size_t length);
  // Every certificate of a PEM text, in order.
  static std::vector<Ref<SecCertificate>> certificatesWithPEM(const std::string& pem);

  X509* x509() const { return certificate_; }
  // The subject's common name, or "" when there is none.
  std::string subjectSummary() const;

 private:
  X509* certificate_;
};

// What a trust evaluation checks.
class SecPolicy {
 public:
  // A TLS server's chain that must name `hostname` (a name or an address literal).
  static Ref<SecPolicy> createSSL(bool server, const std::string& hostname);
  // A chain to a trusted anchor, whatever it names.
  static Ref<SecPolicy> createBasicX509();

  bool isSSL() const { return ssl_; }
  const std::string& hostname() const { return hostname_; }

  SecPolicy(bool ssl, std::string hostname) : ssl_(ssl), hostname_(std::move(hostname)) {}

 private:
  bool ssl_;
  std::string hostname_;
};

enum class SecTrustResultType : uint32_t {
  Invalid = 0,
  Proceed = 1,
  Deny = 3,
  Unspecified = 4,
  RecoverableTrustFailure = 5,
  FatalTrustFailure = 6,
  OtherError = 7,
};

// A certificate chain as a peer presented it (leaf first) and the policies it is
// judged by. Anchors are the system's plus those the process added.
class SecTrust {
 public:
  SecTrust(std::vector<Ref<SecCertificate>> chain, std::vector<Ref<SecPolicy>> policies);
  static Ref<SecTrust> create(std::vector<Ref<SecCertificate>> chain, Ref<SecPolicy> policy);

  const std::vector<Ref<SecCertificate>>& certificates() const { return chain_; }
  const std::vector<Ref<SecPolicy>>& policies() const { return policies_; }
  void setPolicies(std::vector<Ref<SecPolicy>> policies) { policies_ = std::move(policies); }

  // Judges the chain against every policy. Returns false only when the
  // evaluation could not run; `result` says what it found: Unspecified for a
  // chain that every policy accepts, RecoverableTrustFailure otherwise.
  // An SSL policy without a host name accepts nothing.
  bool evaluate(SecTrustResultType* result);
  // The verifier's text for the last failure ("" when none).
  const std::string& failureReason() const { return failureReason_; }

 private:
  std::vector<Ref<SecCertificate>> chain_;
  std::vector<Ref<SecPolicy>> policies_;
  std::string failureReason_;
};

// Adds an anchor that every later evaluation of this process trusts.
void SecTrustAddProcessAnchorCertificate(const Ref<SecCertificate>& certificate);
// Adds every certificate of a PEM file as an anchor; false when the file holds none.
bool SecTrustAddProcessAnchorCertificatesFromPEMFile(const std::string& path);
// Drops the anchors the process added (tests).
void SecTrustRemoveProcessAnchorCertificates();
