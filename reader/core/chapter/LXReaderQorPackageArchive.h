#pragma once

#include <cstdint>
#include <string>

#include "foundation/ZKZipFileArchive.h"
#include "platform/foundation/NSStream.h"
#include "reader/core/context/LXReaderQorPublication.h"

// The zip archive of a package, opened once and kept with the package object
// (unless it answers allowsPackageCache with false, which opens it anew on
// every call); nullptr, logged, when the path is empty or the file is no
// readable archive. Safe from any thread.
Ref<ZKZipFileArchive> LXReaderQorPackageGetArchive(LXReaderQorPackage& package);

// A new, unopened stream over the uncompressed bytes of the entry of that
// exact name; nullptr, logged, when there is no archive, no such entry, the
// entry is a directory or it declares more than maximumLength bytes (an entry
// stream never yields more than its entry declares). The stream keeps the
// archive's bytes alive by itself, so it may be read after the package and
// the archive are gone.
Ref<NSInputStream> LXReaderQorPackageGetEntryStream(LXReaderQorPackage& package, const std::string& entryName,
                                                    uint64_t maximumLength = UINT64_MAX);
