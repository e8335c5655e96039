#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/Value.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

// The user's notes as the publisher keeps them: bookmarks and annotations per
// user and works, listed in pages with the total in "X-Count", and the change
// query people/ugc/updated_works, which answers per kind the works whose data
// changed after the time the client gives. Called by PublisherServer under its
// lock, after the bearer was checked.
class NoteRoutes {
 public:
  NoteRoutes();
  ~NoteRoutes();

  // The user's works whose positions arrived after a time (seconds since 1970, server clock).
  using ProgressChanges = std::function<std::vector<uint64_t>(double time)>;

  // Answers the request and returns true, or returns false for a path it does not serve.
  bool serve(const std::vector<std::string>& segments, const httplib::Request& request, httplib::Response& response,
             uint64_t userID, const ProgressChanges& progressChanges = nullptr);

  // Records that the user's data of `kind` ("bookmark", "annotation", "progress")
  // in the works changed now; the change query reports it from then on. Times
  // are on the server's clock (the manual one in tests); X-Device-Time relates
  // the client's times to it.
  void recordChange(uint64_t userID, const std::string& kind, uint64_t worksID);

  // --- Test controls (under the server's lock).
  // Objects per page of the bookmark and annotation lists (20 at first, at least 1).
  void setPageSize(size_t size) { pageSize_ = size == 0 ? 1 : size; }
  // The listed bookmarks or annotations (deleted annotations with "is_deleted"), in list order.
  Value bookmarks(uint64_t userID, uint64_t worksID) const;
  Value annotations(uint64_t userID, uint64_t worksID) const;
  // Adds `count` bookmarks with fresh uuids at paragraphs 1...count of the package, as if another device had.
  void addBookmarks(uint64_t userID, uint64_t worksID, int64_t packageID, size_t count);

 private:
  struct Store;
  Store& storeOf(uint64_t userID);
  const Store* findStore(uint64_t userID) const;

  std::map<uint64_t, std::unique_ptr<Store>> stores_;
  size_t pageSize_ = 20;
  uint64_t nextAnnotationID_ = 7001;
};
