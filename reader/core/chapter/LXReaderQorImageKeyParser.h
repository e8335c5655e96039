#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/NSObject.h"

// Tells the two kinds of image key apart: a plain key ("image/%lu", "image/%lul")
// is the name of a package entry; a footnote key ("$footnote$%lu") names the
// marker of the footnote with that id. Keys come back from layouts on disk,
// so a key of neither form is logged and answers as no image, never stops.
class LXReaderQorImageKeyParser : public NSObject {
 public:
  explicit LXReaderQorImageKeyParser(std::string imageKey) : imageKey_(std::move(imageKey)) {}
  static Ref<LXReaderQorImageKeyParser> initWithImageKey(std::string imageKey) {
    return std::make_shared<LXReaderQorImageKeyParser>(std::move(imageKey));
  }

  const std::string& imageKey() const { return imageKey_; }
  // Whether the key is well formed (parsing it on first use).
  bool isValid();
  bool isFootnote();
  // The footnote's id; all ones for any other key.
  uint64_t footnoteID();
  // The package entry of a plain key; nullopt for a footnote key or an invalid one.
  std::optional<std::string> underlyingImageKey();

  // "$footnote$%lu"
  static std::string footnoteImageKey(uint64_t footnoteID);

 private:
  void parseIfNeeded();

  std::string imageKey_;
  bool parsed_ = false;
  bool valid_ = false;
  bool footnote_ = false;
  uint64_t footnoteID_ = ~uint64_t{0};
};
