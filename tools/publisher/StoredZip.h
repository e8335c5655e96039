#pragma once

#include <string>
#include <utility>
#include <vector>

// A zip archive of these entries (name, bytes), in order, stored without
// compression, with UTF-8 names and 1980-01-01 times: the same entries always
// make the same bytes.
std::string storedZip(const std::vector<std::pair<std::string, std::string>>& entries);
