#include "net/shared/HVKDataAdditions.h"

#include <cstring>
#include <vector>

Data hvk_encodeCOBS(const Data& data) {
  if (data.size() == 0) return data;
  std::vector<uint8_t> out;
  out.reserve(data.size() + data.size() / 254 + 2);
  size_t codeAt = out.size();
  out.push_back(0);
  uint8_t code = 1;
  for (uint8_t byte : data) {
    if (byte != 0) {
      out.push_back(byte);
      ++code;
    }
    if (byte == 0 || code == 0xff) {
      out[codeAt] = code;
      codeAt = out.size();
      out.push_back(0);
      code = 1;
    }
  }
  out[codeAt] = code;
  out.push_back(0);
  return Data(out.data(), out.size());
}

std::optional<Data> hvk_decodeCOBS(const Data& data) {
  if (data.size() == 0) return data;
  std::vector<uint8_t> out;
  out.reserve(data.size());
  size_t at = 0;
  bool zeroOwed = false;  // the zero ending the previous block, unless it was the frame's last
  while (at < data.size() && data[at] != 0) {
    if (zeroOwed) out.push_back(0);
    uint8_t code = data[at++];
    if (code - 1u > data.size() - at) return std::nullopt;
    for (size_t n = 1; n < code; ++n) {
      if (data[at] == 0) return std::nullopt;  // a zero inside a block is a broken frame
      out.push_back(data[at++]);
    }
    zeroOwed = code != 0xff;
  }
  return Data(out.data(), out.size());
}

NSRange hvk_rangeOfNullTerminatedBytesFrom(const Data& data, int32_t start) {
  if (start < 0 || static_cast<size_t>(start) >= data.size()) return NSMakeRange(NSNotFound, 0);
  const void* zero = std::memchr(data.bytes() + start, 0, data.size() - static_cast<size_t>(start));
  if (!zero) return NSMakeRange(NSNotFound, 0);
  return NSMakeRange(static_cast<uint64_t>(start), static_cast<const uint8_t*>(zero) - (data.bytes() + start));
}
