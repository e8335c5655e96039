/*
 * Raises the letters of the data's hexadecimal text to upper case; digits stay unchanged.
 */
#include "ui/LXHexify.h"

#include <algorithm>
#include <cctype>

std::string lx_hexifiedString(const Data& data) {
  std::string text = data.hexString();
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return text;
}
