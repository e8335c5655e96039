#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Data.h"

class NSURL;

// Files mapped into memory. A mapping lives exactly as long as the last Data
// sharing its bytes; only regular, non-empty files are mapped.
//
// A file replaced by a rename keeps its mapping on the old contents. A file cut
// shorter while mapped makes the bytes past its new end unreadable (the system
// raises SIGBUS on access), as with any mapping: map only files the app owns.

// The file's bytes mapped read-only; nullopt when the file cannot be opened or
// mapped (missing, empty, not a regular file).
std::optional<Data> hvk_dataWithMappedContentsOfFile(const std::string& path);
std::optional<Data> hvk_dataWithMappedContentsOfURL(const NSURL& url);

// A mapping shared with the file for reading and writing: writing through
// `mutableBytes` changes the file.
struct HVKModifiableMappedData {
  Data data;
  uint8_t* mutableBytes = nullptr;
};
std::optional<HVKModifiableMappedData> hvk_modifiableDataWithMappedContentsOfFile(const std::string& path);
std::optional<HVKModifiableMappedData> hvk_modifiableDataWithMappedContentsOfURL(const NSURL& url);

// When the data's bytes start a live mapping, writes the whole mapping back to
// the file and waits for it (other cached copies are invalidated); otherwise
// does nothing. True when a mapping was flushed.
bool hvk_synchronizeMappedFile(const Data& data);
