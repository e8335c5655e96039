/*
 * Holds one chapter's data behind the two interfaces the reader asks: the chapter side and the
 * package side. Whoever fills it calls the setters, and the reader then reads the values through
 * the overrides. The package path decides its state: until setPackagePath gives a non-empty path,
 * chapterPackage() returns null and the cache code treats the chapter as a placeholder. A usable
 * cache directory has to be set as well before a cache can be made. No lock guards the fields, so
 * fill the record before other threads read it.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "reader/core/context/LXReaderQorPublication.h"

// The record of one chapter that has a package: its ids, texts, language,
// typesetting style, cache directory and purchase status. It is its own
// package, so its package archive stays attached to it.
class LXChapter : public NSObject, public LXReaderQorChapter, public LXReaderQorPackage {
 public:
  LXChapter(uint64_t worksID, uint64_t chapterID) : worksID_(worksID), chapterID_(chapterID) {}
  static Ref<LXChapter> initWithWorksID(uint64_t worksID, uint64_t chapterID) {
    // Shared ownership from the start, because chapterPackage() later hands out a counted
    // reference to this same object.
    return std::make_shared<LXChapter>(worksID, chapterID);
  }

  uint64_t worksID() const { return worksID_; }
  void setWorksID(uint64_t id) { worksID_ = id; }
  uint64_t chapterID() const { return chapterID_; }
  void setChapterID(uint64_t id) { chapterID_ = id; }
  uint64_t bucketID() const { return bucketID_; }
  void setBucketID(uint64_t id) { bucketID_ = id; }
  const std::string& chapterTitle() const { return chapterTitle_; }
  void setChapterTitle(std::string title) { chapterTitle_ = std::move(title); }
  const std::string& chapterAuthor() const { return chapterAuthor_; }
  void setChapterAuthor(std::string author) { chapterAuthor_ = std::move(author); }
  const std::string& chapterAbstract() const { return chapterAbstract_; }
  void setChapterAbstract(std::string abstract) { chapterAbstract_ = std::move(abstract); }
  void setChapterLanguage(uint64_t language) { chapterLanguage_ = language; }
  void setChapterTypesettingStyle(uint64_t style) { chapterTypesettingStyle_ = style; }
  // With nullopt here, or a path that is not an existing directory,
  // LXReaderQorChapterCache::initWithChapter refuses to make a cache.
  void setChapterCacheDirectory(std::optional<std::string> directory) { chapterCacheDirectory_ = std::move(directory); }
  void setPurchasableStatus(uint64_t status) { purchasableStatus_ = status; }
  void setPackagePath(std::string path) { packagePath_ = std::move(path); }

  // Itself once a package path is set; nullptr before.
  Ref<LXReaderQorPackage> chapterPackage() override {
    if (packagePath_.empty()) return nullptr;
    return selfAs<LXChapter>();
  }
  std::optional<std::string> chapterCacheDirectory() const override { return chapterCacheDirectory_; }
  // The optional is never empty here: a language that was not set comes back as
  // LXReaderQorNotFound, so callers have to compare against that value too.
  std::optional<uint64_t> chapterLanguage() const override { return chapterLanguage_; }
  uint64_t chapterTypesettingStyle() const override { return chapterTypesettingStyle_; }
  // Also never empty; an unset status reads as 0.
  std::optional<uint64_t> purchasableStatus() const override { return purchasableStatus_; }
  std::string packagePath() const override { return packagePath_; }
  std::string description() const override {
    return "LXChapter<worksID=" + std::to_string(worksID_) + ", chapterID=" + std::to_string(chapterID_) + ">";
  }

 private:
  uint64_t worksID_;
  uint64_t chapterID_;
  uint64_t bucketID_ = 0;
  std::string chapterTitle_;
  std::string chapterAuthor_;
  std::string chapterAbstract_;
  uint64_t chapterLanguage_ = LXReaderQorNotFound;
  uint64_t chapterTypesettingStyle_ = 0;
  std::optional<std::string> chapterCacheDirectory_;
  uint64_t purchasableStatus_ = 0;
  std::string packagePath_;
};
