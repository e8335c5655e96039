/*
 * Builds a small self-signed authority with OpenSSL and signs server certificates with it. The
 * constructor makes the root key and certificate and writes the certificate to ca.pem; leafFor
 * then signs one leaf per name with that key, writes the leaf's certificate and key, and remembers
 * the two paths. The root pair stays in memory until the destructor frees it, because each new
 * leaf needs the key to sign and the certificate for its issuer name and key identifier.
 */
#include "tools/loopback/TestCertificateAuthority.h"

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fcntl.h>

#include <cstdio>
#include <stdexcept>

namespace {

EVP_PKEY* makeKey() { return EVP_EC_gen("P-256"); }

void addExtension(X509* certificate, X509* issuer, int nid, const char* value) {
  // The context tells OpenSSL which certificates "hash" and "keyid:always" are worked out from:
  // the first from the subject's own key, the second from the issuer's key identifier.
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

X509* makeCertificate(EVP_PKEY* key, const std::string& commonName, long serial) {
  X509* certificate = X509_new();
  // The version field counts from zero, so 2 means X.509 v3, which extensions require.
  X509_set_version(certificate, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
  // Starting an hour in the past lets a clock that runs slightly behind accept the certificate.
  X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate), 3600L * 24 * 365);
  X509_set_pubkey(certificate, key);
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                             -1, -1, 0);
  return certificate;
}

void writePEM(const std::string& path, X509* certificate, EVP_PKEY* key) {
  // Private keys are readable by their owner only.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, key ? 0600 : 0644);
  FILE* file = fd < 0 ? nullptr : ::fdopen(fd, "w");
  if (!file) throw std::runtime_error("cannot write " + path);
  if (certificate) PEM_write_X509(file, certificate);
  if (key) PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(file);
}

}  // namespace

TestCertificateAuthority::TestCertificateAuthority(const std::string& directory) : directory_(directory) {
  EVP_PKEY* key = makeKey();
  X509* certificate = makeCertificate(key, "qor test authority", 1);
  X509_set_issuer_name(certificate, X509_get_subject_name(certificate));
  addExtension(certificate, certificate, NID_basic_constraints, "critical,CA:TRUE");
  addExtension(certificate, certificate, NID_key_usage, "critical,keyCertSign,cRLSign");
  addExtension(certificate, certificate, NID_subject_key_identifier, "hash");
  // Signing comes last, as the signature covers the issuer name and the extensions added above.
  X509_sign(certificate, key, EVP_sha256());
  caKey_ = key;
  caCertificate_ = certificate;
  caCertificatePath_ = directory_ + "/ca.pem";
  writePEM(caCertificatePath_, certificate, nullptr);
}

TestCertificateAuthority::~TestCertificateAuthority() {
  X509_free(static_cast<X509*>(caCertificate_));
  EVP_PKEY_free(static_cast<EVP_PKEY*>(caKey_));
}

const TestCertificateAuthority::Leaf& TestCertificateAuthority::leafFor(const std::string& name) {
  auto found = leaves_.find(name);
  if (found != leaves_.end()) return found->second;
  auto* caCertificate = static_cast<X509*>(caCertificate_);
  EVP_PKEY* key = makeKey();
  // The root has serial 1, so the first leaf gets 0 + 2 = 2 and the next one 3; leaves_ only
  // grows, which keeps the serials apart.
  X509* certificate = makeCertificate(key, name, static_cast<long>(leaves_.size()) + 2);
  X509_set_issuer_name(certificate, X509_get_subject_name(caCertificate));
  std::string alternativeNames = "DNS:" + name;
  // A client that connects by address matches an IP entry, not a DNS one.
  if (name == "localhost") alternativeNames += ",IP:127.0.0.1";
  addExtension(certificate, caCertificate, NID_subject_alt_name, alternativeNames.c_str());
  addExtension(certificate, caCertificate, NID_basic_constraints, "critical,CA:FALSE");
  addExtension(certificate, caCertificate, NID_ext_key_usage, "serverAuth");
  addExtension(certificate, caCertificate, NID_authority_key_identifier, "keyid:always");
  X509_sign(certificate, static_cast<EVP_PKEY*>(caKey_), EVP_sha256());
  Leaf leaf{directory_ + "/" + name + ".pem", directory_ + "/" + name + ".key"};
  writePEM(leaf.certificatePath, certificate, nullptr);
  writePEM(leaf.keyPath, nullptr, key);
  X509_free(certificate);
  EVP_PKEY_free(key);
  // Map nodes do not move, so the returned reference stays valid when later leaves are added.
  return leaves_.emplace(name, leaf).first->second;
}
