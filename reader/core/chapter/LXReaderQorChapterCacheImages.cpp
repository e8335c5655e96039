// Images of a chapter's pages: package entries streamed to the decoder, the
// large image of an expandable block, and the shared footnote marker.
#include <algorithm>
#include <vector>

#include "foundation/ZKFatal.h"
#include "platform/foundation/NSCache.h"
#include "platform/foundation/NSStream.h"
#include "platform/graphics/CGImageSource.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIImage.h"
#include "reader/core/chapter/LXReaderQorChapterCache.h"
#include "reader/core/chapter/LXReaderQorChapterFormat.h"
#include "reader/core/chapter/LXReaderQorImageKeyParser.h"
#include "reader/core/chapter/LXReaderQorPackageArchive.h"
#include "reader/core/chapter/LXReaderQorWarning.h"

// The bytes of one package entry, opened on the first read and again after
// each rewind. The chapter is held weakly; the open stream holds the
// archive's mapping, so it reads on even when the package goes.
class _LXReaderQorChapterCache_SequentialCGDataProvider {
 public:
  // A skip reads through scratch of at most this size, whatever it is asked for.
  static constexpr size_t kSkipScratchSize = 64 * 1024;

  _LXReaderQorChapterCache_SequentialCGDataProvider(const Ref<LXReaderQorChapter>& chapter, std::string imageKey)
      : chapter_(chapter), imageKey_(std::move(imageKey)) {}
  ~_LXReaderQorChapterCache_SequentialCGDataProvider() { rewind(); }

  const std::string& imageKey() const { return imageKey_; }

  // Opens the entry lazily and reads up to count bytes. It returns 0 at the end of the entry, when
  // the entry can't be opened and on a stream error, so the decoder sees a failure as the end of
  // the data; the log tells the cases apart.
  size_t getBytes(void* buffer, size_t count) {
    if (count == 0) return 0;
    if (!stream_ && !openStream()) return 0;
    int64_t read = stream_->read(static_cast<uint8_t*>(buffer), count);
    if (read < 0) {
      Ref<NSError> error = stream_->streamError();
      LXReaderQorLogWarning("Stream error: %s", error ? error->localizedDescription().c_str() : "(null)");
      rewind();
      return 0;
    }
    return static_cast<size_t>(read);
  }

  // Skips by reading and discarding, since the bytes have to pass through the stream. The result
  // is the number of bytes really read, which can be less than count: a skip of 200000 reads at
  // most 65536 and returns that or less. A count of zero or below moves nothing.
  int64_t skipForward(int64_t count) {
    if (count <= 0) return 0;
    std::vector<uint8_t> scratch(std::min<size_t>(static_cast<size_t>(count), kSkipScratchSize));
    return static_cast<int64_t>(getBytes(scratch.data(), scratch.size()));
  }

  // Closes and drops the stream without opening a new one; the next getBytes does that and starts
  // at the first byte. With no open stream it does nothing, so the destructor can call it in
  // either state.
  void rewind() {
    if (!stream_) return;
    stream_->close();
    stream_ = nullptr;
  }

 private:
  // stream_ is set on the last step, after the status check, so a failed attempt leaves it null
  // and the next read tries again. The chapter is locked just for this call.
  bool openStream() {
    Ref<LXReaderQorChapter> chapter = chapter_.lock();
    if (!chapter) {
      LXReaderQorLogWarning("Chapter has been deallocated.");
      return false;
    }
    Ref<LXReaderQorPackage> package = chapter->chapterPackage();
    Ref<NSInputStream> stream = package ? LXReaderQorPackageGetEntryStream(*package, imageKey_) : nullptr;
    if (!stream) {
      LXReaderQorLogWarning("Failed to locate and initiate stream for the file named \"%s\" in the given package \"%s\".",
                            imageKey_.c_str(), package ? package->packagePath().c_str() : "(null)");
      return false;
    }
    stream->open();
    NSStreamStatus status = stream->streamStatus();
    if (status != NSStreamStatusOpen && status != NSStreamStatusOpening) {
      LXReaderQorLogWarning("Failed to open stream for the file named \"%s\".", imageKey_.c_str());
      return false;
    }
    stream_ = std::move(stream);
    return true;
  }

  Weak<LXReaderQorChapter> chapter_;
  std::string imageKey_;
  Ref<NSInputStream> stream_;
};

namespace {

using Provider = _LXReaderQorChapterCache_SequentialCGDataProvider;

// info is the Provider that UIImageForKey allocates. The last callback deletes it, so its life
// ends with the data provider, not with the function that made it.
const CGDataProviderSequentialCallbacks kProviderCallbacks = {
    0,
    [](void* info, void* buffer, size_t count) { return static_cast<Provider*>(info)->getBytes(buffer, count); },
    [](void* info, int64_t count) { return static_cast<Provider*>(info)->skipForward(count); },
    [](void* info) { static_cast<Provider*>(info)->rewind(); },
    [](void* info) { delete static_cast<Provider*>(info); },
};

// The kit palette's blue, #77A4B3.
const CGColor kFootnoteMarkerColor{0x77 / 255.0, 0xA4 / 255.0, 0xB3 / 255.0, 1};

}  // namespace

// Resolves the key, then builds a chain in which the image source pulls bytes from the sequential
// provider. The footnote test comes first because the marker is drawn from an app image and needs
// no package entry. Each failure gives null.
Ref<UIImage> LXReaderQorChapterCache::UIImageForKey(const std::string& imageKey, CGSize /*proposedSize*/) {
  Ref<LXReaderQorImageKeyParser> parser = LXReaderQorImageKeyParser::initWithImageKey(imageKey);
  if (parser->isFootnote()) return footnoteImage();
  std::optional<std::string> entryName = parser->underlyingImageKey();
  if (!entryName) return nullptr;  // the parser has logged the key
  auto* provider = new Provider(chapter(), *entryName);
  Ref<CGDataProvider> data = CGDataProviderCreateSequential(provider, &kProviderCallbacks);
  if (!data) {
    // Without a data provider the release callback has no one to run it, so the object is freed
    // here. After a successful creation it must not be deleted by hand.
    delete provider;
    LXReaderQorLogWarning("\"CGDataProviderCreateSequential\" failed.");
    return nullptr;
  }
  // The source takes over the reference to the data provider, which keeps the Provider and its
  // stream alive for as long as the decoder may still read.
  Ref<CGImageSource> source = CGImageSourceCreateWithDataProvider(std::move(data));
  if (!source) {
    LXReaderQorLogWarning("\"CGImageSourceCreateWithDataProvider\" failed.");
    return nullptr;
  }
  if (CGImageSourceGetCount(source) == 0) {
    LXReaderQorLogWarning("Image source does not have any images.");
    return nullptr;
  }
  Ref<CGImage> image = CGImageSourceCreateImageAtIndex(source, 0);
  if (!image) {
    LXReaderQorLogWarning("\"CGImageSourceCreateImageAtIndex\" failed.");
    return nullptr;
  }
  return UIImage::imageWithCGImage(std::move(image));
}

// Finds the image through the block's sequence id and not through a key. For id 12 it looks for
// "image/12l" and, when the archive lacks it, for "image/12"; with neither it returns null.
Ref<UIImage> LXReaderQorChapterCache::expandedImageWithBlockID(uint64_t blockID) {
  Value info = blockInfoWithID(blockID);
  if (info.isNull()) return nullptr;
  const Value* sequence = info.find(LXReaderQorChapterParserImageBlockSequenceIDInfoKey);
  // The id may come from a stored page; a block that is no image is answered, not a stop.
  if (!sequence || !sequence->isNumber() || sequence->isBool()) {
    LXReaderQorLogWarning("Invalid block info value for key \"%s\".", LXReaderQorChapterParserImageBlockSequenceIDInfoKey);
    return nullptr;
  }
  Ref<LXReaderQorChapter> owner = chapter();
  Ref<LXReaderQorPackage> package = owner ? owner->chapterPackage() : nullptr;
  Ref<ZKZipFileArchive> archive = package ? LXReaderQorPackageGetArchive(*package) : nullptr;
  if (!archive) return nullptr;
  const auto& entries = archive->dictionaryOfEntries();
  std::string name = "image/" + std::to_string(sequence->asUInt64()) + "l";
  if (entries.find(name) == entries.end()) {
    // Dropping the trailing "l" turns the large name into the normal one.
    name.pop_back();
    if (entries.find(name) == entries.end()) return nullptr;
  }
  return UIImageForKey(name, CGSize{0, 0});
}

// A missing image becomes the empty alternative of the result, so a caller never gets an image
// alternative holding null.
VXImageObject LXReaderQorChapterCache::imageForKey(const std::string& imageKey, CGSize proposedSize) {
  Ref<UIImage> image = UIImageForKey(imageKey, proposedSize);
  if (!image) return std::monostate{};
  return image;
}

// A footnote marker counts as expandable whatever its block id, so it is tested before the id is
// looked at. Other images follow the flag in their block info.
bool LXReaderQorChapterCache::isExpandableImageForKey(const std::string& imageKey, uint64_t blockID) {
  if (LXReaderQorImageKeyParser::initWithImageKey(imageKey)->isFootnote()) return true;
  if (blockID == LXReaderQorNotFound) return false;
  Value info = blockInfoWithID(blockID);
  return info[LXReaderQorChapterParserImageBlockExpandableInfoKey].asBool();
}

// Draws the marker by using the icon as a mask and filling it with the marker colour. The cache is
// static, so all chapter caches share one marker; NSCache may drop it under memory pressure, and
// then it is drawn again here.
Ref<UIImage> LXReaderQorChapterCache::footnoteImage() {
  static const std::string key = "_footnoteImage";
  static const Ref<NSCache<std::string, UIImage>> cache = [] {
    auto made = std::make_shared<NSCache<std::string, UIImage>>();
    made->setCountLimit(1);
    return made;
  }();
  if (Ref<UIImage> cached = cache->objectForKey(key)) return cached;
  Ref<UIImage> icon = UIImage::imageNamed("ic_footnote");
  if (!icon) ZKFatal("Failed to locate the image \"ic_footnote\" in the app bundle.");
  CGSize size = icon->size();
  CGRect rect{{0, 0}, size};
  // Taking the icon's own scale keeps the marker at the icon's pixel size. The context is not
  // opaque, so the area outside the mask stays clear.
  UIGraphicsBeginImageContextWithOptions(size, false, icon->scale());
  CGContext* context = UIGraphicsGetCurrentContext();
  context->clipToMask(rect, *icon->CGImage());
  context->setFillColor(kFootnoteMarkerColor);
  context->fillRect(rect);
  // The image has to be taken before the context ends, because afterwards this context is no
  // longer the current one.
  Ref<UIImage> marker = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  cache->setObject(marker, key);
  return marker;
}
