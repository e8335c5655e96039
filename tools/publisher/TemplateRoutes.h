#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

// The web template package service: POST "/yelt_bundle" with {"app_version",
// "version"} answers {"status": "outdated", "cdn_url", "version", "sha256"}
// while the app's version differs from the one offered, else {"status":
// "latest"}; the package is a zip at "/cdn/web-templates/<version>.zip". The
// versions are the folders of web-templates/ in the fixture directory, zipped
// at start; the greatest name is offered.
class TemplateRoutes {
 public:
  static constexpr const char* kCheckPath = "/yelt_bundle";
  static constexpr const char* kPackagePrefix = "/cdn/web-templates/";

  explicit TemplateRoutes(std::string baseURL);
  // Zips every version folder below `directory`.
  void loadVersions(const std::string& directory);

  // False when the request is none of these routes.
  bool serve(const httplib::Request& request, httplib::Response& response);

  // --- Test controls.
  // Offers this version with these zip bytes (any bytes: a hostile package too).
  void offer(const std::string& version, std::string zip);
  // The next check replies this text instead (once).
  void scriptCheckReply(std::string body);
  // Package downloads send `afterBytes` bytes and hold the rest until
  // releaseDownloads, their client leaves or the server stops.
  void holdDownloads(uint64_t afterBytes);
  void releaseDownloads();
  // Downloads held now.
  int heldDownloads();
  // Waits (real time, capped) until `count` downloads are held.
  bool waitForHeldDownloads(int count, double capSeconds);
  // `report` hears one line per package download from now on, on the
  // server's threads (what `qor serve --hold-templates-after` prints).
  void setDownloadReport(std::function<void(const std::string&)> report);
  // Ends every hold at once and holds nothing more: the server is stopping.
  void stop();

  // A zip of a directory's files (stored, links followed), paths relative to it.
  static std::string zipDirectory(const std::string& directory);

 private:
  // Waits until a held download may go on; false when it should stop (its
  // client left or the server stops).
  bool waitOutHold(int localPort, int remotePort);

  std::string baseURL_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const std::string>> packages_;
  std::string offered_;
  std::optional<std::string> scriptedReply_;
  std::optional<uint64_t> holdAfter_;
  int held_ = 0;
  bool stopping_ = false;
  std::condition_variable holdChanged_;
  std::function<void(const std::string&)> report_;
};
