#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>  // arc4random, arc4random_buf, arc4random_uniform

// Cryptographically secure random bytes from the kernel (getrandom(2)).
// arc4random and arc4random_uniform (uniform below a bound, without modulo bias)
// are the C library's, which draws from the same source; use them as they are.

// Fills the buffer; false only when the kernel cannot supply randomness.
bool secureRandomBytes(void* buffer, size_t length);

// The phone platform's spelling of the same call, as callers use it:
// SecRandomCopyBytes(kSecRandomDefault, n, buffer) == errSecSuccess.
using SecRandomRef = const struct SecRandomSource*;
inline constexpr SecRandomRef kSecRandomDefault = nullptr;
inline constexpr int32_t errSecSuccess = 0;
inline constexpr int32_t errSecRandomFailure = -1;
int32_t SecRandomCopyBytes(SecRandomRef rnd, size_t count, void* bytes);
