#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/LXFileManager.h"
#include "foundation/ZKHandoffLock.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Value.h"

// What lies on disk for a works (a bit set): exactly one of the first three,
// plus LXWorksStatusPendingManifest when an update's manifest waits.
enum LXWorksStatus : uint64_t {
  LXWorksStatusInstalled = 1,       // the works directory and its "manifest"
  LXWorksStatusIncomplete = 2,      // the directory without a "manifest"
  LXWorksStatusAbsent = 4,          // no works directory
  LXWorksStatusPendingManifest = 8  // "manifest.new" in the directory
};

// One works as it is installed for the signed-in user: its manifest, read from
// the works directory on first use, and quick look-ups of its packages. One
// shared object per works id while anybody holds it, so every reader of a
// works sees the same manifest. Status and manifest may be asked on any thread.
class LXWorks : public NSObject {
 public:
  // The shared works of the id, made (with the app context's file manager) when
  // nobody holds one.
  static Ref<LXWorks> worksWithID(uint64_t worksID);
  // The shared works of the id when somebody holds it, else nullptr.
  static Ref<LXWorks> worksIfCachedWithID(uint64_t worksID);

  // Use worksWithID.
  LXWorks(uint64_t worksID, Ref<LXFileManager> fileManager);

  uint64_t ID() const { return ID_; }
  const Ref<LXFileManager>& fileManager() const { return fileManager_; }

  // Forgets status, manifest and package cache: the next question reads the disk.
  void setNeedsBootstrap();
  // LXWorksStatus bits, reading the disk if needed.
  uint64_t status();
  // The manifest ("manifest", else "manifest.new"), without table-of-contents
  // entries deeper than level 2; nullptr when neither can be read.
  Ref<const Value> manifest();
  // Replaces the manifest in memory only; status and package cache stay.
  void setManifest(Value manifest);

  std::optional<std::string> title();
  // The manifest's "subtitle", "author" and "translator", when they are texts.
  std::optional<std::string> subtitle();
  std::optional<std::string> author();
  std::optional<std::string> translator();
  // What shelf search matches: the manifest's title, subtitle, author and
  // translator that are not empty, each followed by its Latin transliteration
  // when that differs, joined by U+200B.
  std::string descriptiveIndexingText();
  std::optional<std::string> coverURL();
  // The works' page on the store's web site.
  std::string url() const;
  // The store's web reader: a composite works opens at its first package, an
  // ebook at its own reader page; a composite without a first package id
  // falls back to url().
  std::string webReaderURL();
  // The store's web address of a path ("/ebook/7/"): the environment's scheme
  // and main host, so a test server's pages are its own.
  static std::string storeWebURLWithPath(const std::string& path);
  bool isFullVersion();
  bool isGallery();
  // Chapters published over time (a column, or a serial with isSerial).
  bool isComposite();
  bool isGift();
  bool isSerial();
  bool isOwned();
  std::optional<Date> lastPurchaseTime();
  static constexpr uint64_t kIdentityGallery = 0x10;
  static constexpr uint64_t kIdentityComposite = 0x80;
  static constexpr uint64_t kIdentitySerial = 0x08;  // only together with kIdentityComposite
  // The manifest's "identities" bits; 0 when missing or not a number.
  uint64_t identities();

  // Placeholder chapters the reader shows before the first package: the
  // beginning page, and the gift message page of a gift.
  uint64_t numberOfBeginningPlaceholderChapters() { return isGift() ? 2 : 1; }

  // --- Package cache, built on first use from the manifest's "packages".
  // The packages' "id" values in order; null for a package without one.
  std::vector<Value> arrayOfPackageIDs();
  // The package's "etag" when it is a text.
  std::optional<std::string> etagWithPackageID(int64_t packageID);
  // The reader's chapter index of the package; -1 when the manifest has no such package.
  int64_t indexWithPackageID(int64_t packageID);

 private:
  struct PackageEntry {
    int64_t index;
    std::optional<std::string> etag;
  };
  void bootstrapIfNeeded();
  void bootstrap();
  const std::unordered_map<int64_t, PackageEntry>& packageCache();
  // The manifest's member, or null.
  Value manifestValue(std::string_view key);
  // The manifest's member when it is a text.
  std::optional<std::string> manifestText(std::string_view key);

  const uint64_t ID_;
  Ref<LXFileManager> fileManager_;
  ZKHandoffLock handoffLock_{0};  // guards the reading of the disk, status_ and manifest_
  uint64_t status_ = 0;
  Ref<const Value> manifest_;
  std::mutex packageCacheMutex_;
  std::optional<std::unordered_map<int64_t, PackageEntry>> packageCache_;
};
