#pragma once

#include <optional>
#include <string>

#include "reader/core/context/LXReaderQorPublication.h"

class LXReaderContext;

// The characters a location covers, paragraph by paragraph joined with "\n";
// its end character counts when `inclusive`. Empty paragraphs are passed over;
// nullopt when a paragraph or its characters cannot be found.
std::optional<std::string> LXReaderDisplayStringWithExternalLocation(LXReaderContext& context,
                                                                     const LXReaderExternalLocation& location,
                                                                     bool inclusive);
