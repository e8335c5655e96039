#pragma once

#include <functional>
#include <string>

#include "platform/foundation/Data.h"

// Writes the data to the file off the caller's thread and calls back on the main
// queue with whether every byte was written. Writes run one after another in the
// order they were asked for, so the last one asked wins.
//
// Both forms write a temporary file beside the target and rename it over the
// target, so a failed write leaves the previous file as it was; writing
// atomically also flushes the file to the disk before the rename.
void hvk_writeAsynchronousToFile(const Data& data, const std::string& path, bool atomically,
                                 std::function<void(bool)> completionBlock);
