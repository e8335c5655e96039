/*
 * Turns one request into a full, partial or unsatisfiable reply over a shared string. The header
 * is parsed first into inclusive first and last offsets, which then fix the status, the headers
 * and the slice that a content provider streams after the function has returned. A range that
 * cannot be parsed is ignored rather than refused, so the client gets the whole body.
 */
#include "tools/loopback/LoopbackByteRanges.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <utility>

namespace {

// The one range of "bytes=FIRST-[LAST]" within `size`; nullopt when there is
// none to honour, {size, size} when it starts past the end.
std::optional<std::pair<uint64_t, uint64_t>> requestedRange(const std::string& header, uint64_t size) {
  if (header.rfind("bytes=", 0) != 0 || header.find(',') != std::string::npos) return std::nullopt;
  const char* text = header.c_str() + 6;
  char* end = nullptr;
  // strtoull reports overflow through errno and does not reset it, so a stale value would reject a
  // good range. This one reset serves both calls, as the first failure returns.
  errno = 0;
  unsigned long long first = std::strtoull(text, &end, 10);
  // A suffix range such as "bytes=-500" ends here: strtoull takes the minus as a sign, leaving no
  // '-' after the number.
  if (errno || end == text || *end != '-') return std::nullopt;
  uint64_t last = size ? size - 1 : 0;
  if (end[1] != '\0') {
    char* tail = nullptr;
    unsigned long long given = std::strtoull(end + 1, &tail, 10);
    if (errno || *tail != '\0' || given < first) return std::nullopt;
    last = std::min<uint64_t>(given, last);
  }
  // With an empty body every parsed range lands here, so the 0 given to `last` above is never
  // used.
  if (first >= size) return std::make_pair(size, size);
  return std::make_pair(uint64_t(first), last);
}

}  // namespace

void serveByteRanges(const httplib::Request& request, httplib::Response& response,
                     std::shared_ptr<const std::string> body, const std::string& etag, uint64_t dropAfter) {
  // The library would slice the body once more on its own; this reply is already the slice.
  const_cast<httplib::Request&>(request).ranges.clear();
  const uint64_t size = body->size();
  response.set_header("ETag", etag);
  response.set_header("Accept-Ranges", "bytes");
  uint64_t first = 0, length = size;
  response.status = 200;
  std::string rangeHeader = request.get_header_value("Range");
  std::string ifRange = request.get_header_value("If-Range");
  auto range = rangeHeader.empty() || (!ifRange.empty() && ifRange != etag) ? std::nullopt
                                                                            : requestedRange(rangeHeader, size);
  if (range && range->first >= size) {
    response.status = 416;
    response.set_header("Content-Range", "bytes */" + std::to_string(size));
    response.set_content("", "text/plain");
    return;
  }
  if (range) {
    first = range->first;
    // Both ends are inclusive: "bytes=900-2000" of 1000 bytes is cut to 900-999, a length of 100.
    length = range->second - range->first + 1;
    response.status = 206;
    response.set_header("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(range->second) +
                                             "/" + std::to_string(size));
  }
  // The lambda holds its own reference to `body`, keeping the bytes alive while they are sent.
  // `offset` counts from the start of the slice, hence the added `first`.
  response.set_content_provider(
      length, "application/octet-stream",
      [body, first, dropAfter](size_t offset, size_t want, httplib::DataSink& sink) {
        if (dropAfter && offset >= dropAfter) return false;
        size_t piece = std::min<size_t>(want, 64 * 1024);
        // With `dropAfter` 100000 and a longer reply, the pieces are 65536 and 34464 bytes if
        // written whole, then the next call returns false.
        if (dropAfter) piece = std::min<size_t>(piece, dropAfter - offset);
        return sink.write(body->data() + first + offset, piece);
      });
}
