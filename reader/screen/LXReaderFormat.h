#pragma once

#include <string>
#include <vector>

// A localised format with its slots ("%@", "%lu") filled by the arguments in
// order; "%%" is a percent sign, a slot without argument stays empty.
std::string LXReaderFormat(const std::string& format, const std::vector<std::string>& arguments);
