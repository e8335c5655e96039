#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/foundation/Data.h"

// Message digests as lower-case hexadecimal, two digits per byte. The string
// forms digest the UTF-8 bytes, so a string and its bytes give the same text.
std::string hvk_md5(const void* bytes, size_t length);
std::string hvk_sha1(const void* bytes, size_t length);
std::string hvk_sha256(const void* bytes, size_t length);
std::string hvk_sha512(const void* bytes, size_t length);

inline std::string hvk_md5(std::string_view text) { return hvk_md5(text.data(), text.size()); }
inline std::string hvk_sha1(std::string_view text) { return hvk_sha1(text.data(), text.size()); }
inline std::string hvk_sha256(std::string_view text) { return hvk_sha256(text.data(), text.size()); }
inline std::string hvk_sha512(std::string_view text) { return hvk_sha512(text.data(), text.size()); }
inline std::string hvk_md5(const Data& data) { return hvk_md5(data.bytes(), data.size()); }
inline std::string hvk_sha1(const Data& data) { return hvk_sha1(data.bytes(), data.size()); }
inline std::string hvk_sha256(const Data& data) { return hvk_sha256(data.bytes(), data.size()); }
inline std::string hvk_sha512(const Data& data) { return hvk_sha512(data.bytes(), data.size()); }

// A digest computed over bytes fed in pieces (a file read in blocks).
class HVKDigester {
 public:
  // "md5", "sha1", "sha256" or "sha512"; any other name makes an invalid digester.
  explicit HVKDigester(std::string_view algorithm);
  ~HVKDigester();
  HVKDigester(const HVKDigester&) = delete;
  HVKDigester& operator=(const HVKDigester&) = delete;

  bool isValid() const { return context_ != nullptr; }
  void update(const void* bytes, size_t length);
  // The digest in hexadecimal; the digester is spent afterwards.
  std::string hexDigest();

 private:
  struct evp_md_ctx_st* context_ = nullptr;
};
