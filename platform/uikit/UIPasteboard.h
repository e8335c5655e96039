#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "platform/uikit/UIImage.h"

// The copy-and-paste board, kept in the process: it holds either strings,
// URLs (absolute strings) or images; every change bumps the change count.
// Any thread.
// The type of UTF-8 plain text on the board.
inline constexpr const char* kUTTypeUTF8PlainText = "public.utf8-plain-text";

class UIPasteboard : public NSObject {
 public:
  static Ref<UIPasteboard> generalPasteboard();
  UIPasteboard() = default;

  // The first item of the kind; empty (nullptr) when the board holds none.
  std::string string() const;
  void setString(const std::string& string);
  std::vector<std::string> strings() const;
  void setStrings(std::vector<std::string> strings);
  std::string URL() const;
  void setURL(const std::string& absoluteURL);
  std::vector<std::string> URLs() const;
  void setURLs(std::vector<std::string> urls);
  Ref<UIImage> image() const;
  void setImage(Ref<UIImage> image);
  std::vector<Ref<UIImage>> images() const;
  void setImages(std::vector<Ref<UIImage>> images);

  // A value of a type: UTF-8 plain text becomes the board's one string; false,
  // leaving the board as it is, for a type the board does not keep.
  bool setValue(const std::string& value, const std::string& pasteboardType);

  bool hasStrings() const;
  bool hasURLs() const;
  bool hasImages() const;
  int64_t numberOfItems() const;
  // Bumped by every change, also one that leaves the same content.
  int64_t changeCount() const;

 private:
  void replace(std::vector<std::string> strings, std::vector<std::string> urls, std::vector<Ref<UIImage>> images);

  mutable std::mutex mutex_;
  std::vector<std::string> strings_;
  std::vector<std::string> urls_;
  std::vector<Ref<UIImage>> images_;
  int64_t changeCount_ = 0;
};
