// `qor read`: the sample book in the reader screen, page by page or by script.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/graphics/CGImage.h"
#include "tests/support/ParamName.h"
#include "tests/support/PictureGolden.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ServeProcess.h"
#include "tests/tools/WarningLines.h"

namespace fs = std::filesystem;

namespace {

struct ReadRun {
  int status = -1;
  std::string out;
};

ReadRun readSample(const TempDir& dir, const std::string& options) {
  ReadRun run;
  run.status = runCommand("APP_HOME='" + dir.path() + "' " + qorExecutable() + " read " + sourceDir() +
                              "/resources/sample/book --shots " + dir.file("shots") + " " + options + " 2>&1",
                          &run.out, true);
  return run;
}

std::set<std::string> pagePicturesIn(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

TEST(ReadCommand, TurnsEveryPageOfTheSampleAndMatchesTheGoldens) {
  // The larger screen holds the first chapter in three pages and the third in one.
  const std::set<std::string> phone = {"c00-p000.png", "c01-p000.png", "c01-p001.png", "c01-p002.png", "c01-p003.png",
                                       "c02-p000.png", "c02-p001.png", "c03-p000.png", "c03-p001.png", "c04-p000.png"};
  const std::set<std::string> tablet = {"c00-p000.png", "c01-p000.png", "c01-p001.png", "c01-p002.png",
                                        "c02-p000.png", "c02-p001.png", "c03-p000.png", "c04-p000.png"};
  for (const char* profile : {"iphone-4.7", "ipad"}) {
    TempDir dir;
    const ReadRun run = readSample(dir, std::string("--device ") + profile);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(pagePicturesIn(dir.file("shots")), std::string(profile) == "ipad" ? tablet : phone) << profile;
    // One line per picture: where the reader is.
    EXPECT_NE(run.out.find("c01-p000 chapter 1 page 0 location {\"chapterIndex\":1,\"blockID\":101,"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("c04-p000 chapter 4 page 0 location {\"chapterIndex\":4,\"blockID\":0,"), std::string::npos);
    EXPECT_NE(run.out.find("progress 1.0000"), std::string::npos);
    expectPictureMatchesGolden(dir.file("shots/c01-p000.png"), std::string("read/c01-p000-") + profile + ".png");
  }
}

TEST(ReadCommand, RunsAScript) {
  TempDir dir;
  std::ofstream(dir.file("script")) << "# the second chapter, in the dark, then larger\n"
                                       "goto 2 1\n"
                                       "shot second\n"
                                       "theme dark\n"
                                       "size xlarge\n"
                                       "shot dark\n"
                                       "tap 360 300\n"
                                       "wait 0.5\n"
                                       "shot turned\n";
  const ReadRun run = readSample(dir, "--script " + dir.file("script"));
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(pagePicturesIn(dir.file("shots")), (std::set<std::string>{"second.png", "dark.png", "turned.png"}));
  EXPECT_NE(run.out.find("second chapter 2 page 1 "), std::string::npos) << run.out;
  // The larger type keeps the reader on the text it read.
  EXPECT_NE(run.out.find("dark chapter 2 "), std::string::npos) << run.out;
}

TEST(ReadCommand, ATapInTheMiddleShowsAndHidesTheControlCenter) {
  TempDir dir;
  std::ofstream(dir.file("script")) << "goto 1 1\ncenter\nshot shown\ncenter\nshot hidden\n";
  const ReadRun run = readSample(dir, "--script " + dir.file("script"));
  ASSERT_EQ(run.status, 0) << run.out;
  expectPictureMatchesGolden(dir.file("shots/shown.png"), "read/control-center-iphone-4.7.png");
  // The top row stands below the status bar the control center brings back.
  EXPECT_NE(run.out.find("close button {{13, 24}"), std::string::npos) << run.out;
  // Hidden again: the page as it was, with its header back.
  expectPictureMatchesGolden(dir.file("shots/hidden.png"), "read/c01-p001-iphone-4.7.png");
}

TEST(ReadCommand, TheContentsButtonOpensTheTableAndAnEntryMovesTheReader) {
  TempDir dir;
  // The contents button is the toolbar's first, at the bottom left; the fifth
  // row is the third chapter's headline.
  std::ofstream(dir.file("script")) << "center\nwait 1\ntap 54 644\nwait 1\nshot contents\ntap 150 470\nwait 1\n"
                                       "shot moved\n";
  const ReadRun run = readSample(dir, "--script " + dir.file("script"));
  ASSERT_EQ(run.status, 0) << run.out;
  expectPictureMatchesGolden(dir.file("shots/contents.png"), "read/contents-iphone-4.7.png");
  EXPECT_NE(run.out.find("moved chapter 3 page 0 location {\"chapterIndex\":3,\"blockID\":300,"), std::string::npos)
      << run.out;
}

TEST(ReadCommand, OnATabletTheContentsShowInOrderFromTheFirstFrames) {
  TempDir dir;
  // The contents button is the toolbar's first; the shot comes a tenth of a
  // second into the sheet's rise, the current entry tinted where it belongs.
  std::ofstream(dir.file("script")) << "goto 3 0\ncenter\nwait 1\ntap 180 1000\nwait 0.1\nshot opening\nwait 1\n"
                                       "shot opened\n";
  const ReadRun run = readSample(dir, "--device ipad --script " + dir.file("script"));
  ASSERT_EQ(run.status, 0) << run.out;
  expectPictureMatchesGolden(dir.file("shots/opening.png"), "read/contents-opening-ipad.png");
  expectPictureMatchesGolden(dir.file("shots/opened.png"), "read/contents-ipad.png");
}

TEST(ReadCommand, TapsOnTheSettingsPanelReachItsButtonsWithoutAShotBetween) {
  TempDir dir;
  // The settings button is the toolbar's last; the dark button is in the
  // panel's second row. Nothing is drawn between showing and tapping.
  std::ofstream(dir.file("script")) << "goto 1 1\ncenter\nwait 1\ntap 345 644\nwait 1\ntap 277 451\nwait 3\nshot dark\n";
  const ReadRun run = readSample(dir, "--script " + dir.file("script"));
  ASSERT_EQ(run.status, 0) << run.out;
  expectPictureMatchesGolden(dir.file("shots/dark.png"), "read/settings-dark-iphone-4.7.png");
}

TEST(ReadCommand, TheKnobDroppedHalfwayMovesTheReaderToThePageThere) {
  TempDir dir;
  std::ofstream(dir.file("script")) << "goto 1 1\ncenter\nwait 1\nknob 0.5\nwait 1\nshot knob\n";
  const ReadRun run = readSample(dir, "--script " + dir.file("script"));
  ASSERT_EQ(run.status, 0) << run.out;
  expectPictureMatchesGolden(dir.file("shots/knob.png"), "read/knob-iphone-4.7.png");
  EXPECT_NE(run.out.find("knob chapter 2 page 0 "), std::string::npos) << run.out;
}

TEST(ReadCommand, OnATabletTheControlCenterMatchesItsGoldenAndItsKnobMovesTheReader) {
  TempDir dir;
  // The third chapter's page has text, not a picture, under the middle.
  std::ofstream(dir.file("script")) << "goto 3 0\ncenter\nwait 1\nshot shown\nknob 0.5\nwait 1\nshot knob\n";
  const ReadRun run = readSample(dir, "--device ipad --script " + dir.file("script"));
  ASSERT_EQ(run.status, 0) << run.out;
  expectPictureMatchesGolden(dir.file("shots/shown.png"), "read/control-center-ipad.png");
  EXPECT_NE(run.out.find("close button {{13, 24}"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("knob chapter 2 page 0 "), std::string::npos) << run.out;
}

TEST(ReadCommand, SelectingShowsTheLoupeThenTheMenuAndItsChoicesReachTheApp) {
  TempDir dir;
  // "boats" to "dawn" on the first chapter's text page; the app behind the
  // reader keeps the underline, so a tap on it offers to remove it.
  std::ofstream(dir.file("script")) << "goto 1 1\nselect 80 224 265 224 hold\nshot loupe\nlift\nshot menu\n"
                                       "menu underline\nunderline-tap 80 224\nshot underline-menu\n"
                                       "menu cancel-underline\n"
                                       "select 80 224 80 224\nmenu copy\nfootnote 1\nshot footnote\n";
  const ReadRun run = readSample(dir, "--script " + dir.file("script"));
  ASSERT_EQ(run.status, 0) << run.out;
  expectPictureMatchesGolden(dir.file("shots/loupe.png"), "read/select-loupe-iphone-4.7.png");
  expectPictureMatchesGolden(dir.file("shots/menu.png"), "read/select-menu-iphone-4.7.png");
  expectPictureMatchesGolden(dir.file("shots/underline-menu.png"), "read/underline-menu-iphone-4.7.png");
  expectPictureMatchesGolden(dir.file("shots/footnote.png"), "read/footnote-iphone-4.7.png");
  // The location the app gets: the passage's first and last characters.
  const std::string passage =
      "location {\"chapterIndex\":1,\"blockID\":111,\"relativeCharacterIndex\":4,\"blockID2\":111,"
      "\"relativeCharacterIndex2\":28}";
  EXPECT_NE(run.out.find("menu underline " + passage), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("menu cancel-underline " + passage), std::string::npos) << run.out;
  // Copy is the reader's own.
  EXPECT_NE(run.out.find("menu copy location {\"chapterIndex\":1,\"blockID\":111,\"relativeCharacterIndex\":4,"
                         "\"blockID2\":111,\"relativeCharacterIndex2\":8}\npasteboard boats\n"),
            std::string::npos)
      << run.out;
}

TEST(ReadCommand, AnUnderlineTapWhereThereIsNoUnderlineFails) {
  TempDir dir;
  std::ofstream(dir.file("script")) << "goto 1 1\nunderline-tap 80 200\n";
  const ReadRun run = readSample(dir, "--script " + dir.file("script"));
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("line 2: no underline at 80 200"), std::string::npos) << run.out;
}

TEST(ReadCommand, OnATabletThreeWordsOfferDefineAndATappedImageOpensTheViewer) {
  TempDir dir;
  // "the quay was" on the page after the picture, then the picture itself.
  std::ofstream(dir.file("script")) << "goto 1 2\nselect 160 422 272 422\nshot select\nmenu aux 1\n"
                                       "goto 1 1\ntap 384 580\nwait 1\nshot image\n";
  const ReadRun run = readSample(dir, "--device ipad --script " + dir.file("script"));
  ASSERT_EQ(run.status, 0) << run.out;
  expectPictureMatchesGolden(dir.file("shots/select.png"), "read/select-menu-ipad.png");
  expectPictureMatchesGolden(dir.file("shots/image.png"), "read/image-viewer-ipad.png");
  EXPECT_NE(run.out.find("define the quay was\n"), std::string::npos) << run.out;
}

class ReadCommandSettingsPanel : public ::testing::TestWithParam<const char*> {};

TEST_P(ReadCommandSettingsPanel, OpensFromTheControlCenterAndItsButtonsChangeThemeAndSize) {
  const std::string profile = GetParam();
  TempDir dir;
  // On the tablet, the page after the picture: shots do not wait for pictures to decode.
  const bool phone = profile == "iphone-4.7";
  std::ofstream(dir.file("script")) << (phone ? "goto 1 1\n" : "goto 1 2\n")
                                    << "settings\nshot panel\nsettings dark\nshot dark\nsettings large\nshot large\n";
  const ReadRun run = readSample(dir, "--device " + profile + " --script " + dir.file("script"));
  ASSERT_EQ(run.status, 0) << run.out;
  expectPictureMatchesGolden(dir.file("shots/panel.png"), "read/settings-" + profile + ".png");
  if (phone) expectPictureMatchesGolden(dir.file("shots/dark.png"), "read/settings-dark-iphone-4.7.png");
  // The larger type keeps the reader on the page's first line.
  if (phone)
    EXPECT_NE(run.out.find("large chapter 1 page 1 location {\"chapterIndex\":1,\"blockID\":110,"), std::string::npos)
        << run.out;
  else
    EXPECT_NE(run.out.find("large chapter 1 page "), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(ReadCommand, ReadCommandSettingsPanel, ::testing::Values("iphone-4.7", "ipad"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return deviceTestName(info.param);
                         });

// The settings panel is one white at alpha 0.95 from its top edge down: the
// page's text shows through its first rows, around the brightness track, no
// more than through its bottom row (#2b text comes out at 245 of 255).
TEST(ReadCommand, TheSettingsPanelVeilsThePageAlikeRightBelowItsTopEdge) {
  TempDir dir;
  std::ofstream(dir.file("script")) << "goto 1 1\nshot page\nsettings\nshot panel\n";
  const ReadRun run = readSample(dir, "--script " + dir.file("script"));
  ASSERT_EQ(run.status, 0) << run.out;
  Ref<CGImage> page = CGImage::createWithData(Data::contentsOfFile(dir.file("shots/page.png")));
  Ref<CGImage> panel = CGImage::createWithData(Data::contentsOfFile(dir.file("shots/panel.png")));
  ASSERT_TRUE(page && panel);
  ASSERT_EQ(panel->height(), 1334u);
  // The panel (303 pt) rests on the bottom of the 667-pt screen, at 728 px. In
  // each band (clear of the panel's controls), the page's darkest pixel and
  // what the panel lets through there give the white's alpha.
  struct Band {
    size_t y0, y1, x0, x1;
    const char* where;
  };
  const Band bands[] = {
      {731, 770, 420, 660, "right below the top edge, above the track"},
      {790, 834, 420, 660, "below the track"},
      {838, 860, 40, 700, "above the theme buttons"},
      {1280, 1320, 330, 420, "the page number under the bottom row"},
  };
  for (const Band& band : bands) {
    SCOPED_TRACE(band.where);
    double text = 1;
    size_t atX = 0, atY = 0;
    for (size_t y = band.y0; y < band.y1; ++y)
      for (size_t x = band.x0; x < band.x1; ++x)
        if (double red = page->colorAt(x, y).red; red < text) text = red, atX = x, atY = y;
    ASSERT_LT(text, 0.7) << "the page has text there";
    const double alpha = (panel->colorAt(atX, atY).red - text) / (1 - text);
    EXPECT_NEAR(alpha, 0.95, 0.015) << "at " << atX << "," << atY;
  }
}

// The README's words for the size buttons: "Medium" carries its "Default" note.
TEST(ReadCommand, EverySettingsWordFindsItsButton) {
  TempDir dir;
  std::ofstream(dir.file("script")) << "goto 1 1\nsettings large medium\nshot medium\n";
  const ReadRun run = readSample(dir, "--script " + dir.file("script"));
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("medium chapter 1 page "), std::string::npos) << run.out;
}

// A footnote left open when the script ends: the screen takes it and its book
// along, so the run ends cleanly with its output whole.
TEST(ReadCommand, AFootnoteLeftOpenEndsWithTheScreen) {
  TempDir dir;
  std::ofstream(dir.file("script")) << "goto 1 1\nfootnote 1\nwait 1\ngoto 3 0\nshot x\n";
  const ReadRun run = readSample(dir, "--device ipad --script " + dir.file("script"));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("x chapter 3 page 0 "), std::string::npos) << run.out;
}

struct BadScript {
  const char* what;
  const char* script;
  const char* message;
};
void PrintTo(const BadScript& c, std::ostream* out) { *out << c.what; }

// A bad script, a test each: each reads the sample book.
class ReadCommandBadScript : public ::testing::TestWithParam<BadScript> {};

TEST_P(ReadCommandBadScript, IsRefusedWithItsLine) {
  TempDir dir;
  std::ofstream(dir.file("script")) << GetParam().script;
  const ReadRun run = readSample(dir, "--script " + dir.file("script"));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find(GetParam().message), std::string::npos) << run.out;
}

const BadScript kBadScripts[] = {
    {"an unknown verb", "fly 1 2\n", "line 1: unknown verb 'fly'"},
    {"a page past the chapter", "goto 1 99\n", "line 1: no page 99 in chapter 1"},
    {"a shot out of the directory", "shot ../escape\n", "line 1: shot NAME"},
    {"a tap without numbers", "\n# fine\ntap here there\n", "line 3: tap X Y"},
    {"a middle tap with a place", "center 10 10\n", "line 1: center"},
    {"a knob past the end", "knob 1.5\n", "line 1: knob P (0 to 1)"},
    {"a selection without its end", "select 10 10\n", "line 1: select X1 Y1 X2 Y2 [hold]"},
    {"a lift with no finger down", "lift\n", "line 1: lift"},
    {"a menu choice with no menu", "menu copy\n", "line 1: no menu on screen"},
    {"an unknown menu item", "goto 1 1\nselect 80 224 80 224\nmenu fly\n", "line 3: menu underline|"},
    {"an auxiliary item that is not there", "goto 1 1\nselect 80 224 265 224\nmenu aux 1\n",
     "line 3: no auxiliary item 1"},
    {"a footnote mark that is not there", "goto 1 1\nfootnote 3\n", "line 2: no footnote mark 3 on the page"},
    {"a setting the panel lacks", "settings sepia\n", "line 1: settings [light|dark|small|medium|large|xlarge]"},
};
INSTANTIATE_TEST_SUITE_P(ReadCommand, ReadCommandBadScript, ::testing::ValuesIn(kBadScripts),
                         [](const auto& info) { return testNameOf(info.param.what); });

TEST(ReadCommand, RefusesBadArguments) {
  TempDir dir;
  EXPECT_EQ(runCommand(qorExecutable() + " read " + sourceDir() + "/resources/sample/book 2>&1", nullptr, true), 2);
  EXPECT_EQ(readSample(dir, "--device toaster").status, 1);
  // Options of a works reading are refused for a book directory.
  for (const char* worksOnly : {"--location 1,2,3,4,5", "--chapter-id 1001", "--loading-phases"}) {
    const ReadRun run = readSample(dir, worksOnly);
    EXPECT_EQ(run.status, 2) << worksOnly;
    EXPECT_NE(run.out.find("goes with --works"), std::string::npos) << worksOnly << ": " << run.out;
  }
}

// `qor read --works`: the fixture's works 1 (the sample book) of the signed-in
// reader, downloaded from a `qor serve` of the test's own by the reader screen.
class ReadWorksCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(served.started()) << served.serve().text();
    int status = -1;
    const std::string out = runQor("login --user reader --password-stdin < " + served.password(), &status);
    ASSERT_EQ(status, 0) << out;
  }

  ReadRun read(const std::string& options) {
    ReadRun run;
    run.status = runCommand(qorExecutable() + " read --works 1 --shots " + dir.file("shots") + " " + options + " 2>&1",
                            &run.out, true);
    return run;
  }

  ServedHome served;
  TempDir dir;
};

// One device profile each: the book downloads, opens, is bookmarked and
// underlined, saves its position and reopens on the page.
struct ReadWorksDevice {
  const char* test;  // the test's name
  const char* name;
  int rightEdge, middle;
  const char* title;  // a drag across chapter 1's title
};

void PrintTo(const ReadWorksDevice& device, std::ostream* out) { *out << device.name; }

class ReadWorksOnDevice : public ::testing::TestWithParam<ReadWorksDevice> {};

TEST_P(ReadWorksOnDevice, DownloadsOpensBookmarksUnderlinesSavesAndReopensOnThePage) {
  const ReadWorksDevice& profile = GetParam();
  // A home and a server of its own: the works downloads.
  ServedHome home;
  ASSERT_TRUE(home.started());
  int status = -1;
  runQor("login --user reader --password-stdin < " + home.password(), &status);
  ASSERT_EQ(status, 0);
  TempDir dir;
  TempDir shots;
  // The first reading shows the introduction: the first tap fades it, the second turns the page.
  std::ofstream(dir.file("script")) << "shot beginning\ntap " << profile.rightEdge << " " << profile.middle
                                    << "\nwait 1\ntap " << profile.rightEdge << " " << profile.middle
                                    << "\nshot chapter\npull\nshot bookmarked\nselect " << profile.title
                                    << "\nshot selected\nmenu underline\nwait 1\nshot underlined\nresign\nreopen\n"
                                       "shot reopened\n";
  ReadRun run;
  run.status = runCommand(qorExecutable() + " read --works 1 --device " + profile.name + " --shots " + shots.path() +
                              " --script " + dir.file("script") + " 2>&1",
                          &run.out, true);
  ASSERT_EQ(run.status, 0) << run.out;
  // Not yet on the device: the loading view came first.
  EXPECT_EQ(pagePicturesIn(shots.path()), (std::set<std::string>{"loading.png", "beginning.png", "chapter.png",
                                                             "bookmarked.png", "selected.png", "underlined.png",
                                                             "reopened.png"}));
  EXPECT_NE(run.out.find("beginning chapter 0 page 0 "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("chapter chapter 1 page 0 "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("reopened chapter 1 page 0 "), std::string::npos) << run.out;
  // The screen's statistics are taken as in the app, and nothing else is said
  // at warning level or worse.
  EXPECT_EQ(warningLines(run.out), std::vector<std::string>{});
  // No goldens of the loading view, whose percentage depends on how far the
  // download got, nor of the page right after the underline, which is drawn
  // again while the menu fades; the reopened page shows the underline.
  for (const std::string shot : {"chapter", "bookmarked", "selected", "reopened"}) {
    expectPictureMatchesGolden(shots.file(shot + ".png"), "read/works-" + shot + "-" + profile.name + ".png");
  }
  // The pull left a bookmark and the menu an underline of the title; leaving
  // saved the position of chapter 1 (package 1001) and sent it up.
  const std::string notes = runQor("notes 1", &status);
  EXPECT_EQ(status, 0) << notes;
  EXPECT_NE(notes.find("bookmark 1001 100 0: The Harbour"), std::string::npos) << notes;
  EXPECT_NE(notes.find("underline 1001 100 0 100 10: The Harbour"), std::string::npos) << notes;
  const std::string progress = runQor("progress 1", &status);
  EXPECT_NE(progress.find("this device: package 1001 "), std::string::npos) << progress;
  EXPECT_NE(progress.find("(uploaded)"), std::string::npos) << progress;
}

INSTANTIATE_TEST_SUITE_P(ReadWorksCommandTest, ReadWorksOnDevice,
                         ::testing::Values(ReadWorksDevice{"phone", "iphone-4.7", 363, 333, "30 176 200 176"},
                                           ReadWorksDevice{"tablet", "ipad", 756, 512, "60 195 245 195"}),
                         [](const ::testing::TestParamInfo<ReadWorksDevice>& info) { return info.param.test; });

TEST(ReadWorksLoadingTest, AHeldDownloadShowsWaitingThenThePercentageThenTypesetting) {
  // Each package stalls for two seconds after 20,000 bytes: long enough for a
  // picture of the percentage, short enough for the download to go on.
  ServedHome home({"--hold-package-after", "20000", "--hold-seconds", "2"});
  ASSERT_TRUE(home.started()) << home.serve().text();
  int status = -1;
  runQor("login --user reader --password-stdin < " + home.password(), &status);
  ASSERT_EQ(status, 0);
  TempDir dir;
  std::ofstream(dir.file("script")) << "shot opened\n";
  ReadRun run;
  run.status = runCommand(qorExecutable() + " read --works 1 --loading-phases --shots " + dir.file("shots") +
                              " --script " + dir.file("script") + " 2>&1",
                          &run.out, true);
  ASSERT_EQ(run.status, 0) << run.out;
  // The wait before the first bytes may be over before the view first looks.
  std::set<std::string> pictures = pagePicturesIn(dir.file("shots"));
  pictures.erase("loading-waiting.png");
  EXPECT_EQ(pictures, (std::set<std::string>{"loading.png", "loading-typesetting.png", "opened.png"}));
  const size_t waiting = run.out.find("loading-waiting chapter -1 ");
  const size_t percentage = run.out.find("loading chapter -1 ");
  const size_t typesetting = run.out.find("loading-typesetting chapter -1 ");
  ASSERT_NE(percentage, std::string::npos) << run.out;
  if (waiting != std::string::npos) {
    EXPECT_LT(waiting, percentage) << run.out;
  }
  EXPECT_LT(percentage, typesetting) << run.out;
  EXPECT_NE(run.out.find("opened chapter 0 page 0 "), std::string::npos) << run.out;
}

TEST_F(ReadWorksCommandTest, OpensAtTheChapterOrLocationGiven) {
  std::ofstream(dir.file("script")) << "shot here\n";
  ReadRun run = read("--chapter-id 1002 --script " + dir.file("script"));
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("here chapter 2 page 0 "), std::string::npos) << run.out;
  run = read("--chapter-id 1002 --location 3,300,0,300,0 --script " + dir.file("script"));
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("here chapter 3 page 0 "), std::string::npos) << run.out;
}

// The beginning page takes no bookmark: the pull says so at once.
TEST_F(ReadWorksCommandTest, APullWhereNoBookmarkGoesFailsWithAMessage) {
  std::ofstream(dir.file("script")) << "shot beginning\npull\n";
  const ReadRun run = read("--script " + dir.file("script"));
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("beginning chapter 0 page 0 "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("line 2: pull: the page in view is not a page of text"), std::string::npos) << run.out;
}

TEST_F(ReadWorksCommandTest, RefusesBadWorksOptions) {
  struct Case {
    const char* options;
    const char* message;
  } cases[] = {
      {"--works 0", "'0' is not a works id"},
      {"--works x1", "'x1' is not a works id"},
      {"--works 1 --location 1,2,3", "'1,2,3' is not five whole numbers C,B,O,B2,O2 (--location)"},
      {"--works 1 --chapter-id -3", "'-3' is not a whole number (--chapter-id)"},
  };
  for (const Case& c : cases) {
    const ReadRun run = read(c.options);
    EXPECT_EQ(run.status, 2) << c.options << ": " << run.out;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << c.options << ": " << run.out;
  }
  // Nobody signed in.
  int status = -1;
  runQor("logout", &status);
  const ReadRun run = read("");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("not signed in"), std::string::npos) << run.out;
}

}  // namespace
