#pragma once

#include <optional>
#include <string>

#include "platform/sqlite/DBModel.h"

enum LXLocalShelfItemState : uint64_t {
  LXLocalShelfItemStateDownloaded = 0,
  LXLocalShelfItemStatePending = 1,
  LXLocalShelfItemStateDownloading = 2,
  LXLocalShelfItemStatePaused = 3,
  LXLocalShelfItemStateError = 4,
};

// One works on the user's shelf; a works without a row is not on the shelf.
// The setters of the fields a shelf cell shows announce their changes to
// key-value observers (a reload from the row does not).
class LXLocalShelfItem : public DBModel {
 public:
  static const DBTable& table();
  const DBTable& dbTable() const override { return table(); }

  uint64_t publicationID() const { return publicationID_; }
  uint64_t state() const { return state_; }
  void setState(uint64_t value) { changeValueForKey("state", [&] { state_ = value; }); }
  Date creationDate() const { return creationDate_; }
  const std::optional<Date>& modificationDate() const { return modificationDate_; }
  void setModificationDate(std::optional<Date> value) {
    changeValueForKey("modificationDate", [&] { modificationDate_ = value; });
  }
  const std::optional<Date>& accessDate() const { return accessDate_; }
  void setAccessDate(std::optional<Date> value) { changeValueForKey("accessDate", [&] { accessDate_ = value; }); }
  const std::optional<std::string>& title() const { return title_; }
  void setTitle(std::optional<std::string> value) { changeValueForKey("title", [&] { title_ = std::move(value); }); }
  // The cover address as its absolute text.
  const std::optional<std::string>& coverURL() const { return coverURL_; }
  void setCoverURL(std::optional<std::string> value) {
    changeValueForKey("coverURL", [&] { coverURL_ = std::move(value); });
  }
  bool isSample() const { return sample_; }
  void setSample(bool value) { changeValueForKey("sample", [&] { sample_ = value; }); }
  const std::string& descriptiveIndexingText() const { return descriptiveIndexingText_; }
  void setDescriptiveIndexingText(std::string value) { descriptiveIndexingText_ = std::move(value); }
  const std::optional<double>& readingProgressPercentage() const { return readingProgressPercentage_; }
  void setReadingProgressPercentage(std::optional<double> value) { readingProgressPercentage_ = value; }

 private:
  friend class LXLocalShelfManager;
  // A works put on the shelf (again) starts pending, created now, with nothing
  // left over from an earlier stay.
  void resetAsNew(Date now);

  uint64_t publicationID_ = 0;
  uint64_t state_ = LXLocalShelfItemStateDownloaded;
  Date creationDate_;
  std::optional<Date> modificationDate_;
  std::optional<Date> accessDate_;
  std::optional<std::string> title_;
  std::optional<std::string> coverURL_;
  bool sample_ = false;
  std::string descriptiveIndexingText_;
  std::optional<double> readingProgressPercentage_;
};
