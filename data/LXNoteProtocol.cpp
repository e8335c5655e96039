/*
 * Changes the case of UUID text by ASCII arithmetic, independent of the locale; digits and hyphens
 * pass through unchanged.
 */
#include "data/LXNoteProtocol.h"

std::string lx_uppercaseUUID(std::string_view uuid) {
  std::string out(uuid);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string lx_lowercaseUUID(std::string_view uuid) {
  std::string out(uuid);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}
