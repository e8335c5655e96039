#pragma once

#include <httplib.h>

#include <cstdint>
#include <memory>
#include <string>

// Answers a GET or HEAD of `body` as a resumable download: "ETag",
// "Accept-Ranges", a single "Range: bytes=N-" or "bytes=N-M" as 206 with
// "Content-Range", 416 past the end, and the whole body as 200 when "If-Range"
// names another version. With `dropAfter` > 0 the connection closes once that
// many bytes of this reply's body have gone out.
void serveByteRanges(const httplib::Request& request, httplib::Response& response,
                     std::shared_ptr<const std::string> body, const std::string& etag, uint64_t dropAfter = 0);
