// `qor read` pages measured: the running header clear of the text and the
// pictures on a phone and a tablet, in every size and both themes, and at the
// device's inset from the side; line pitch over font size alike on both devices; a
// tablet reading after a phone in one home gets pages of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/graphics/CGImage.h"
#include "tests/support/PictureGolden.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

struct Device {
  const char* profile;
  double scale;       // pixels a point
  double headerBand;  // the running header's height, points
  bool tablet;
  double headerInset;  // the running header's distance from the page's side, points
};
constexpr Device kPhone{"iphone-4.7", 2, 44, false, 24};
constexpr Device kTablet{"ipad", 1, 61, true, 60};

const char* const kSizes[] = {"small", "medium", "large", "xlarge"};
const char* const kSizePresets[] = {"Small", "Medium", "Large", "ExtraLarge"};
// The body paragraph of the measuring chapter and its four lines of code.
constexpr int kCodeLines = 4;

// The sample book with its second chapter replaced by one for measuring:
// a justified paragraph and a code block of letters without ascenders or
// descenders, so each line's ink is exactly its x-height band.
std::string makeMeasuringBook(const TempDir& dir) {
  const std::string book = dir.file("book");
  fs::create_directories(book);
  for (const char* name : {"manifest", "1001", "1003"})
    fs::copy_file(sourceDir() + "/resources/sample/book/" + name, book + "/" + name);
  std::string words;
  for (int i = 0; i < 24; ++i) words += i ? " mum nun" : "mum nun";
  std::string code;
  for (int i = 0; i < kCodeLines; ++i) code += i ? "\\nmum nun" : "mum nun";
  writeTextFile(dir.file("content"), R"([{"type": "paragraph", "id": 200, "data": {"text": ")" + words +
                                         R"("}}, {"type": "code", "id": 201, "data": {"language": "text", "text": ")" +
                                         code + R"("}}])");
  EXPECT_EQ(runCommand("cd " + dir.path() + " && zip -q 1002.zip content && mv 1002.zip " + book + "/1002"), 0);
  return book;
}

int readBook(const std::string& home, const std::string& book, const std::string& shots, const std::string& options,
             std::string* out) {
  return runCommand("APP_HOME='" + home + "' " + qorExecutable() + " read " + book + " --shots " + shots + " " +
                        options + " 2>&1",
                    out, true);
}

// A picture of the screen, ink being whatever stands out from the page colour.
class Page {
 public:
  Page(Ref<CGImage> image, const Device& device) : image_(std::move(image)), device_(device) {
    // The top row's middle is the page colour: the header text starts 15 points down.
    background_ = pixel(image_->width() / 2, 0);
  }
  int height() const { return int(image_->height()); }
  int px(double points) const { return int(std::lround(points * device_.scale)); }

  bool inkAt(int x, int y) const {
    const uint32_t p = pixel(x, y);
    int largest = 0;
    for (int shift = 0; shift < 24; shift += 8)
      largest = std::max(largest, std::abs(int((p >> shift) & 0xff) - int((background_ >> shift) & 0xff)));
    return largest > 48;
  }
  // Ink in the row, leaving out the right-hand strip where the bookmark ribbon hangs.
  bool inkInRow(int y) const { return leftmostInk(y).has_value(); }
  std::optional<int> leftmostInk(int y) const {
    const int end = int(image_->width()) - px(48);
    for (int x = 0; x < end; ++x)
      if (inkAt(x, y)) return x;
    return std::nullopt;
  }
  // Runs of rows with ink, [start, end), from `from` to `to`.
  std::vector<std::pair<int, int>> inkRuns(int from, int to) const {
    std::vector<std::pair<int, int>> runs;
    for (int y = from; y < to; ++y) {
      if (!inkInRow(y)) continue;
      if (!runs.empty() && runs.back().second == y)
        runs.back().second = y + 1;
      else
        runs.push_back({y, y + 1});
    }
    return runs;
  }
  std::optional<int> leftmostInk(int from, int to) const {
    std::optional<int> left;
    for (int y = from; y < to; ++y)
      if (std::optional<int> x = leftmostInk(y); x && (!left || *x < *left)) left = x;
    return left;
  }

 private:
  uint32_t pixel(size_t x, size_t y) const { return image_->pixels()[y * image_->width() + x]; }
  Ref<CGImage> image_;
  Device device_;
  uint32_t background_ = 0;
};

std::optional<Page> loadPage(const std::string& path, const Device& device) {
  Ref<CGImage> image = CGImage::createWithData(Data::contentsOfFile(path));
  if (!image) return std::nullopt;
  return Page(image, device);
}

// The header's line of text, and the page's content below it: the header's ink
// is one line inside its band, and nothing of the page starts before the band ends.
struct HeaderClearance {
  std::pair<int, int> header;
  std::optional<int> contentTop;
};
std::optional<HeaderClearance> measureHeader(const Page& page, const Device& device, const std::string& name) {
  std::vector<std::pair<int, int>> runs = page.inkRuns(0, page.height() - page.px(60));
  if (runs.empty()) {
    ADD_FAILURE() << name << ": no header";
    return std::nullopt;
  }
  HeaderClearance measured{runs.front(), std::nullopt};
  if (runs.size() > 1) measured.contentTop = runs[1].first;
  EXPECT_LE(measured.header.second, page.px(device.headerBand)) << name << ": the header's line leaves its band";
  EXPECT_LE(measured.header.second - measured.header.first, page.px(16))
      << name << ": the header's line runs into the page's first line or picture";
  if (measured.contentTop) {
    EXPECT_GE(*measured.contentTop, page.px(device.headerBand)) << name << ": the page starts under the header";
  }
  return measured;
}

// Font sizes of the presets for the device: body text and code.
std::pair<double, double> presetFontSizes(const char* preset, bool tablet) {
  const Value plist = NSPropertyListSerialization::propertyListWithContentsOfFile(
      sourceDir() + "/resources/app.bundle/LXReaderStylePresets.bundle/ContentStyle_" + preset + ".plist");
  const Value* body = plist.find(tablet ? "fontSize~ipad" : "fontSize");
  if (!body) body = plist.find("fontSize");
  const Value* named = plist.find("namedStyles");
  const Value* code = named ? named->find("-qor-code") : nullptr;
  const Value* codeSize = code ? code->find("fontSize") : nullptr;
  EXPECT_TRUE(body && codeSize) << preset;
  return {body ? body->asDouble() : 0, codeSize ? codeSize->asDouble() : 0};
}

// Points from the top of one line's x-height to the next, for the body's lines
// and for the code's, on the measuring chapter's page.
struct Pitches {
  double body = 0, code = 0;
};
Pitches measurePitches(const Page& page, const Device& device, const std::string& name) {
  std::vector<std::pair<int, int>> runs = page.inkRuns(page.px(device.headerBand), page.height() - page.px(60));
  if (runs.size() < size_t(kCodeLines) + 2) {
    ADD_FAILURE() << name << ": " << runs.size() << " lines";
    return {};
  }
  const size_t bodyLines = runs.size() - kCodeLines;
  auto pitch = [&](size_t first, size_t last) {
    return double(runs[last].first - runs[first].first) / double(last - first) / device.scale;
  };
  return {pitch(0, bodyLines - 1), pitch(bodyLines, runs.size() - 1)};
}

std::vector<std::string> contentPagesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // The beginning and ending pages (chapters 0 and 4) carry no header.
    if (name.rfind("c00-", 0) != 0 && name.rfind("c04-", 0) != 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A device in a theme, a test each: on every page of the book the header's
// line stays in its band, the first line or picture starts below it, and on
// the measuring page the header begins at the device's inset.
struct DeviceInTheme {
  Device device;
  const char* theme;
};
class ReaderPageGeometryOnEachDevice : public ::testing::TestWithParam<DeviceInTheme> {};

TEST_P(ReaderPageGeometryOnEachDevice, NoHeaderTouchesTheFirstLineOrAPicture) {
  TempDir dir;
  const std::string book = makeMeasuringBook(dir);
  const auto& [device, theme] = GetParam();
  const std::string shots = dir.file("shots");
  std::string out;
  ASSERT_EQ(
      readBook(dir.file("home"), book, shots, std::string("--device ") + device.profile + " --theme " + theme, &out), 0)
      << out;
  const std::vector<std::string> pages = contentPagesIn(shots);
  EXPECT_GE(pages.size(), 4u);
  for (const std::string& name : pages) {
    std::optional<Page> page = loadPage(shots + "/" + name, device);
    ASSERT_TRUE(page) << name;
    std::optional<HeaderClearance> measured = measureHeader(*page, device, name);
    if (!measured || name != "c02-p000.png") continue;
    std::optional<int> headerLeft = page->leftmostInk(measured->header.first, measured->header.second);
    ASSERT_TRUE(headerLeft);
    EXPECT_LE(std::abs(*headerLeft - page->px(device.headerInset)), page->px(1.5))
        << "the header stands at the device's inset, whatever the text block's";
  }
}

INSTANTIATE_TEST_SUITE_P(ReaderPageGeometry, ReaderPageGeometryOnEachDevice,
                         ::testing::Values(DeviceInTheme{kPhone, "light"}, DeviceInTheme{kPhone, "dark"},
                                           DeviceInTheme{kTablet, "light"}, DeviceInTheme{kTablet, "dark"}),
                         [](const auto& info) {
                           return std::string(info.param.device.tablet ? "tablet_" : "phone_") + info.param.theme;
                         });

// A content size in both themes, a test each: the measuring page clear of its
// header on both devices, and its line pitch over font size, for the body and
// for code, within 10 % between phone and tablet. Both devices share one home.
class ReaderPageGeometryInEachSize : public ::testing::TestWithParam<size_t> {};

TEST_P(ReaderPageGeometryInEachSize, LinePitchOverFontSizeAgreesBetweenPhoneAndTablet) {
  TempDir dir;
  const std::string book = makeMeasuringBook(dir);
  const size_t size = GetParam();
  std::string script;
  for (const char* theme : {"light", "dark"})
    script += std::string("theme ") + theme + "\nsize " + kSizes[size] + "\nwait 1\ngoto 2 0\nshot " + theme + "\n";
  writeTextFile(dir.file("script"), script);
  std::optional<Pitches> measured[2];
  for (const Device& device : {kPhone, kTablet}) {
    SCOPED_TRACE(std::string(device.profile) + " " + kSizes[size]);
    const std::string shots = dir.file(std::string("shots-") + device.profile + "-" + kSizes[size]);
    std::string out;
    ASSERT_EQ(readBook(dir.file("home"), book, shots,
                       std::string("--device ") + device.profile + " --script " + dir.file("script"), &out),
              0)
        << out;
    const auto [bodySize, codeSize] = presetFontSizes(kSizePresets[size], device.tablet);
    for (const char* theme : {"light", "dark"}) {
      std::optional<Page> page = loadPage(shots + "/" + theme + ".png", device);
      ASSERT_TRUE(page) << theme;
      measureHeader(*page, device, theme);
      const Pitches pitches = measurePitches(*page, device, theme);
      measured[device.tablet] = Pitches{pitches.body / bodySize, pitches.code / codeSize};
    }
  }
  ASSERT_TRUE(measured[0] && measured[1]);
  EXPECT_NEAR(measured[1]->body / measured[0]->body, 1.0, 0.1)
      << "body pitch over size: phone " << measured[0]->body << ", tablet " << measured[1]->body;
  EXPECT_NEAR(measured[1]->code / measured[0]->code, 1.0, 0.1)
      << "code pitch over size: phone " << measured[0]->code << ", tablet " << measured[1]->code;
}

INSTANTIATE_TEST_SUITE_P(ReaderPageGeometry, ReaderPageGeometryInEachSize,
                         ::testing::Range(size_t{0}, std::size(kSizes)),
                         [](const auto& info) { return std::string(kSizes[info.param]); });

// Devices taking turns in one home, the last reading after the others, a
// test each: the last reads pages of its own size and scale, the very pages it
// reads in a home of its own.
struct Turns {
  const char* name;
  std::vector<Device> before;
  Device last;
};
class ReaderPageGeometryInOneHome : public ::testing::TestWithParam<Turns> {};

TEST_P(ReaderPageGeometryInOneHome, TheLastDeviceReadsItsOwnPages) {
  TempDir dir;
  const std::string book = makeMeasuringBook(dir);
  const Turns& turns = GetParam();
  const std::string device = std::string("--device ") + turns.last.profile;
  std::string out;
  ASSERT_EQ(readBook(dir.file("fresh-home"), book, dir.file("fresh"), device, &out), 0) << out;
  // The earlier turns leave the home as whole reads do, every chapter laid
  // out for their device, without a picture of each page.
  writeTextFile(dir.file("no-pictures"), "");
  for (const Device& earlier : turns.before)
    ASSERT_EQ(readBook(dir.file("shared-home"), book, dir.file("earlier"),
                       std::string("--device ") + earlier.profile + " --script " + dir.file("no-pictures"), &out),
              0)
        << out;
  const std::string shots = dir.file("shared");
  ASSERT_EQ(readBook(dir.file("shared-home"), book, shots, device, &out), 0) << out;
  std::set<std::string> fresh, shared;
  for (const auto& entry : fs::directory_iterator(dir.file("fresh"))) fresh.insert(entry.path().filename().string());
  for (const auto& entry : fs::directory_iterator(shots)) shared.insert(entry.path().filename().string());
  ASSERT_EQ(shared, fresh) << "the same pages";
  for (const std::string& name : fresh) {
    Ref<CGImage> a = CGImage::createWithData(Data::contentsOfFile(shots + "/" + name));
    Ref<CGImage> b = CGImage::createWithData(Data::contentsOfFile(dir.file("fresh") + "/" + name));
    ASSERT_TRUE(a && b) << name;
    EXPECT_EQ(largestDifference(*a, *b), 0) << name;
  }
}

// A phone, then a tablet, in one home; and the phone coming back.
INSTANTIATE_TEST_SUITE_P(ReaderPageGeometry, ReaderPageGeometryInOneHome,
                         ::testing::Values(Turns{"phone_first", {}, kPhone},
                                           Turns{"tablet_after_phone", {kPhone}, kTablet},
                                           Turns{"phone_after_phone_and_tablet", {kPhone, kTablet}, kPhone}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
