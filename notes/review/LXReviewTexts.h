#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The title whole while it has at most `longest` user-perceived characters,
// else its first `kept` (`longest` - 1 unless given) followed by "…": a cut
// never splits a surrogate pair or a grapheme cluster.
std::string lx_reviewCutTitle(const std::string& title, uint64_t longest, std::optional<uint64_t> kept = std::nullopt);

// The localised format of `key` with each "%@" filled by the next value in turn.
std::string lx_reviewLocalizedFormat(const std::string& key, const std::vector<std::string>& values);
