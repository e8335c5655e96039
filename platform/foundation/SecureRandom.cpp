/*
 * Calls getrandom until the buffer is full, and turns the result into a status code for
 * SecRandomCopyBytes.
 */
#include "platform/foundation/SecureRandom.h"

#include <sys/random.h>

#include <cerrno>

bool secureRandomBytes(void* buffer, size_t length) {
  auto out = static_cast<uint8_t*>(buffer);
  while (length > 0) {
    ssize_t n = ::getrandom(out, length, 0);
    if (n < 0) {
      // A signal came before any byte was delivered; out and length are unchanged, so the same
      // request is repeated.
      if (errno == EINTR) continue;
      return false;
    }
    out += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

int32_t SecRandomCopyBytes(SecRandomRef, size_t count, void* bytes) {
  return secureRandomBytes(bytes, count) ? errSecSuccess : errSecRandomFailure;
}
