// The style manager over the shipped presets: sheets, geometry, size stepping,
// the per-thread current manager and theme swaps while another thread reads.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/base/Font.h"
#include "engine/model/EntityParagraphBuilder.h"
#include "engine/model/StyleResolution.h"
#include "engine/model/StyleSheet.h"
#include "platform/foundation/DeviceProfile.h"
#include "reader/core/styles/LXReaderStyleManager.h"
#include "reader/core/styles/LXReaderStylePresets.h"

namespace {

// Exercises the style manager by changing its content type, theme and screen, then checking
// rectangles, delegate calls and the sheets it hands out. Sheets are compared by reference, so
// inequality means a new object was made, while identifier() tells which content style a sheet
// carries. The delegate records calls as strings in the order they arrive, and tests clear that
// list before a step whose calls they check separately. Managers start at Medium and Light, and
// several expectations count their steps from there.
struct RecordingDelegate : LXReaderStyleManagerDelegate {
  std::vector<std::string> calls;
  void readerStyleManagerWillInvalidateLayout(LXReaderStyleManager&) override { calls.push_back("will layout"); }
  void readerStyleManagerDidInvalidateLayout(LXReaderStyleManager&) override { calls.push_back("did layout"); }
  void readerStyleManagerWillInvalidateDisplay(LXReaderStyleManager&) override { calls.push_back("will display"); }
  void readerStyleManagerDidInvalidateDisplay(LXReaderStyleManager&) override { calls.push_back("did display"); }
};

// The pixel size of the font a run with the classes `own` gets inside a
// paragraph with the classes `paragraph`, as the engine resolves it.
uint64_t resolvedPixelSize(const Ref<VXStyleSheet>& sheet, const char* paragraph, const char* own) {
  using namespace veltrix::model;
  // The cast has no runtime check, so internalStyleSheet() must hand back the engine's StyleSheet.
  const auto* engineSheet = static_cast<const StyleSheet*>(sheet->internalStyleSheet());
  std::vector<ClassNames> lists{parse_class_list(paragraph)};
  std::vector<ClassList> views(lists.begin(), lists.end());
  ClassNames ownNames = parse_class_list(own);
  ResolvedStyle style;
  compute_style(&engineSheet->table(), ClassStack(views), ClassList(ownNames.data(), ownNames.size()),
                engineSheet->last_resort_ref().get(), style);
  // Zero stands for "no font resolved". A caller comparing two results must first rule it out, or
  // two failures would count as equal sizes.
  return style.font ? style.font->sized_face(0).pixel_size() : 0;
}

// Exact comparison is enough here because the expected coordinates are whole numbers, which
// doubles hold without rounding.
bool sameRect(CGRect a, CGRect b) {
  return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width &&
         a.size.height == b.size.height;
}

}  // namespace

TEST(LXReaderStyleManagerTest, ContentRectInsetsTheBoundsAndFlipsIntoTheScreen) {
  ScopedDeviceProfile device("iphone-4");  // 320 x 568
  // The order is top, left, bottom, right. Top and bottom differ so that a flipped y cannot be
  // mistaken for an unflipped one.
  UIEdgeInsets insets = UIEdgeInsetsMake(20, 15, 30, 15);
  CGRect bounds = CGRectMake(0, 0, 320, 568);
  // Width is 320 - 15 - 15 = 290 and height is 568 - 20 - 30 = 518; unflipped, y is the top inset.
  EXPECT_TRUE(sameRect(LXReaderStyleManager::contentRectForBounds(bounds, insets, false), CGRectMake(15, 20, 290, 518)));
  // Flipped, y is measured from the bottom of the screen: 568 - 20 - 518 = 30, the bottom inset.
  // With 100 x 100 bounds the height is 50, so y becomes 568 - 20 - 50 = 498.
  EXPECT_TRUE(sameRect(LXReaderStyleManager::contentRectForBounds(bounds, insets, true), CGRectMake(15, 30, 290, 518)));
  // The flip uses the screen's height whatever the bounds.
  EXPECT_TRUE(sameRect(LXReaderStyleManager::contentRectForBounds(CGRectMake(0, 0, 100, 100), insets, true),
                       CGRectMake(15, 498, 70, 50)));

  auto manager = LXReaderStyleManager::styleManager();
  UIEdgeInsets shipped = manager->contentInsets();
  EXPECT_EQ(shipped, LXReaderStylePresets::sharedPresets().contentStyleWithType(1)->contentInsets);
  EXPECT_TRUE(sameRect(manager->contentRectForScreenBounds(true),
                       LXReaderStyleManager::contentRectForBounds(bounds, shipped, true)));
}

TEST(LXReaderStyleManagerTest, TypeChangesTellTheDelegateAndSwapTheSheet) {
  auto manager = LXReaderStyleManager::styleManager();
  auto delegate = std::make_shared<RecordingDelegate>();
  manager->setDelegate(delegate);
  EXPECT_EQ(manager->description(), "LXReaderStyleManager<contentStyleType=Medium, themeStyleType=Light>");

  manager->setContentStyleType(LXReaderStyleContentStyleTypeMedium);
  EXPECT_TRUE(delegate->calls.empty()) << "no change, no call";

  // Changed before the sheet was asked for: told, and the first sheet is of the new type.
  manager->setContentStyleType(LXReaderStyleContentStyleTypeLarge);
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"will layout", "did layout"}));
  Ref<VXStyleSheet> large = manager->styleSheet();
  EXPECT_EQ(large->identifier(), "Large");
  // Without a change in between the manager returns the same object, which gives the inequality
  // after the theme change its meaning.
  EXPECT_EQ(manager->styleSheet(), large);

  // A theme change leaves the held sheet whole and gives later callers a new one.
  delegate->calls.clear();
  manager->setThemeStyleType(LXReaderStyleThemeStyleTypeDark);
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"will display", "did display"}));
  Ref<VXStyleSheet> dark = manager->styleSheet();
  EXPECT_NE(dark, large);
  EXPECT_EQ(dark->identifier(), "Large");
  EXPECT_EQ(large->identifier(), "Large");

  // An out-of-range type reads the Medium presets.
  manager->setContentStyleType(9);
  EXPECT_EQ(manager->styleSheet()->identifier(), "Medium");

  auto copy = manager->copy();
  // The manager stores 9 as given and falls back to Medium only when presets are looked up, so the
  // copy carries 9 too.
  EXPECT_EQ(copy->contentStyleType(), 9u);
  EXPECT_EQ(copy->themeStyleType(), LXReaderStyleThemeStyleTypeDark);
}

// Pages are laid out for the manager's screen, the main screen's when made; a
// screen of another size or scale is a layout change, told as a type change is,
// and the text rectangle and its flip follow it.
TEST(LXReaderStyleManagerTest, AnotherScreenIsALayoutChange) {
  auto manager = LXReaderStyleManager::styleManager();
  auto delegate = std::make_shared<RecordingDelegate>();
  manager->setDelegate(delegate);
  EXPECT_TRUE(sameRect(manager->screenBounds(), CGRectMake(0, 0, 375, 667)));
  EXPECT_EQ(manager->screenScale(), 2);
  const UIEdgeInsets insets = manager->contentInsets();
  // Holding this reference to the end keeps the old sheet alive, so a later sheet cannot reuse its
  // address and the final inequality is meaningful.
  Ref<VXStyleSheet> phone = manager->styleSheet();

  manager->setScreenBounds(CGRectMake(0, 0, 375, 667), 2);
  EXPECT_TRUE(delegate->calls.empty()) << "the same screen changes nothing";

  struct Case {
    CGRect bounds;
    double scale;
  };
  // The first case changes only the size and the second only the scale, so either one alone has to
  // count as a layout change.
  for (const Case& c : {Case{CGRectMake(0, 0, 667, 375), 2}, Case{CGRectMake(0, 0, 667, 375), 3}}) {
    delegate->calls.clear();
    manager->setScreenBounds(c.bounds, c.scale);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"will layout", "did layout"}));
    EXPECT_EQ(manager->screenScale(), c.scale);
    const CGRect text = manager->contentRectForScreenBounds();
    EXPECT_TRUE(sameRect(text, CGRectMake(insets.left, insets.top, 667 - insets.left - insets.right,
                                          375 - insets.top - insets.bottom)));
    // In a screen 375 high the flip gives 375 - top - (375 - top - bottom) = bottom. Using the
    // main screen's 667 would put the rectangle 292 too high.
    EXPECT_EQ(manager->contentRectForScreenBounds(true).origin.y, insets.bottom) << "flipped in its own screen";
  }
  EXPECT_NE(manager->styleSheet(), phone) << "faces made for the new scale";
  auto copy = manager->copy();
  EXPECT_TRUE(sameRect(copy->screenBounds(), CGRectMake(0, 0, 667, 375)));
  EXPECT_EQ(copy->screenScale(), 3);
}

TEST(LXReaderStyleManagerTest, ImageTextsTakeTheDarkSheetOfTheContentStyle) {
  auto manager = LXReaderStyleManager::styleManager();
  Ref<VXStyleSheet> light = manager->imageTextStyleSheet();
  EXPECT_NE(light, manager->styleSheet());
  EXPECT_EQ(light->identifier(), "Medium");
  EXPECT_EQ(manager->imageTextStyleSheet(), light);
  manager->setContentStyleType(LXReaderStyleContentStyleTypeLarge);
  // The content style replaces the cached legend sheet, while the theme change below must leave
  // that very object in place.
  EXPECT_EQ(manager->imageTextStyleSheet()->identifier(), "Large");
  // The legend's band is dark in either theme.
  Ref<VXStyleSheet> large = manager->imageTextStyleSheet();
  manager->setThemeStyleType(LXReaderStyleThemeStyleTypeDark);
  EXPECT_EQ(manager->imageTextStyleSheet(), large);
}

TEST(LXReaderStyleManagerTest, BoldInALegendOrAFootnoteChangesTheWeightOnly) {
  auto manager = LXReaderStyleManager::styleManager();
  struct Case {
    const char* text;
    Ref<VXStyleSheet> sheet;
    const char* paragraph;
  };
  for (LXReaderStyleContentStyleType type = LXReaderStyleContentStyleTypeSmall;
       type <= LXReaderStyleContentStyleTypeExtraLarge; ++type) {
    manager->setContentStyleType(type);
    // The array is rebuilt on each pass because sheets must be fetched after setContentStyleType;
    // fetched earlier, they would still carry the previous size.
    const Case cases[] = {
        {"a legend", manager->imageTextStyleSheet(), "-qor-image-text"},
        {"a footnote", manager->footnoteStyleSheet(), "-qor-footnote"},
        {"a body paragraph", manager->styleSheet(), ""},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.text) + " at size " + std::to_string(type));
      const uint64_t plain = resolvedPixelSize(c.sheet, c.paragraph, "");
      EXPECT_GT(plain, 0u);
      EXPECT_EQ(resolvedPixelSize(c.sheet, c.paragraph, "-qor-bold"), plain);
    }
    // The page's body keeps its own size; a legend is smaller.
    EXPECT_LT(resolvedPixelSize(manager->imageTextStyleSheet(), "-qor-image-text", "-qor-bold"),
              resolvedPixelSize(manager->styleSheet(), "", "-qor-bold"));
  }
}

TEST(LXReaderStyleManagerTest, FontSizeStepsWithinTheFourStyles) {
  auto manager = LXReaderStyleManager::styleManager();
  auto delegate = std::make_shared<RecordingDelegate>();
  manager->setDelegate(delegate);
  // Medium is two steps below the largest style, so two increases succeed and the third has
  // nowhere to go.
  EXPECT_TRUE(manager->increaseFontSize());
  EXPECT_EQ(manager->contentStyleType(), LXReaderStyleContentStyleTypeLarge);
  EXPECT_TRUE(manager->increaseFontSize());
  EXPECT_EQ(manager->contentStyleType(), LXReaderStyleContentStyleTypeExtraLarge);
  delegate->calls.clear();
  // A refused step returns false and leaves the delegate alone, so no layout is thrown away at
  // either end of the range for nothing.
  EXPECT_FALSE(manager->increaseFontSize());
  EXPECT_TRUE(delegate->calls.empty());
  manager->setContentStyleType(LXReaderStyleContentStyleTypeSmall);
  EXPECT_FALSE(manager->decreaseFontSize());
  EXPECT_FALSE(manager->canDecreaseFontSize());
}

TEST(LXReaderStyleManagerTest, CurrentManagersStackPerThread) {
  auto a = LXReaderStyleManager::styleManager();
  auto b = LXReaderStyleManager::styleManager();
  // This also requires that earlier tests in the process left no manager current on this thread.
  EXPECT_EQ(LXReaderStyleManager::currentStyleManager(), nullptr);
  a->becomeCurrent();
  b->becomeCurrent();
  EXPECT_EQ(LXReaderStyleManager::currentStyleManager(), b);
  // A new thread starts with no current manager even while `b` is current here. Joining at once
  // keeps the check between the two stack changes.
  std::thread([] { EXPECT_EQ(LXReaderStyleManager::currentStyleManager(), nullptr); }).join();
  // Resigning must run in the reverse order of becoming current; each resignation uncovers the
  // manager below.
  b->resignCurrent();
  EXPECT_EQ(LXReaderStyleManager::currentStyleManager(), a);
  a->resignCurrent();
  EXPECT_EQ(LXReaderStyleManager::currentStyleManager(), nullptr);

  // Resigning `a` while `b` is on top stops the process. The statement runs in a child process, so
  // this thread's own stack stays empty.
  EXPECT_DEATH(
      {
        a->becomeCurrent();
        b->becomeCurrent();
        a->resignCurrent();
      },
      "Encountered unbalanced becomeCurrent/resignCurrent invocations.");
}

TEST(LXReaderStyleManagerTest, AThemeSwapFromAnotherThreadKeepsEverySheetWhole) {
  auto manager = LXReaderStyleManager::styleManager();
  Ref<VXStyleSheet> first = manager->styleSheet();
  std::atomic<bool> done{false};
  std::thread typesetter([&] {
    // The manager has to become current inside the thread, since a becomeCurrent on the main
    // thread would not be seen here.
    manager->becomeCurrent();
    while (!done) {
      // The local reference keeps this sheet alive through both checks, even if the main thread
      // swaps the theme in the meantime.
      Ref<VXStyleSheet> sheet = LXReaderStyleManager::currentStyleManager()->styleSheet();
      ASSERT_NE(sheet->internalStyleSheet(), nullptr);
      ASSERT_EQ(sheet->identifier(), "Medium");
    }
    manager->resignCurrent();
  });
  // The manager starts Light and i = 0 asks for Dark, so each of the 20 calls is a real change.
  // The last, i = 19, is odd and ends on Light.
  for (int i = 0; i < 20; ++i) manager->setThemeStyleType(i % 2 ? LXReaderStyleThemeStyleTypeLight : LXReaderStyleThemeStyleTypeDark);
  // The flag must be set before the join, or the loop in the other thread would never end.
  done = true;
  typesetter.join();
  EXPECT_EQ(manager->themeStyleType(), LXReaderStyleThemeStyleTypeLight);
  // Returning to Light does not bring back the first Light sheet: a theme change drops the held
  // sheet rather than keeping one per theme.
  EXPECT_NE(manager->styleSheet(), first);
  EXPECT_EQ(first->identifier(), "Medium");
}
