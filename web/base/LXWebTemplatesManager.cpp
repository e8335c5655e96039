#include "web/base/LXWebTemplatesManager.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <limits>
#include <optional>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

#include "app/LXEnvProduction.h"
#include "app/LXHTTPHeaderFields.h"
#include "foundation/HVKLogger.h"
#include "foundation/ZKDeviceModel.h"
#include "foundation/ZKFatal.h"
#include "foundation/ZKPropertyListSerialization.h"
#include "foundation/ZKZipFileArchive.h"
#include "net/shared/HVKDigest.h"
#include "platform/dispatch/Clock.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/AppNotifications.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIApplication.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/StorageFault.h"
#include "platform/foundation/Unicode.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/net/NSURLResponse.h"
#include "platform/web/WebPageView.h"
#include "web/base/LXWebTemplateTexts.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDefaultLink = "default";
constexpr const char* kMetadataFile = "metadata.plist";
constexpr const char* kIntrinsicVersionFile = ".version";
// Staging directories start with a dot, so they never collide with a version
// name the server may choose... except ".": hence names of our own shape.
constexpr const char* kStagingPrefix = ".staging-";
// The distant past as far as property lists reach (they keep dates in 32-bit
// seconds around 2001): December 1932.
const Date kDistantPast = Date::fromReferenceDate(static_cast<double>(std::numeric_limits<int32_t>::min()));

HVKLogger& logger() { return *HVKLogger::sharedLogger(); }

Date now() { return Date(Clock::currentTime()); }

bool isDistantPast(Date date) { return date.timeIntervalSince1970() <= kDistantPast.timeIntervalSince1970(); }

// Why a write failed, as the user is told it; a write refused for no reason
// the storage gives is told as storage that cannot be written.
std::string storageFault(int error) {
  const StorageFault fault = storageFaultOfErrno(error);
  return describeStorageFault(fault == StorageFault::none ? StorageFault::notWritable : fault);
}

// Whether a failed call was refused by the storage rather than by what it was given.
bool isStorageError(int error) { return storageFaultOfErrno(error) != StorageFault::none; }

std::string storageFault(const Ref<NSError>& error) {
  bool posix = error && error->domain() == NSPOSIXErrorDomain;
  return storageFault(posix ? static_cast<int>(error->code()) : EIO);
}

// The unpacker gives no reason for a failed write, so the file system is
// asked whether it still takes writes; "" when it does.
std::string storageFaultAt(const std::string& path) {
  struct statvfs state {};
  if (::statvfs(path.c_str(), &state) != 0) return "";
  if (state.f_flag & ST_RDONLY) return storageFault(EROFS);
  if (state.f_bavail == 0) return storageFault(ENOSPC);
  return "";
}

// An outcome and, when the check could not be recorded either, why.
std::string withRecordFault(const std::string& outcome, const std::string& recordFault) {
  return recordFault.empty() ? outcome : outcome + "; the check could not be recorded: " + recordFault;
}

std::string metadataPathOf(const LXWebTemplatesConfiguration& configuration) {
  return configuration.rootPath + "/" + kMetadataFile;
}

std::string intrinsicVersionOf(const LXWebTemplatesConfiguration& configuration) {
  bool ok = false;
  Data text = Data::contentsOfFile(configuration.bundlePath + "/" + kIntrinsicVersionFile, &ok);
  return ok ? std::string(reinterpret_cast<const char*>(text.bytes()), text.size()) : std::string();
}

// Whether root/"default" exists but its first file cannot be read: set-up
// then starts over.
bool defaultVersionIsBroken(const std::string& root) {
  std::string defaultPath = root + "/" + kDefaultLink;
  struct stat link {};
  if (::lstat(defaultPath.c_str(), &link) != 0) return false;
  std::error_code error;
  fs::recursive_directory_iterator walk(defaultPath, error);
  if (error) return true;
  for (auto it = walk; it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (error) return true;
    if (it->is_directory(error)) continue;
    return ::access(it->path().c_str(), R_OK) != 0;
  }
  return true;
}

// The version in use and the last check as metadata.plist records them, when
// it was written for this app and this built-in package.
std::optional<std::pair<std::string, Date>> acceptedMetadata(const LXWebTemplatesConfiguration& configuration) {
  Value metadata = zk_dictionaryWithPropertyListAtPath(metadataPathOf(configuration));
  if (!metadata.isDictionary()) return std::nullopt;
  const Value& version = metadata["version"];
  const Value& lastCheck = metadata["lastCheckTime"];
  const Value& marketing = metadata["marketingVersion"];
  const Value& version0 = metadata["version0IntrinsicVersion"];
  if (version.isString() && LXWebTemplatesManager::isAcceptableVersion(version.string()) && lastCheck.isDate() &&
      marketing.isString() && marketing.string() == configuration.appVersion && version0.isString() &&
      version0.string() == intrinsicVersionOf(configuration)) {
    return std::make_pair(version.string(), lastCheck.date());
  }
  return std::nullopt;
}

// Moves the link "default" to the version in one step.
bool pointDefaultAt(const std::string& root, const std::string& version, std::string& fault) {
  std::string link = root + "/" + kDefaultLink;
  std::string nextLink = root + "/" + kStagingPrefix + "default";
  ::unlink(nextLink.c_str());
  if (::symlink(version.c_str(), nextLink.c_str()) != 0 || ::rename(nextLink.c_str(), link.c_str()) != 0) {
    fault = storageFault(errno);
    ::unlink(nextLink.c_str());
    return false;
  }
  return true;
}

bool hasComponent(const std::string& name, const std::string& component) {
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, component) == 0 && end - start == component.size()) return true;
    start = end + 1;
  }
  return false;
}

// Where a link entry's target lands, relative to the version directory; false
// when it climbs out of it.
bool linkStaysInside(const std::string& entryName, const std::string& target) {
  if (target.empty() || target[0] == '/' || target.find('\\') != std::string::npos) return false;
  std::vector<std::string> stack;
  auto push = [&stack](const std::string& path, bool dropLast) -> bool {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
      size_t end = path.find('/', start);
      if (end == std::string::npos) end = path.size();
      parts.push_back(path.substr(start, end - start));
      start = end + 1;
    }
    if (dropLast && !parts.empty()) parts.pop_back();
    for (const auto& part : parts) {
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        if (stack.empty()) return false;
        stack.pop_back();
      } else {
        stack.push_back(part);
      }
    }
    return true;
  };
  return push(entryName, true) && push(target, false);
}

// Every entry of a downloaded package is checked before anything is written.
bool checkPackage(const Ref<ZKZipFileArchive>& archive, std::string& refusal) {
  const auto& entries = archive->entries();
  if (entries.size() > LXWebTemplatesManager::kMaximumEntries) {
    refusal = "more than " + std::to_string(LXWebTemplatesManager::kMaximumEntries) + " entries";
    return false;
  }
  uint64_t unpacked = 0;
  for (const auto& entry : entries) {
    auto name = entry->filename();
    if (!name || name->empty()) {
      refusal = "an entry without a readable name";
      return false;
    }
    if ((*name)[0] == '/' || name->find('\\') != std::string::npos || name->find('\0') != std::string::npos ||
        hasComponent(*name, "..")) {
      refusal = "the entry \"" + *name + "\" leaves the package";
      return false;
    }
    uint16_t type = entry->fileMode() & S_IFMT;
    if (type != 0 && type != S_IFREG && type != S_IFDIR && type != S_IFLNK) {
      refusal = "the entry \"" + *name + "\" is not a file, directory or link";
      return false;
    }
    if (entry->decompressedSize() > LXWebTemplatesManager::kMaximumUnpackedBytes - unpacked) {
      refusal = "more than " + std::to_string(LXWebTemplatesManager::kMaximumUnpackedBytes >> 20) + " MiB unpacked";
      return false;
    }
    unpacked += entry->decompressedSize();
    if (type == S_IFLNK) {
      if (entry->decompressedSize() > 4096) {
        refusal = "the link \"" + *name + "\" is too long";
        return false;
      }
      auto stream = entry->stream();
      std::string target;
      if (stream) {
        stream->open();
        uint8_t buffer[4097];
        int64_t count;
        while ((count = stream->read(buffer, sizeof buffer)) > 0 && target.size() <= 4096) {
          target.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(count));
        }
        stream->close();
      }
      if (!linkStaysInside(*name, target)) {
        refusal = "the link \"" + *name + "\" leaves the package";
        return false;
      }
    }
  }
  return true;
}

// Hands every entry of the built-in bundle but its version file to visit, with
// its path inside the bundle; stops at the first that visit refuses.
bool walkBundle(const std::string& bundlePath, std::string& refusal,
                const std::function<bool(const fs::directory_entry&, const std::string&)>& visit) {
  std::error_code error;
  fs::recursive_directory_iterator walk(bundlePath, error);
  if (error) {
    refusal = "the built-in bundle cannot be read";
    return false;
  }
  for (auto it = walk; it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (error) {
      refusal = "the built-in bundle cannot be read";
      return false;
    }
    std::string relative = fs::path(it->path()).lexically_relative(bundlePath).string();
    if (relative == kIntrinsicVersionFile) continue;
    if (!visit(*it, relative)) return false;
  }
  return true;
}

// Links every file of the built-in bundle the package did not bring; its
// directories become real ones. A write the storage refuses sets `fault`.
bool fillFromBundle(const std::string& bundlePath, const std::string& directory, std::string& refusal,
                    std::string& fault) {
  return walkBundle(bundlePath, refusal, [&](const fs::directory_entry& entry, const std::string& relative) {
    std::string target = directory + "/" + relative;
    struct stat existing {};
    bool exists = ::lstat(target.c_str(), &existing) == 0;
    if (entry.is_directory()) {
      if (exists && S_ISDIR(existing.st_mode)) return true;
      if (exists) {
        refusal = "\"" + relative + "\" cannot be a directory";
        return false;
      }
      if (::mkdir(target.c_str(), 0755) != 0) {
        fault = storageFault(errno);
        return false;
      }
      return true;
    }
    if (exists) return true;  // the package's own file wins
    if (::symlink(fs::absolute(entry.path()).string().c_str(), target.c_str()) != 0) {
      fault = storageFault(errno);
      return false;
    }
    return true;
  });
}

// Every template the app names is a file of the built-in bundle; a package
// may replace one, but only with a file the pages can read, never with a
// folder or a link that leads nowhere.
bool templatesAreReadableFiles(const std::string& bundlePath, const std::string& directory, std::string& refusal) {
  return walkBundle(bundlePath, refusal, [&](const fs::directory_entry& entry, const std::string& relative) {
    std::error_code error;
    if (entry.is_directory(error)) return true;
    std::string path = directory + "/" + relative;
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0 || !S_ISREG(target.st_mode) || ::access(path.c_str(), R_OK) != 0) {
      refusal = "the template \"" + relative + "\" is not a readable file";
      return false;
    }
    return true;
  });
}

// A page is markup from its first character on, in UTF-8 and without the
// control bytes of a binary; a text of another kind (plain words, JSON, a
// style sheet) or a binary under a page's name is no page.
bool isHTMLText(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  if (!isValidUtf8(text)) return false;
  for (unsigned char c : text)
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') return false;
  const size_t start = text.find_first_not_of(" \t\n\r\f");
  if (start == std::string_view::npos || text[start] != '<' || start + 1 >= text.size()) return false;
  const char next = text[start + 1];
  return next == '!' || (next >= 'A' && next <= 'Z') || (next >= 'a' && next <= 'z');
}

// The files a page names in its markup's "src" and "href" attributes, as
// paths of the package: addresses with a scheme, of another host, from the
// root or only a fragment name nothing the package must bring, nor does a
// value a script puts together (one holding the other quote).
std::vector<std::string> filesNamedBy(std::string_view page, const std::string& pagePath) {
  auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  auto isNameCharacter = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; };
  std::vector<std::string> named;
  const fs::path directory = fs::path(pagePath).parent_path();
  for (size_t at = 0; at < page.size(); ++at) {
    size_t length = 0;
    for (std::string_view name : {std::string_view("src"), std::string_view("href")}) {
      if (page.size() - at >= name.size() &&
          std::equal(name.begin(), name.end(), page.begin() + static_cast<long>(at),
                     [&](char a, char b) { return a == lower(b); }))
        length = name.size();
    }
    if (length == 0 || (at > 0 && isNameCharacter(page[at - 1]))) continue;
    size_t cursor = page.find_first_not_of(" \t\n\r\f", at + length);
    if (cursor == std::string_view::npos || page[cursor] != '=') continue;
    cursor = page.find_first_not_of(" \t\n\r\f", cursor + 1);
    if (cursor == std::string_view::npos || (page[cursor] != '"' && page[cursor] != '\'')) continue;
    const char quote = page[cursor];
    const size_t close = page.find(quote, cursor + 1);
    if (close == std::string_view::npos) break;
    std::string_view reference = page.substr(cursor + 1, close - cursor - 1);
    at = close;
    if (reference.find(quote == '"' ? '\'' : '"') != std::string_view::npos) continue;
    reference = reference.substr(0, reference.find_first_of("?#"));
    if (reference.empty() || reference[0] == '/' || reference.find(':') != std::string_view::npos) continue;
    named.push_back((directory / std::string(reference)).lexically_normal().string());
  }
  return named;
}

// Every page of a package, ".html" files it brought itself, must be a page
// whose named files are in the version; the built-in pages it borrows are
// the app's own.
bool packagePagesAreWhole(const std::string& bundlePath, const std::string& directory, std::string& refusal) {
  std::error_code error;
  const fs::path bundle = fs::weakly_canonical(bundlePath, error);
  for (auto it = fs::recursive_directory_iterator(directory, error); it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (error) {
      refusal = "the package cannot be read";
      return false;
    }
    std::string relative = fs::path(it->path()).lexically_relative(directory).string();
    std::string extension = it->path().extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".html" || it->is_directory(error)) continue;
    const fs::path real = fs::weakly_canonical(it->path(), error);
    if (!error && real.string().starts_with(bundle.string() + "/")) continue;
    std::vector<uint8_t> bytes;
    if (!readWholeFile(it->path().string(), bytes)) {
      refusal = "the page \"" + relative + "\" cannot be read";
      return false;
    }
    const std::string page(bytes.begin(), bytes.end());
    if (!isHTMLText(page)) {
      refusal = "the page \"" + relative + "\" is not HTML";
      return false;
    }
    for (const std::string& named : filesNamedBy(page, relative)) {
      struct stat file {};
      if (named.starts_with("..") || ::stat((directory + "/" + named).c_str(), &file) != 0 || !S_ISREG(file.st_mode)) {
        refusal = "the page \"" + relative + "\" names \"" + named + "\", which the package lacks";
        return false;
      }
    }
  }
  return true;
}

// Receives a package into memory and gives up as soon as it outgrows the cap,
// whatever the server declared.
class CappedDownload : public NSURLSessionDataDelegate {
 public:
  using Completion = std::function<void(const Data&, const Ref<NSURLResponse>&, const Ref<NSError>&, bool tooLarge)>;
  CappedDownload(uint64_t cap, Completion completion) : cap_(cap), completion_(std::move(completion)) {}

  void URLSession(const Ref<NSURLSession>&, const Ref<NSURLSessionDataTask>&, const Ref<NSURLResponse>& response,
                  ResponseHandler completionHandler) override {
    response_ = response;
    if (response && response->expectedContentLength() > 0 &&
        static_cast<uint64_t>(response->expectedContentLength()) > cap_) {
      tooLarge_ = true;
      return completionHandler(NSURLSessionResponseDisposition::Cancel);
    }
    completionHandler(NSURLSessionResponseDisposition::Allow);
  }
  void URLSession(const Ref<NSURLSession>&, const Ref<NSURLSessionDataTask>& task, const Data& data) override {
    if (tooLarge_) return;
    if (data.size() > cap_ - body_.size()) {
      tooLarge_ = true;
      task->cancel();
      return;
    }
    body_.append(data);
  }
  void URLSession(const Ref<NSURLSession>& session, const Ref<NSURLSessionTask>&, const Ref<NSError>& error) override {
    Data body(body_.bytes(), body_.size());
    auto completion = std::move(completion_);
    if (completion) completion(body, response_, error, tooLarge_);
    session->finishTasksAndInvalidate();
  }
  bool handlesServerTrustAsDefault() const override { return true; }

 private:
  uint64_t cap_;
  Completion completion_;
  Ref<NSURLResponse> response_;
  MutableData body_;
  bool tooLarge_ = false;
};

}  // namespace

bool LXWebTemplatesManager::isAcceptableVersion(const std::string& version) {
  if (version.empty() || version.size() > 64) return false;
  auto alphanumeric = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  // Versions share the root with its own entries: the link, the metadata and
  // its atomic-write temporaries, and the dotted staging names. A name that
  // starts with a letter or digit and is none of those never meets them.
  if (!alphanumeric(version[0])) return false;
  // Compared without case: on a file system that folds case, "Default" is the link.
  std::string folded = version;
  for (char& c : folded) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  if (folded == kDefaultLink || folded == kMetadataFile || folded.starts_with(std::string(kMetadataFile) + ".")) {
    return false;
  }
  for (char c : version) {
    if (!alphanumeric(c) && c != '.' && c != '_' && c != '-') return false;
  }
  return true;
}

bool LXWebTemplatesManager::isAboveVersionInUse(const std::string& version) const {
  // Versions order as their numbers do: "10" is above "9", and an old
  // package offered again, or the built-in "0", replaces nothing.
  return ZKCompareVersionStrings(version, this->version()) > 0;
}

LXWebTemplatesManager::LXWebTemplatesManager(LXWebTemplatesConfiguration configuration)
    : configuration_(std::move(configuration)),
      queue_(DispatchQueue::createSerial("LXWebTemplatesManager", QualityOfService::Background)) {
  auto sessionConfiguration = configuration_.sessionConfiguration
                                  ? configuration_.sessionConfiguration
                                  : NSURLSessionConfiguration::ephemeralSessionConfiguration();
  session_ = NSURLSession::sessionWithConfiguration(sessionConfiguration);
}

LXWebTemplatesManager::~LXWebTemplatesManager() {
  NSNotificationCenter::defaultCenter()->removeObserver(this);
  if (session_) session_->invalidateAndCancel();
}

Ref<LXWebTemplatesManager> LXWebTemplatesManager::create(LXWebTemplatesConfiguration configuration) {
  auto manager = std::make_shared<LXWebTemplatesManager>(std::move(configuration));
  manager->queue_->sync([&] { manager->setUp(); });
  std::weak_ptr<LXWebTemplatesManager> weak = manager;
  NSNotificationCenter::defaultCenter()->addObserver(
      manager.get(),
      [weak](const Ref<NSNotification>&) {
        if (auto strong = weak.lock()) strong->applicationDidBecomeActive();
      },
      UIApplicationDidBecomeActiveNotification, UIApplication::sharedApplication().get());
  return manager;
}

LXWebTemplatesConfiguration LXWebTemplatesManager::defaultConfiguration() {
  LXWebTemplatesConfiguration configuration;
  auto mainBundle = NSBundle::mainBundle();
  Value name = mainBundle ? mainBundle->objectForInfoDictionaryKey("CFBundleName") : Value();
  if (!name.isString() || name.string().empty()) ZKFatal("Failed to retrieve main bundle name.");
  configuration.rootPath = libraryDirectory() + "/Application Support/" + name.string() + "/web-templates";
  std::string bundle = mainBundle->pathForResource("LXWebTemplates", "bundle");
  if (bundle.empty()) ZKFatal("Failed to locate \"%s.bundle\".", "LXWebTemplates");
  if (!fs::is_directory(bundle)) ZKFatal("Failed to initiate \"%s.bundle\".", "LXWebTemplates");
  configuration.bundlePath = bundle;
  Value shortVersion = mainBundle->objectForInfoDictionaryKey("CFBundleShortVersionString");
  configuration.appVersion = shortVersion.isString() ? shortVersion.string() : "";
  auto env = LXEnvProduction::sharedEnv();
  configuration.checkURL = NSURL::URLWithString(env->webBaseURL() + "/yelt_bundle");
  configuration.allowsHTTPPackages = env->webBaseURL().starts_with("http://");
  configuration.headers = LXHTTPHeaderFields::allHTTPHeaderFields();
  return configuration;
}

Ref<LXWebTemplatesManager> LXWebTemplatesManager::sharedManager() {
  // Never destroyed: its check may still run on another thread during exit.
  static const auto* shared = new Ref<LXWebTemplatesManager>([] {
    auto manager = create(defaultConfiguration());
    manager->checkForUpdates();
    return manager;
  }());
  return *shared;
}

void LXWebTemplatesManager::load() {
  DispatchQueue::global(QualityOfService::Background)->async([] { sharedManager(); });
}

std::string LXWebTemplatesManager::metadataPath() const { return metadataPathOf(configuration_); }

LXWebTemplatesManager::StoredState LXWebTemplatesManager::storedState(const LXWebTemplatesConfiguration& configuration) {
  StoredState state{"0", kDistantPast};
  if (defaultVersionIsBroken(configuration.rootPath)) return state;
  if (auto recorded = acceptedMetadata(configuration)) {
    state.version = recorded->first;
    state.lastCheckTime = recorded->second;
  }
  return state;
}

void LXWebTemplatesManager::setUp() {
  std::error_code error;
  fs::create_directories(configuration_.rootPath, error);
  if (error || !fs::is_directory(configuration_.rootPath)) {
    // A home on a full or read-only disk: the built-in files serve until a
    // later check can set the root up.
    logger().logWithLevel(1, "web templates: Unable to create directory at \"%s\", due to \"%s\".",
                          configuration_.rootPath.c_str(), error.message().c_str());
    serveBuiltInPackage(storageFault(error ? error.value() : ENOTDIR));
    return;
  }
  // Staging left by a process that stopped halfway is never a version.
  for (const auto& entry : fs::directory_iterator(configuration_.rootPath, error)) {
    if (entry.path().filename().string().starts_with(kStagingPrefix)) fs::remove_all(entry.path(), error);
  }
  validateDefaultVersionOrEvictEverything();
  loadMetadataOrBootstrap();
}

void LXWebTemplatesManager::serveBuiltInPackage(const std::string& fault) {
  std::lock_guard<std::mutex> lock(stateMutex_);
  version_ = "0";
  lastCheckTime_ = kDistantPast;
  setUpFault_ = fault;
  servesBundle_ = true;
}

void LXWebTemplatesManager::validateDefaultVersionOrEvictEverything() {
  if (!defaultVersionIsBroken(configuration_.rootPath)) return;
  logger().logWithLevel(1, "web templates: the version in use is broken; starting over");
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(configuration_.rootPath, error)) fs::remove_all(entry.path(), error);
}

void LXWebTemplatesManager::loadMetadataOrBootstrap() {
  // A root written by a build that let a version take the metadata's name
  // holds a directory there; bootstrapping must be able to write the file.
  struct stat entry {};
  if (::lstat(metadataPath().c_str(), &entry) == 0 && !S_ISREG(entry.st_mode)) {
    std::error_code error;
    fs::remove_all(metadataPath(), error);
  }
  if (auto recorded = acceptedMetadata(configuration_)) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    version_ = recorded->first;
    lastCheckTime_ = recorded->second;
    setUpFault_.clear();
    servesBundle_ = false;
    return;
  }
  std::string refusal, fault;
  if (!install("", "0", refusal, fault)) {
    if (fault.empty()) ZKFatal("Failed to bootstrap version 0.");
    serveBuiltInPackage(fault);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    version_ = "0";
    lastCheckTime_ = kDistantPast;
    servesBundle_ = false;
  }
  Value fresh = Value::dictionary({{"version", Value("0")},
                                   {"lastCheckTime", Value(kDistantPast)},
                                   {"marketingVersion", Value(configuration_.appVersion)},
                                   {"version0IntrinsicVersion", Value(intrinsicVersionOf(configuration_))}});
  Ref<NSError> error;
  if (!zk_writeToPropertyListAtPath(fresh, metadataPath(), true, 0, NSPropertyListBinaryFormat_v1_0, &error)) {
    // Version "0" is in place and serves; the next check writes the metadata.
    logger().logWithLevel(1, "web templates: Failed to write metadata to \"%s\".", metadataPath().c_str());
    std::lock_guard<std::mutex> lock(stateMutex_);
    setUpFault_ = storageFault(error);
    return;
  }
  std::lock_guard<std::mutex> lock(stateMutex_);
  setUpFault_.clear();
}

bool LXWebTemplatesManager::installPackage(const std::string& zipPath, const std::string& version,
                                           std::string* refusal) {
  std::string why, fault;
  bool installed = install(zipPath, version, why, fault);
  if (refusal) *refusal = fault.empty() ? why : fault;
  return installed;
}

bool LXWebTemplatesManager::install(const std::string& zipPath, const std::string& version, std::string& refusal,
                                    std::string& fault) {
  auto refuse = [&](const std::string& reason) {
    refusal = reason;
    logger().logWithLevel(1, "web templates: package %s refused: %s", version.c_str(), reason.c_str());
    return false;
  };
  auto cannotStore = [&](const std::string& cause) {
    fault = cause;
    logger().logWithLevel(1, "web templates: package %s not installed: %s", version.c_str(), cause.c_str());
    return false;
  };
  if (!isAcceptableVersion(version)) return refuse("the version is not a plain name");
  if (!zipPath.empty() && !isAboveVersionInUse(version)) return refuse("the version is not above the one in use");
  std::string root = configuration_.rootPath;
  std::string staging = root + "/" + kStagingPrefix + "XXXXXX";
  if (!::mkdtemp(staging.data())) return cannotStore(storageFault(errno));
  ::chmod(staging.c_str(), 0755);
  std::error_code error;
  auto fail = [&](const std::string& reason) {
    fs::remove_all(staging, error);
    return refuse(reason);
  };
  auto failStoring = [&](const std::string& cause) {
    fs::remove_all(staging, error);
    return cannotStore(cause);
  };

  if (!zipPath.empty()) {
    auto archive = ZKZipFileArchive::archiveWithContentsOfFile(zipPath);
    if (!archive) return fail("not a zip archive");
    std::string reason;
    if (!checkPackage(archive, reason)) return fail(reason);
    archive->setMaximumUnzippedSize(kMaximumUnpackedBytes);
    if (!archive->unzipToDirectory(staging)) {
      std::string cause = storageFaultAt(staging);
      return cause.empty() ? fail("it could not be unpacked") : failStoring(cause);
    }
  }
  std::string reason, cause;
  if (!fillFromBundle(configuration_.bundlePath, staging, reason, cause)) {
    return cause.empty() ? fail(reason) : failStoring(cause);
  }
  if (!templatesAreReadableFiles(configuration_.bundlePath, staging, reason)) return fail(reason);
  if (!zipPath.empty() && !packagePagesAreWhole(configuration_.bundlePath, staging, reason)) return fail(reason);

  // The new version takes its place in one step; one of the same name that
  // is in use stays whole until then.
  std::string target = root + "/" + version;
  struct stat existing {};
  if (::lstat(target.c_str(), &existing) == 0) {
    // Only a version directory is ever exchanged; "default" moves by its own link step.
    if (!S_ISDIR(existing.st_mode)) return fail("\"" + version + "\" is not a version directory");
    if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
      int cause = errno;
      return isStorageError(cause) ? failStoring(storageFault(cause)) : fail("the old version could not be replaced");
    }
    fs::remove_all(staging, error);  // now the old version
  } else if (::rename(staging.c_str(), target.c_str()) != 0) {
    int cause = errno;
    return isStorageError(cause) ? failStoring(storageFault(cause)) : fail("the version could not be placed");
  }

  if (!pointDefaultAt(root, version, cause)) {
    // A version nothing points at is only taken space.
    if (fs::read_symlink(root + "/" + kDefaultLink, error).string() != version) fs::remove_all(target, error);
    return cannotStore(cause);
  }
  return true;
}

std::string LXWebTemplatesManager::pathForResource(const std::string& name, const std::string& type) const {
  std::string path = servesBundle_ ? configuration_.bundlePath + "/" + name
                                   : configuration_.rootPath + "/" + kDefaultLink + "/" + name;
  if (!type.empty()) path += "." + type;
  return path;
}

Ref<NSURL> LXWebTemplatesManager::URLForResource(const std::string& name, const std::string& extension) const {
  return fileURLForPath(pathForResource(name, extension));
}

Ref<NSURL> LXWebTemplatesManager::fileURLForPath(const std::string& path) {
  std::string encoded;
  for (unsigned char c : path) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '.' ||
                 c == '-' || c == '_' || c == '~';
    if (plain) {
      encoded += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      encoded += escaped;
    }
  }
  return NSURL::URLWithString("file://" + encoded);
}

std::string LXWebTemplatesManager::themeScript(bool dark) {
  return std::string("document.documentElement.classList.toggle('dark', ") + (dark ? "true" : "false") + ");";
}

void LXWebTemplatesManager::confineTemplatePages(WebPageView& webView) const {
  std::error_code error;
  // The root's links lead into the bundle, and WebKit may load a link by its
  // own path, so both are named as they really are too.
  std::vector<std::string> directories;
  for (const auto& path : {configuration_.rootPath, configuration_.bundlePath}) {
    directories.push_back(path);
    fs::path real = fs::canonical(path, error);
    if (!error && real.string() != path) directories.push_back(real.string());
  }
  webView.confineFileDocumentsTo(std::move(directories));
  // The package in use brings the pages' texts in the app's language.
  fs::path package = fs::canonical(configuration_.rootPath + "/" + kDefaultLink, error);
  webView.addDocumentStartScript(LXWebTemplateTextsScript(error ? configuration_.bundlePath : package.string()));
}

std::string LXWebTemplatesManager::version() const {
  std::lock_guard<std::mutex> lock(stateMutex_);
  return version_;
}

Date LXWebTemplatesManager::lastCheckTime() const {
  std::lock_guard<std::mutex> lock(stateMutex_);
  return lastCheckTime_;
}

void LXWebTemplatesManager::applicationDidBecomeActive() {
  std::weak_ptr<LXWebTemplatesManager> weak = self();
  DispatchQueue::global(QualityOfService::Background)->async([weak] {
    if (auto manager = weak.lock()) manager->checkForUpdates();
  });
}

void LXWebTemplatesManager::checkForUpdates(std::function<void(const std::string&)> finished) {
  auto self = this->self();
  queue_->async([self, finished = std::move(finished)]() mutable { self->checkLocked(std::move(finished)); });
}

void LXWebTemplatesManager::checkLocked(std::function<void(const std::string&)> finished) {
  auto report = [finished](const std::string& outcome) {
    if (finished) finished(outcome);
  };
  if (checkInFlight_) return report("busy");
  if (!setUpFault().empty()) {
    // Space may have been freed since: the set-up is tried again first.
    setUp();
    std::string fault = setUpFault();
    if (!fault.empty()) return report("the templates could not be set up: " + fault);
  }
  Date last = lastCheckTime();
  double since = now().timeIntervalSince(last);
  if (!isDistantPast(last) && since < kCheckInterval) {
    return report("throttled, " + std::to_string(static_cast<int64_t>(std::ceil(kCheckInterval - since))) + " s left");
  }
  if (!configuration_.checkURL) return report("no server to ask");
  NSURLRequest request(configuration_.checkURL, NSURLRequestCachePolicy::ReloadIgnoringLocalCacheData);
  request.setHTTPMethod("POST");
  for (const auto& [name, value] : configuration_.headers) request.setValueForHTTPHeaderField(value, name);
  request.setValueForHTTPHeaderField("application/json", "Content-Type");
  Value body = Value::dictionary({{"app_version", Value(configuration_.appVersion)}, {"version", Value(version())}});
  request.setHTTPBody(Data(NSJSONSerialization::dataWithJSONObject(body).value_or("{}")));
  checkInFlight_ = true;
  auto self = this->self();
  auto task = session_->dataTaskWithRequest(
      request, [self, report](const Data& data, const Ref<NSURLResponse>& response, const Ref<NSError>& error) {
        self->queue_->async([self, data, response, error, report] { self->handleCheckReply(data, response, error, report); });
      });
  task->resume();
}

void LXWebTemplatesManager::handleCheckReply(const Data& body, const Ref<NSURLResponse>&, const Ref<NSError>& error,
                                             std::function<void(const std::string&)> finished) {
  auto end = [this, finished](const std::string& outcome) {
    checkInFlight_ = false;
    if (finished) finished(outcome);
  };
  if (error) return end("the check failed: " + error->localizedDescription());
  auto reply = NSJSONSerialization::JSONObjectWithData(body);
  if (!reply || !reply->isDictionary()) return end("the reply is not a dictionary");
  const Value& status = (*reply)["status"];
  if (!status.isString() || status.string().empty()) return end("the reply has no status");
  if (!NSStringEqualsCaseInsensitive(status.string(), "outdated")) {
    std::string fault = recordCheck(nullptr);
    return end(fault.empty() ? "up to date" : "the check could not be recorded: " + fault);
  }
  const Value& cdn = (*reply)["cdn_url"];
  const Value& version = (*reply)["version"];
  const Value& sha256 = (*reply)["sha256"];
  Ref<NSURL> url = cdn.isString() && !cdn.string().empty() ? NSURL::URLWithString(cdn.string()) : nullptr;
  if (!url || !version.isString() || version.string().empty()) return end("the reply names no package");
  // The version becomes a directory of the root; a name that could meet the
  // root's own entries fails this check and nothing else.
  if (!isAcceptableVersion(version.string())) return end("the reply's version is not a plain name");
  bool secure = url->scheme() == "https" || (url->scheme() == "http" && configuration_.allowsHTTPPackages);
  if (!secure) return end("the package address is not https");
  // The published service names no digest; a server that sends one is held to it.
  if (!sha256.isNull() && (!sha256.isString() || sha256.string().size() != 64)) {
    return end("the reply's sha256 is not a digest");
  }
  downloadPackage(url, version.string(), sha256.isString() ? sha256.string() : std::string(),
                  [end](const std::string& outcome) { end(outcome); });
}

void LXWebTemplatesManager::downloadPackage(const Ref<NSURL>& url, const std::string& version,
                                            const std::string& sha256,
                                            std::function<void(const std::string&)> finished) {
  NSURLRequest request(url, NSURLRequestCachePolicy::ReloadIgnoringLocalCacheData);
  for (const auto& [name, value] : configuration_.headers) request.setValueForHTTPHeaderField(value, name);
  auto self = this->self();
  auto download = std::make_shared<CappedDownload>(kMaximumDownloadBytes, [self, version, sha256, finished](
                                                                              const Data& data,
                                                                              const Ref<NSURLResponse>& response,
                                                                              const Ref<NSError>& error, bool tooLarge) {
    self->queue_->async([self, version, sha256, finished, data, response, error, tooLarge] {
      if (tooLarge) return finished("the package is larger than 32 MiB");
      auto* http = dynamic_cast<NSHTTPURLResponse*>(response.get());
      if (error || !http || http->statusCode() != 200) return finished("the download failed");
      if (!sha256.empty() && !NSStringEqualsCaseInsensitive(hvk_sha256(data), sha256)) {
        return finished(withRecordFault("the package's sha256 does not match", self->recordCheck(nullptr)));
      }
      double stamp = std::round(now().timeIntervalSinceReferenceDate());
      char name[512];
      std::snprintf(name, sizeof name, "LXWebTemplates-%s-downloaded-%llx.zip", version.c_str(),
                    static_cast<unsigned long long>(static_cast<int64_t>(stamp)));
      std::string path = NSTemporaryDirectory() + name;
      if (!writeFileAtomically(path, data.bytes(), data.size(), 0600, false)) {
        return finished("the package could not be saved: " + storageFault(errno));
      }
      std::string previous = self->version();
      std::string refusal, fault;
      bool installed = self->install(path, version, refusal, fault);
      ::unlink(path.c_str());
      if (!installed && fault.empty()) {
        return finished(withRecordFault("the package was refused: " + refusal, self->recordCheck(nullptr)));
      }
      if (!installed) {
        // A package the disk would not take is still to be had: once space is
        // freed the next process asks again, so the check is not recorded.
        self->throttleThisProcess();
        return finished("the package could not be installed: " + fault);
      }
      fault = self->recordCheck(&version);
      if (!fault.empty()) {
        // Unrecorded, the new version would be in use under the old one's
        // name: the old one is put back.
        self->withdrawVersion(version, previous);
        return finished("the package could not be installed: " + fault);
      }
      finished("installed " + version);
    });
  });
  auto session = NSURLSession::sessionWithConfiguration(session_->configuration(), download);
  session->dataTaskWithRequest(request)->resume();
}

void LXWebTemplatesManager::throttleThisProcess() {
  Date time = now();
  std::lock_guard<std::mutex> lock(stateMutex_);
  lastCheckTime_ = time;
}

std::string LXWebTemplatesManager::recordCheck(const std::string* version) {
  Date time = now();
  Value metadata = zk_dictionaryWithPropertyListAtPath(metadataPath());
  // A file that can no longer be read is written anew from what is known.
  if (!metadata.isDictionary()) {
    metadata = Value::dictionary({{"version", Value(this->version())},
                                  {"marketingVersion", Value(configuration_.appVersion)},
                                  {"version0IntrinsicVersion", Value(intrinsicVersionOf(configuration_))}});
  }
  if (version) metadata.dictionaryItems()["version"] = Value(*version);
  metadata.dictionaryItems()["lastCheckTime"] = Value(time);
  Ref<NSError> error;
  bool written = zk_writeToPropertyListAtPath(metadata, metadataPath(), true, 0, NSPropertyListBinaryFormat_v1_0, &error);
  std::lock_guard<std::mutex> lock(stateMutex_);
  // The hour's throttle holds for this process even unrecorded, so a full
  // disk does not turn every activation into a request.
  lastCheckTime_ = time;
  if (!written) {
    logger().logWithLevel(1, "web templates: Failed to write metadata to \"%s\".", metadataPath().c_str());
    return storageFault(error);
  }
  if (version) version_ = *version;
  return "";
}

void LXWebTemplatesManager::withdrawVersion(const std::string& version, const std::string& previous) {
  if (version == previous) return;  // the same name was exchanged in place; nothing else moved
  std::string fault;
  if (!pointDefaultAt(configuration_.rootPath, previous, fault)) {
    logger().logWithLevel(1, "web templates: \"default\" could not be moved back to %s: %s", previous.c_str(),
                          fault.c_str());
    return;
  }
  std::error_code error;
  fs::remove_all(configuration_.rootPath + "/" + version, error);
}
