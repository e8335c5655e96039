/*
 * Implements one shared board for copy and paste. The setters all go through replace, which swaps
 * the whole content under the mutex, so strings, URLs and images from different copies never mix.
 * The readers take the same mutex and return by value, so a result outlives later changes, but two
 * calls in a row may see different contents.
 */
#include "platform/uikit/UIPasteboard.h"

Ref<UIPasteboard> UIPasteboard::generalPasteboard() {
  // Built on the first call and shared by later ones; the language runs this initializer once even
  // when several threads arrive together.
  static Ref<UIPasteboard> general = std::make_shared<UIPasteboard>();
  return general;
}

void UIPasteboard::replace(std::vector<std::string> strings, std::vector<std::string> urls,
                           std::vector<Ref<UIImage>> images) {
  // Null images go first, so setImage(nullptr) empties the board, still counting as a change, and
  // image() never finds a null at the front.
  std::erase(images, nullptr);
  std::lock_guard lock(mutex_);
  strings_ = std::move(strings);
  urls_ = std::move(urls);
  images_ = std::move(images);
  ++changeCount_;
}

std::string UIPasteboard::string() const {
  std::lock_guard lock(mutex_);
  // A URL reads as its text, as a paste into a text field would show it.
  if (!strings_.empty()) return strings_.front();
  return urls_.empty() ? std::string() : urls_.front();
}

void UIPasteboard::setString(const std::string& string) { replace({string}, {}, {}); }

std::vector<std::string> UIPasteboard::strings() const {
  std::lock_guard lock(mutex_);
  return strings_.empty() ? urls_ : strings_;
}

void UIPasteboard::setStrings(std::vector<std::string> strings) { replace(std::move(strings), {}, {}); }

std::string UIPasteboard::URL() const {
  std::lock_guard lock(mutex_);
  return urls_.empty() ? std::string() : urls_.front();
}

void UIPasteboard::setURL(const std::string& absoluteURL) { replace({}, {absoluteURL}, {}); }

std::vector<std::string> UIPasteboard::URLs() const {
  std::lock_guard lock(mutex_);
  return urls_;
}

void UIPasteboard::setURLs(std::vector<std::string> urls) { replace({}, std::move(urls), {}); }

Ref<UIImage> UIPasteboard::image() const {
  std::lock_guard lock(mutex_);
  return images_.empty() ? nullptr : images_.front();
}

void UIPasteboard::setImage(Ref<UIImage> image) { replace({}, {}, {std::move(image)}); }

std::vector<Ref<UIImage>> UIPasteboard::images() const {
  std::lock_guard lock(mutex_);
  return images_;
}

void UIPasteboard::setImages(std::vector<Ref<UIImage>> images) { replace({}, {}, std::move(images)); }

bool UIPasteboard::hasStrings() const {
  std::lock_guard lock(mutex_);
  // Matches string() and strings(), which fall back to URLs: a board holding one URL answers true.
  return !strings_.empty() || !urls_.empty();
}

bool UIPasteboard::hasURLs() const {
  std::lock_guard lock(mutex_);
  return !urls_.empty();
}

bool UIPasteboard::hasImages() const {
  std::lock_guard lock(mutex_);
  return !images_.empty();
}

int64_t UIPasteboard::numberOfItems() const {
  std::lock_guard lock(mutex_);
  // Each setter fills one list, so a URL that also reads as a string counts once.
  return int64_t(strings_.size() + urls_.size() + images_.size());
}

int64_t UIPasteboard::changeCount() const {
  std::lock_guard lock(mutex_);
  return changeCount_;
}

bool UIPasteboard::setValue(const std::string& value, const std::string& pasteboardType) {
  if (pasteboardType != kUTTypeUTF8PlainText) return false;
  // setString ends up locking the mutex, which is not recursive, so none is held here.
  setString(value);
  return true;
}
