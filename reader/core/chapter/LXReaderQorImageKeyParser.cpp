/*
 * Sorts an image key as plain, footnote or invalid on the first question asked, and keeps the
 * verdict. isValid(), isFootnote(), footnoteID() and underlyingImageKey() each call
 * parseIfNeeded() before they read the shared flags, so they may be called in any order.
 */
#include "reader/core/chapter/LXReaderQorImageKeyParser.h"

#include "foundation/ZKStringUtilities.h"
#include "reader/core/chapter/LXReaderQorWarning.h"

namespace {

constexpr std::string_view kFootnotePrefix = "$footnote$";

}  // namespace

std::string LXReaderQorImageKeyParser::footnoteImageKey(uint64_t footnoteID) {
  return std::string(kFootnotePrefix) + std::to_string(footnoteID);
}

void LXReaderQorImageKeyParser::parseIfNeeded() {
  if (parsed_) return;
  // Set before the tests, so an invalid key is logged once and not on each later question.
  parsed_ = true;
  if (imageKey_.empty()) {
    LXReaderQorLogWarning("Encountered empty image key.");
    return;
  }
  // A key that does not start with '$' counts as plain with no further check of its form.
  if (imageKey_[0] != '$') {
    valid_ = true;
    return;
  }
  uint64_t id = 0;
  // substr throws when its start lies past the end, so the start is clamped: "$ab" leaves an empty
  // rest, while "$footnote$12" leaves "12" and yields id 12.
  std::string_view rest = std::string_view(imageKey_).substr(std::min(imageKey_.size(), kFootnotePrefix.size()));
  // The scanner's number: white space before it is skipped; overflow reads as
  // all ones, which no footnote has.
  if (imageKey_.size() > kFootnotePrefix.size() && imageKey_.compare(0, kFootnotePrefix.size(), kFootnotePrefix) == 0 &&
      zk_scanUnsignedIntegerValue(rest, &id) && id != ~uint64_t{0}) {
    valid_ = true;
    footnote_ = true;
    footnoteID_ = id;
    return;
  }
  LXReaderQorLogWarning("Invalid image key \"%s\".", imageKey_.c_str());
}

bool LXReaderQorImageKeyParser::isValid() {
  parseIfNeeded();
  return valid_;
}

bool LXReaderQorImageKeyParser::isFootnote() {
  parseIfNeeded();
  return footnote_;
}

uint64_t LXReaderQorImageKeyParser::footnoteID() {
  parseIfNeeded();
  return footnoteID_;
}

std::optional<std::string> LXReaderQorImageKeyParser::underlyingImageKey() {
  parseIfNeeded();
  if (!valid_ || footnote_) return std::nullopt;
  return imageKey_;
}
