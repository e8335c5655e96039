#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/Data.h"
#include "platform/foundation/NSError.h"
#include "platform/net/NSURLRequest.h"

// The parts of a multipart/form-data body, written in the order they are added.
class HTTPMultipartFormData {
 public:
  // A new body with a random boundary.
  HTTPMultipartFormData();

  const std::string& boundary() const { return boundary_; }

  // A plain field.
  void appendPartWithFormData(const Data& data, std::string_view name);
  // A file part with its file name and MIME type.
  void appendPartWithFileData(const Data& data, std::string_view name, std::string_view fileName,
                              std::string_view mimeType);
  // A file read from disk, named by the last component of its path; false with
  // *error when it cannot be read.
  bool appendPartWithFileURL(const std::string& path, std::string_view name, std::string_view mimeType,
                             Ref<NSError>* error = nullptr);
  // A part with header fields of the caller's making.
  void appendPartWithHeaders(const NSHTTPHeaderFields& headers, const Data& body);

  // The whole body with its closing boundary.
  Data body() const;
  // "multipart/form-data; boundary=…".
  std::string contentType() const;

 private:
  std::string boundary_;
  MutableData parts_;
};
