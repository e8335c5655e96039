#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The title whole while it has at most `longest` user-perceived characters,
// else its first `longest` - 1 followed by "…": a cut never splits a
// surrogate pair or a grapheme cluster.
std::string lx_reviewCutTitle(const std::string& title, uint64_t longest);

// The localised format of `key` with each "%@" filled by the next value in turn.
std::string lx_reviewLocalizedFormat(const std::string& key, const std::vector<std::string>& values);
