#include "platform/net/CurlLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The soname of the interface the headers describe.
constexpr const char* kLibrary = "libcurl.so.4";

[[noreturn]] void cannotLoad(const char* what) {
  const char* reason = ::dlerror();
  std::fprintf(stderr, "cannot load the transfer library %s: %s\n", what, reason ? reason : "not found");
  std::abort();
}

CurlLibrary load() {
  void* handle = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) cannotLoad(kLibrary);
  CurlLibrary library;
#define QOR_CURL_LOAD(name)                                                                 \
  library.name = reinterpret_cast<decltype(library.name)>(::dlsym(handle, "curl_" #name)); \
  if (library.name == nullptr) cannotLoad("curl_" #name);
  QOR_CURL_FUNCTIONS(QOR_CURL_LOAD)
#undef QOR_CURL_LOAD
  return library;
}

}  // namespace

const CurlLibrary& curlLibrary() {
  static const CurlLibrary library = load();
  return library;
}
