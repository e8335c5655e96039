#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

// The publisher's content delivery: POST works/<id>/manifest ({"format":
// "json", "version": 3}) answers the stored manifest with a "url" per package
// the reader may fetch and a "composite" {url, etag} where one is offered to a
// reader who may fetch everything; "has_owned" and "is_partial" say which. The addresses lie on the
// CDN path "/cdn/packages/<works>/<package or "composite">" with a signed,
// expiring query that the server checks instead of a bearer; HEAD answers the
// size and ETag, GET honours Range and If-Range. Serves the sample book as
// works 1; the server adds a made-up book for any other works it sells
// (MadeUpWorksContent.h) and tests put their own works in.
class DownloadRoutes {
 public:
  // What one works offers for download.
  struct WorksContent {
    Value manifest;                              // as stored ("packages" with "id" and "etag")
    std::map<uint64_t, std::string> packages;    // package id -> bytes; packages missing here get no "url"
    std::optional<std::string> composite{};      // the composite archive, when offered
  };

  // What the asking reader may download of one works.
  struct Access {
    bool owned = false;                // answered as "has_owned"
    bool whole = false;                // every package: owned as a whole, or free
    std::set<uint64_t> packages{};     // otherwise only these (bought or free chapters)
    Value gift{};                      // a taken gift's "from" and "note", answered as "gift"
  };

  static constexpr const char* kPathPrefix = "/cdn/packages/";

  // `baseURL` is where the server answers ("http://127.0.0.1:P").
  explicit DownloadRoutes(std::string baseURL);
  // Loads the sample book (manifest, packages, "composite.zip" beside it) as works 1.
  bool loadSampleBook(const std::string& bookDirectory, std::string* error);

  // The manifest reply of a works, with addresses for what `access` allows;
  // false when the path is no manifest request. Called after the bearer was checked.
  bool serveManifest(const std::vector<std::string>& segments, const httplib::Request& request,
                     httplib::Response& response, const Access& access);
  // A package address; false when the path is not under kPathPrefix.
  bool servePackage(const httplib::Request& request, httplib::Response& response);

  // Serves the works with this content from now on (a test's own content too).
  void setWorksContent(uint64_t worksID, WorksContent content);
  // Whether the works has content here.
  bool servesWorks(uint64_t worksID) const;

  // --- Test controls.
  // The etags of a served works' manifest, in its order (null where a package
  // has none), so that an update check agrees with what downloads; nullopt for
  // a works not served here.
  std::optional<Value> packageEtags(uint64_t worksID) const;
  // The next `count` package GETs close their connection after `afterBytes` body bytes.
  void dropTransfers(uint64_t afterBytes, int count = 1);
  // Package GETs stop after `afterBytes` body bytes until releaseTransfers (or
  // ten seconds of real time, so that a forgotten hold never wedges the server).
  void holdTransfers(uint64_t afterBytes);
  void releaseTransfers();
  // The first GET of each package address (the composite's included) sends
  // `afterBytes` body bytes and holds the rest until its client goes away, the
  // server stops or, when given, `seconds` passed; later GETs run freely.
  // `report` hears one line per package GET from then on
  // ("GET <path> [Range: <range>] -> <status>[, held after N bytes]"), on the
  // server's threads. What `qor serve --hold-package-after` uses.
  void holdEachPackageOnce(uint64_t afterBytes, std::function<void(const std::string&)> report,
                           std::optional<double> seconds = std::nullopt);
  // Ends every hold at once and holds nothing more: the server is stopping.
  void stop();
  // HEAD replies announce this Content-Length instead of the real one.
  void setAnnouncedLength(std::optional<uint64_t> length);
  // The signed address of a package ("composite" for the archive), as the manifest gives it.
  std::string packageURL(uint64_t worksID, const std::string& package) const;
  // The request path (without query) of the same address, for scripted replies.
  static std::string packagePath(uint64_t worksID, const std::string& package);

 private:
  struct Stored {
    Value manifest;
    std::map<uint64_t, std::shared_ptr<const std::string>> packages;
    std::shared_ptr<const std::string> composite;
    std::string compositeEtag;
  };
  std::string signature(const std::string& path, const std::string& expires) const;
  // Waits until the hold of one reply ends; false when the reply should stop (the
  // client left or the server stops), true when the rest may go out.
  bool waitOutHold(bool untilReleased, std::optional<double> seconds, int localPort, int remotePort);

  const std::string baseURL_;
  const std::string secret_;
  mutable std::mutex mutex_;
  std::map<uint64_t, Stored> works_;
  uint64_t dropAfter_ = 0;
  int dropCount_ = 0;
  std::optional<uint64_t> holdAfter_;
  std::optional<uint64_t> holdEachOnceAfter_;
  std::optional<double> holdEachOnceSeconds_;  // how long each hold lasts; until the client leaves when unset
  std::set<std::string> heldPaths_;  // package paths whose one hold was used
  std::function<void(const std::string&)> report_;
  bool stopping_ = false;
  std::condition_variable released_;
  std::optional<uint64_t> announcedLength_;
};
