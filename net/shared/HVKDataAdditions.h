#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/foundation/Data.h"
#include "platform/foundation/Unicode.h"

// Byte stuffing for zero-delimited frames. Empty data stays empty.

// The bytes with every zero stuffed away, then one zero as the frame delimiter.
Data hvk_encodeCOBS(const Data& data);
// The frame's bytes (up to its delimiter, or the end); nullopt when a code byte
// claims more bytes than remain.
std::optional<Data> hvk_decodeCOBS(const Data& data);
// From `start` up to the first zero byte, the zero excluded; {NSNotFound, 0}
// when the start is outside the data or no zero follows.
NSRange hvk_rangeOfNullTerminatedBytesFrom(const Data& data, int32_t start);

// Compression with zlib; empty data stays empty. Deflating gives nullopt only
// when zlib cannot start; inflating gives nullopt unless the stream ends properly.
// A gzip stream (RFC 1952) at the default level.
std::optional<Data> hvk_gzipDeflate(const Data& data);
// A zlib stream (RFC 1950) at the default level.
std::optional<Data> hvk_zlibDeflate(const Data& data);
// A gzip or zlib stream, told apart by its header; nullopt too when it would
// inflate to more than `maximumLength` bytes (a guard for bodies from outside).
std::optional<Data> hvk_gzipInflate(const Data& data, size_t maximumLength = SIZE_MAX);
std::optional<Data> hvk_zlibInflate(const Data& data);
