#pragma once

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

  // A zip of a directory's files (stored, links followed), paths relative to it.
  static std::string zipDirectory(const std::string& directory);

 private:
  std::string baseURL_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const std::string>> packages_;
  std::string offered_;
  std::optional<std::string> scriptedReply_;
};
