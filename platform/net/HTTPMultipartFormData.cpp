#include "platform/net/HTTPMultipartFormData.h"

#include <cerrno>

#include "platform/foundation/SecureRandom.h"

namespace {

// A name or file name inside a quoted header parameter: quotes and line
// breaks would end the parameter or the header, so they are escaped.
std::string quotedParameter(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (char c : text) {
    if (c == '"')
      out += "%22";
    else if (c == '\r')
      out += "%0D";
    else if (c == '\n')
      out += "%0A";
    else
      out += c;
  }
  out += '"';
  return out;
}

std::string headerSafe(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '\r' && c != '\n') out += c;
  return out;
}

}  // namespace

HTTPMultipartFormData::HTTPMultipartFormData() {
  uint8_t random[12] = {};
  secureRandomBytes(random, sizeof random);
  boundary_ = "Boundary+" + Data(random, sizeof random).hexString();
}

void HTTPMultipartFormData::appendPartWithFormData(const Data& data, std::string_view name) {
  appendPartWithHeaders({{"Content-Disposition", "form-data; name=" + quotedParameter(name)}}, data);
}

void HTTPMultipartFormData::appendPartWithFileData(const Data& data, std::string_view name, std::string_view fileName,
                                                   std::string_view mimeType) {
  appendPartWithHeaders(
      {{"Content-Disposition", "form-data; name=" + quotedParameter(name) + "; filename=" + quotedParameter(fileName)},
       {"Content-Type", std::string(mimeType)}},
      data);
}

bool HTTPMultipartFormData::appendPartWithFileURL(const std::string& path, std::string_view name,
                                                  std::string_view mimeType, Ref<NSError>* error) {
  bool ok = false;
  Data data = Data::contentsOfFile(path, &ok);
  if (!ok) {
    if (error) *error = NSError::posix(errno ? errno : ENOENT, path);
    return false;
  }
  size_t slash = path.find_last_of('/');
  std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
  appendPartWithFileData(data, name, fileName, mimeType);
  return true;
}

void HTTPMultipartFormData::appendPartWithHeaders(const NSHTTPHeaderFields& headers, const Data& body) {
  parts_.append("--" + boundary_ + "\r\n");
  for (const auto& [field, value] : headers) parts_.append(headerSafe(field) + ": " + headerSafe(value) + "\r\n");
  parts_.append(std::string_view("\r\n"));
  parts_.append(body);
  parts_.append(std::string_view("\r\n"));
}

Data HTTPMultipartFormData::body() const {
  MutableData out;
  out.reserve(parts_.size() + boundary_.size() + 8);
  out.append(parts_.view());
  out.append("--" + boundary_ + "--\r\n");
  return out.freeze();
}

std::string HTTPMultipartFormData::contentType() const { return "multipart/form-data; boundary=" + boundary_; }
