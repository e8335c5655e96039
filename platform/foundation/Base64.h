#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Data.h"

// Standard Base64 (RFC 4648, padded), on one line.
std::string base64EncodedString(const Data& data);
// The bytes of padded or unpadded Base64; nullopt for any other character.
std::optional<Data> dataFromBase64String(std::string_view text);
