#pragma once

#include <map>
#include <string>
#include <string_view>

// The query of a URL (the part after "?", still percent-encoded; "" when the
// URL has no "?") as key → value. Keys stay encoded; a value has "+" read as a
// space and is then percent-decoded as UTF-8, or kept raw when it does not
// decode; a part without "=" has the empty value; a repeated key keeps its last
// value. Any thread.
std::map<std::string, std::string> lx_dictionaryRepresentationOfURLQuery(std::string_view url);
// The same for a query already taken out of its URL; "" gives one entry, the
// empty key with the empty value.
std::map<std::string, std::string> lx_dictionaryRepresentationOfQuery(std::string_view query);
