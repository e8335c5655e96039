/*
 * Computes hexadecimal message digests with OpenSSL's EVP interface; the one-call functions run
 * one HVKDigester from construction to hexDigest. A null context_ stands for both an unknown
 * algorithm and a digester already read, and in that state updates do nothing and the digest is an
 * empty string.
 */
#include "net/shared/HVKDigest.h"

#include <openssl/evp.h>

namespace {

const EVP_MD* digestNamed(std::string_view algorithm) {
  if (algorithm == "md5") return EVP_md5();
  if (algorithm == "sha1") return EVP_sha1();
  if (algorithm == "sha256") return EVP_sha256();
  if (algorithm == "sha512") return EVP_sha512();
  return nullptr;
}

std::string digest(const char* algorithm, const void* bytes, size_t length) {
  HVKDigester digester(algorithm);
  digester.update(bytes, length);
  return digester.hexDigest();
}

}  // namespace

HVKDigester::HVKDigester(std::string_view algorithm) {
  const EVP_MD* md = digestNamed(algorithm);
  if (!md) return;
  context_ = EVP_MD_CTX_new();
  if (context_ && EVP_DigestInit_ex(context_, md, nullptr) != 1) {
    EVP_MD_CTX_free(context_);
    context_ = nullptr;
  }
}

HVKDigester::~HVKDigester() { EVP_MD_CTX_free(context_); }

void HVKDigester::update(const void* bytes, size_t length) {
  // Zero length is skipped, so an empty view with a null pointer does not reach OpenSSL.
  if (context_ && length > 0) EVP_DigestUpdate(context_, bytes, length);
}

std::string HVKDigester::hexDigest() {
  if (!context_) return std::string();
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  bool ok = EVP_DigestFinal_ex(context_, out, &size) == 1;
  // Freed and cleared at once, so a second call returns an empty string and the destructor frees
  // null, which EVP_MD_CTX_free accepts.
  EVP_MD_CTX_free(context_);
  context_ = nullptr;
  return ok ? Data(out, size).hexString() : std::string();
}

std::string hvk_md5(const void* bytes, size_t length) { return digest("md5", bytes, length); }
std::string hvk_sha1(const void* bytes, size_t length) { return digest("sha1", bytes, length); }
std::string hvk_sha256(const void* bytes, size_t length) { return digest("sha256", bytes, length); }
std::string hvk_sha512(const void* bytes, size_t length) { return digest("sha512", bytes, length); }
