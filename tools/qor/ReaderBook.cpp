#include "ReaderBook.h"

#include <atomic>
#include <system_error>

#include <unistd.h>

#include "app/LXAppContext.h"
#include "app/LXFileManager.h"
#include "app/LXFileRouter.h"
#include "data/LXWorks.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/StorageFault.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/uikit/UIImage.h"
#include "reader/core/chapter/LXWorksPublication.h"

namespace fs = std::filesystem;

// The works id of the book: its manifest's "id", else one made from the
// book's path, so that two books never share cache directories.
uint64_t worksIDOfBook(const fs::path& book, const Value& manifest) {
  if (const Value* id = manifest.find("id"); id && id->isNumber() && id->asUInt64() > 0) return id->asUInt64();
  uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : book.string()) hash = (hash ^ c) * 1099511628211ull;
  return (hash & 0x7fffffff) | 0x40000000;
}

namespace {

// Why a file operation failed: a storage fault in its one wording, else the system's.
std::string failureText(const std::error_code& error) {
  const StorageFault fault = storageFaultOfErrno(error.value());
  return fault == StorageFault::none ? error.message() : describeStorageFault(fault);
}

}  // namespace

// The book as an installed works of the user: links to its manifest and
// packages, so the book itself is never written; the caches grow beside them.
std::string installBook(const fs::path& book, const std::string& worksDirectory) {
  std::error_code error;
  fs::create_directories(worksDirectory, error);
  if (error) return "cannot make " + worksDirectory + ": " + failureText(error);
  // Links the book still has are replaced in place below, never removed: another
  // render may be reading through them.
  for (const fs::directory_entry& entry : fs::directory_iterator(worksDirectory, error)) {
    if (entry.is_symlink() && !fs::exists(book / entry.path().filename())) fs::remove(entry.path(), error);
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(book, error)) {
    const std::string name = entry.path().filename().string();
    const bool package = !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
    if (name != "manifest" && !package) continue;
    // Made aside and renamed over: another render of the book on this home may link at the same time.
    const fs::path link = fs::path(worksDirectory) / name;
    const fs::path staged = fs::path(worksDirectory) / (name + ".link-" + std::to_string(::getpid()));
    fs::remove(staged, error);
    fs::create_symlink(fs::absolute(entry.path()), staged, error);
    if (!error) fs::rename(staged, link, error);
    if (error) return "cannot link " + name + ": " + failureText(error);
  }
  return {};
}

std::string missingReaderResources() {
  Ref<NSBundle> bundle = NSBundle::mainBundle();
  const std::string path = bundle ? bundle->bundlePath() : std::string();
  std::error_code error;
  if (path.empty() || !fs::is_directory(path, error))
    return "the app bundle " + (path.empty() ? std::string("app.bundle") : path) +
           " is missing (QOR_MAIN_BUNDLE names another)";
  if (bundle->pathForResource("LXReaderStylePresets", "bundle").empty())
    return "the app bundle " + path + " has no LXReaderStylePresets.bundle";
  if (!UIImage::imageNamed("ic_footnote")) return "the app bundle " + path + " has no image ic_footnote";
  return {};
}

Ref<LXReaderContext> openReaderBook(const fs::path& book, std::string& failure) {
  // The reader stops the program at the first page it lays out without them.
  if (failure = missingReaderResources(); !failure.empty()) return nullptr;
  bool readable = false;
  Data manifestData = Data::contentsOfFile((book / "manifest").string(), &readable);
  std::optional<Value> manifest = readable ? NSJSONSerialization::JSONObjectWithData(manifestData) : std::nullopt;
  if (!manifest || !manifest->isDictionary()) {
    failure = "cannot read the works manifest " + (book / "manifest").string();
    return nullptr;
  }
  // One user for every device profile: a chapter cache keeps a layout per
  // page size and scale, so devices share a home as they share the book.
  // A fresh runtime gives the shared context a file manager rooted in APP_HOME.
  LXAppContext::sharedContext()->clearUserRuntime();
  Ref<LXFileManager> files = LXAppContext::sharedContext()->fileManager();
  files->router()->setUserID(1);

  const uint64_t worksID = worksIDOfBook(book, *manifest);
  if (failure = installBook(book, *files->router()->pathForWorksID(worksID)); !failure.empty()) return nullptr;
  auto publication = LXWorksPublication::publicationWithWorks(LXWorks::worksWithID(worksID));
  return LXReaderContext::contextWithPublication(publication);
}

std::filesystem::path sampleBookPath() {
  return std::filesystem::path(NSBundle::mainBundle()->bundlePath()).parent_path() / "sample" / "book";
}

Ref<LXReaderContext> openCountedSampleBook(std::string& failure) { return openCountedReaderBook(sampleBookPath(), failure); }

Ref<LXReaderContext> openCountedReaderBook(const std::filesystem::path& book, std::string& failure) {
  Ref<LXReaderContext> context = openReaderBook(book, failure);
  if (!context) return nullptr;
  std::atomic<bool> counted{false};
  context->buildChapterNumberOfPagesCacheWithCompletion([&] { counted = true; });
  if (!pumpMainUntil([&] { return counted.load(); }, 600)) {
    failure = "the chapters were not read";
    return nullptr;
  }
  return context;
}

bool parseSize(const std::string& text, LXReaderStyleContentStyleType& type) {
  static const std::pair<const char*, LXReaderStyleContentStyleType> kSizes[] = {
      {"small", LXReaderStyleContentStyleTypeSmall},
      {"medium", LXReaderStyleContentStyleTypeMedium},
      {"large", LXReaderStyleContentStyleTypeLarge},
      {"xlarge", LXReaderStyleContentStyleTypeExtraLarge}};
  for (const auto& [name, value] : kSizes)
    if (text == name) return type = value, true;
  return false;
}

bool parseTheme(const std::string& text, LXReaderStyleThemeStyleType& type) {
  if (text != "light" && text != "dark") return false;
  type = text == "dark" ? LXReaderStyleThemeStyleTypeDark : LXReaderStyleThemeStyleTypeLight;
  return true;
}

std::string readReaderBookOptions(const std::map<std::string, std::string>& options, ReaderBookOptions& out) {
  if (auto it = options.find("--size"); it != options.end() && !parseSize(it->second, out.size))
    return "unknown size '" + it->second + "' (small, medium, large, xlarge)";
  if (auto it = options.find("--theme"); it != options.end() && !parseTheme(it->second, out.theme))
    return "unknown theme '" + it->second + "' (light, dark)";
  if (auto it = options.find("--device"); it != options.end()) {
    if (!DeviceProfile::named(it->second)) return "unknown device profile '" + it->second + "'";
    out.profile.emplace(it->second);
  }
  return "";
}
