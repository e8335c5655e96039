#pragma once

// GCC 12 warns -Wrestrict on std::string concatenations that cannot overlap
// ("accessing 9223372036854775810 or more bytes ... may overlap") once
// operator+ is inlined at -O2 and above: GCC bug 105651. A file that builds
// strings so brackets its code with these two, and keeps every other warning.
// Bracketing, not a file-wide switch, because files are compiled in batches.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#define QOR_BEGIN_IGNORING_GCC_BUG_105651 \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wrestrict\"")
#define QOR_END_IGNORING_GCC_BUG_105651 _Pragma("GCC diagnostic pop")
#else
#define QOR_BEGIN_IGNORING_GCC_BUG_105651
#define QOR_END_IGNORING_GCC_BUG_105651
#endif
