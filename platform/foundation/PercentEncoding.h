#pragma once

#include <string>
#include <string_view>

// The UTF-8 bytes with everything but letters, digits and - _ . ~ escaped as
// %XX, so that the text can stand as one component of a URL query or a form
// body ("a b&c" gives "a%20b%26c").
std::string percentEncodedURLComponent(std::string_view text);
