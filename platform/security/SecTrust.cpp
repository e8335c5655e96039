/*
 * Judges certificate chains with OpenSSL against the system's anchors and those added by the
 * process. SecTrust::evaluate runs verifyChain once per policy, and each run borrows a counted
 * reference to a shared store. Adding or removing an anchor drops the cached store, and the next
 * verification builds it anew. One mutex guards the anchor list and the cached store, but it is
 * not held while a chain is verified.
 */
#include "platform/security/SecTrust.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <mutex>

#include "platform/foundation/Data.h"

namespace {

std::mutex& anchorMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<Ref<SecCertificate>>& processAnchors() {
  static auto* anchors = new std::vector<Ref<SecCertificate>>();  // never destroyed: connections may end during exit
  return *anchors;
}

// The store of the system's anchors and the process's, built once and again
// only when the process's anchors change: reading the system's takes milliseconds.
X509_STORE*& cachedStore() {
  static X509_STORE* store = nullptr;
  return store;
}

// A reference to the current store; the caller frees it. Takes the anchor lock.
X509_STORE* currentStore() {
  std::lock_guard<std::mutex> lock(anchorMutex());
  X509_STORE*& store = cachedStore();
  if (!store) {
    store = X509_STORE_new();
    X509_STORE_set_default_paths(store);
    for (const auto& anchor : processAnchors()) X509_STORE_add_cert(store, anchor->x509());
    // Errors from loading anchors would otherwise stay in this thread's OpenSSL queue and be taken
    // for those of a later call.
    ERR_clear_error();
  }
  // The extra reference keeps the store alive for its user even if an anchor change drops the
  // cached one meanwhile.
  X509_STORE_up_ref(store);
  return store;
}

// Called with the anchor lock held.
void dropCachedStore() {
  // Gives up only the cache's own reference. A null store is accepted, so several anchors can be
  // added in a row with no rebuild between them.
  X509_STORE_free(cachedStore());
  cachedStore() = nullptr;
}

bool isAddressLiteral(const std::string& host) {
  // Sixteen bytes hold an IPv6 address, the longer of the two kinds.
  unsigned char buffer[16];
  return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

// One policy against the chain; "" when it holds, else the reason.
std::string verifyChain(const std::vector<Ref<SecCertificate>>& chain, const SecPolicy& policy) {
  // With an empty name there would be nothing to compare the certificate with, so the policy fails
  // before any OpenSSL object is made.
  if (policy.isSSL() && policy.hostname().empty()) return "no host name to match";
  X509_STORE* store = currentStore();
  STACK_OF(X509)* untrusted = sk_X509_new_null();
  // The leaf at index 0 is passed on its own. The others only help to build a path and are not
  // trusted for being sent. The stack takes no references, so `chain` must outlive it.
  for (size_t i = 1; i < chain.size(); ++i) sk_X509_push(untrusted, chain[i]->x509());
  X509_STORE_CTX* context = X509_STORE_CTX_new();
  std::string reason;
  if (!X509_STORE_CTX_init(context, store, chain[0]->x509(), untrusted)) {
    reason = "cannot start verification";
  } else {
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(context);
    if (policy.isSSL()) {
      X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
      // OpenSSL compares addresses and host names with different entries of a certificate, so each
      // needs its own setter.
      if (isAddressLiteral(policy.hostname()))
        X509_VERIFY_PARAM_set1_ip_asc(param, policy.hostname().c_str());
      else
        X509_VERIFY_PARAM_set1_host(param, policy.hostname().data(), policy.hostname().size());
    }
    if (X509_verify_cert(context) != 1) {
      reason = X509_verify_cert_error_string(X509_STORE_CTX_get_error(context));
      // The reason must not be empty here, because evaluate reads "" as success.
      if (reason.empty()) reason = "verification failed";
    }
  }
  // The context goes first, as it still points to the stack and the store. sk_X509_free releases
  // the stack but not its certificates.
  X509_STORE_CTX_free(context);
  sk_X509_free(untrusted);
  X509_STORE_free(store);
  return reason;
}

}  // namespace

SecCertificate::SecCertificate(X509* certificate) : certificate_(certificate) {}

SecCertificate::~SecCertificate() { X509_free(certificate_); }

Ref<SecCertificate> SecCertificate::createWithDER(const void* bytes, size_t length) {
  // d2i_X509 moves the pointer it is given, so it gets a copy.
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  X509* certificate = d2i_X509(nullptr, &p, static_cast<long>(length));
  if (!certificate) {
    ERR_clear_error();
    return nullptr;
  }
  return std::make_shared<SecCertificate>(certificate);
}

std::vector<Ref<SecCertificate>> SecCertificate::certificatesWithPEM(const std::string& pem) {
  std::vector<Ref<SecCertificate>> certificates;
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  while (X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr))
    certificates.push_back(std::make_shared<SecCertificate>(certificate));
  // The loop ends on a failed read, which leaves an error in the queue even at the normal end of
  // the text.
  ERR_clear_error();
  BIO_free(bio);
  return certificates;
}

std::string SecCertificate::subjectSummary() const {
  char name[256] = {0};
  // The length is -1 without a common name, and a name longer than 255 characters is cut to fit
  // the buffer.
  int length = X509_NAME_get_text_by_NID(X509_get_subject_name(certificate_), NID_commonName, name, sizeof name);
  return length > 0 ? std::string(name, static_cast<size_t>(length)) : std::string();
}

Ref<SecPolicy> SecPolicy::createSSL(bool server, const std::string& hostname) {
  (void)server;  // only server chains are judged here
  return std::make_shared<SecPolicy>(true, hostname);
}

Ref<SecPolicy> SecPolicy::createBasicX509() { return std::make_shared<SecPolicy>(false, std::string()); }

SecTrust::SecTrust(std::vector<Ref<SecCertificate>> chain, std::vector<Ref<SecPolicy>> policies)
    : chain_(std::move(chain)), policies_(std::move(policies)) {}

Ref<SecTrust> SecTrust::create(std::vector<Ref<SecCertificate>> chain, Ref<SecPolicy> policy) {
  std::vector<Ref<SecPolicy>> policies;
  // A null policy leaves the list empty, and evaluate then falls back to the basic one.
  if (policy) policies.push_back(std::move(policy));
  return std::make_shared<SecTrust>(std::move(chain), std::move(policies));
}

bool SecTrust::evaluate(SecTrustResultType* result) {
  failureReason_.clear();
  if (chain_.empty()) {
    *result = SecTrustResultType::Invalid;
    failureReason_ = "no certificate";
    return false;
  }
  // Works on a copy, so the fallback policy does not show up in policies().
  std::vector<Ref<SecPolicy>> policies = policies_;
  if (policies.empty()) policies.push_back(SecPolicy::createBasicX509());
  for (const auto& policy : policies) {
    failureReason_ = verifyChain(chain_, *policy);
    if (!failureReason_.empty()) {
      *result = SecTrustResultType::RecoverableTrustFailure;
      // The first policy that fails ends the loop and supplies the reason. The return value is
      // still true because the evaluation ran, so callers must look at `result` to learn whether
      // the chain was accepted.
      return true;
    }
  }
  *result = SecTrustResultType::Unspecified;
  return true;
}

void SecTrustAddProcessAnchorCertificate(const Ref<SecCertificate>& certificate) {
  if (!certificate) return;
  std::lock_guard<std::mutex> lock(anchorMutex());
  processAnchors().push_back(certificate);
  dropCachedStore();
}

bool SecTrustAddProcessAnchorCertificatesFromPEMFile(const std::string& path) {
  bool ok = false;
  Data data = Data::contentsOfFile(path, &ok);
  if (!ok) return false;
  auto certificates = SecCertificate::certificatesWithPEM(data.toString());
  // Each call takes the anchor lock itself, so it must not be held here.
  for (const auto& certificate : certificates) SecTrustAddProcessAnchorCertificate(certificate);
  return !certificates.empty();
}

void SecTrustRemoveProcessAnchorCertificates() {
  std::lock_guard<std::mutex> lock(anchorMutex());
  processAnchors().clear();
  // Verifications already running finish with the store they hold; later ones no longer see the
  // removed anchors.
  dropCachedStore();
}
