#include "ui/widgets/LXURLUtilities.h"

#include <algorithm>

#include "foundation/ZKStringUtilities.h"

namespace {

// The query as a URL parser gives it: after the first "?", before any "#".
std::string_view queryOfURL(std::string_view url, bool* present) {
  const size_t fragment = url.find('#');
  if (fragment != std::string_view::npos) url = url.substr(0, fragment);
  const size_t question = url.find('?');
  *present = question != std::string_view::npos;
  return *present ? url.substr(question + 1) : std::string_view();
}

std::string decodedValue(std::string_view raw) {
  std::string spaced(raw);
  std::replace(spaced.begin(), spaced.end(), '+', ' ');
  std::optional<std::string> decoded = zk_stringByRemovingPercentEncoding(spaced);
  // An escape that is no UTF-8 leaves the value as it came, so that nothing is lost.
  return decoded ? *decoded : std::string(raw);
}

void addPart(std::map<std::string, std::string>& dictionary, std::string_view part) {
  const size_t equals = part.find('=');
  if (equals == std::string_view::npos) {
    dictionary[std::string(part)] = "";
    return;
  }
  std::string_view value = part.substr(equals + 1);
  // Only the piece up to a second "=" counts.
  value = value.substr(0, value.find('='));
  dictionary[std::string(part.substr(0, equals))] = decodedValue(value);
}

}  // namespace

std::map<std::string, std::string> lx_dictionaryRepresentationOfQuery(std::string_view query) {
  std::map<std::string, std::string> dictionary;
  size_t start = 0;
  while (true) {
    const size_t amp = query.find('&', start);
    addPart(dictionary, query.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start));
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
  return dictionary;
}

std::map<std::string, std::string> lx_dictionaryRepresentationOfURLQuery(std::string_view url) {
  bool present = false;
  std::string_view query = queryOfURL(url, &present);
  if (!present) return {};
  return lx_dictionaryRepresentationOfQuery(query);
}
