/*
 * Compares the layout values chosen for a device with expected tables. Each constants object is
 * flattened into an array, so one comparison covers its values, and the class name is checked
 * beside them. Profiles come from the named list or are built by hand for screens outside it. The
 * last test covers the shared object, which must outlive a change of profile.
 */
#include "ui/look/LXLayoutConstants.h"

#include <gtest/gtest.h>

#include <array>

#include "platform/foundation/DeviceProfile.h"

namespace {

using Values = std::array<double, 17>;

// The order here is the order of kSmall and kLarge, and withPageInset relies on pageInset being at
// index 5. A table with too few numbers still compiles, its tail filled with zeros.
Values valuesOf(const LXLayoutConstants& c) {
  return {c.buttonLengthSmall(),   c.buttonLengthLarge(),         c.coverWidthSmall(),
          c.coverWidthMedium(),    c.coverHeightSmall(),          c.pageInset(),
          c.defaultContentInset(), c.smallContentInset(),         c.subInfoTextSize(),
          c.infoTextSize(),        c.textSize(),                  c.sectionTitleFontSize(),
          c.actionSheetMargin(),   c.actionSheetButtonMarginLeft(), c.actionSheetButtonsMargin(),
          c.manageSubscriptionCellPadding(), c.sectionTitleMargin()};
}

const Values kSmall = {30, 37, 30, 55, 45, 13, 15, 10, 12, 13, 15, 16, 15, 35, 10, 12, 15};
const Values kLarge = {32, 39, 35, 62, 52.5, 15, 17, 12, 13, 14, 16, 17, 17, 37, 11, 14, 17};

// The array is taken by value, so kLarge itself stays unchanged.
Values withPageInset(Values values, double inset) {
  values[5] = inset;
  return values;
}

// Width stays 320 whatever the height, so callers vary height and scale alone.
DeviceProfile phone(double height, double scale) {
  DeviceProfile p;
  p.name = "test";
  p.idiom = DeviceProfile::kIdiomPhone;
  p.screenWidth = 320;
  p.screenHeight = height;
  p.scale = scale;
  return p;
}

TEST(LXLayoutConstantsTest, EveryProfileGetsTheValuesOfItsClass) {
  struct Case {
    const char* profile;
    const char* className;
    Values values;
  } cases[] = {
      {"iphone-3.5", "LXLayoutConstantsIPhone", kSmall},
      {"iphone-4", "LXLayoutConstantsIPhone", kSmall},
      {"iphone-4.7", "LXLayoutConstantsIPhone6", kLarge},
      {"iphone-5.5", "LXLayoutConstantsIPhone6P", kLarge},
      {"ipad", "LXLayoutConstantsIPad", withPageInset(kLarge, 25)},
      {"ipad-retina", "LXLayoutConstantsIPad", withPageInset(kLarge, 25)},
      {"ipad-pro-12.9", "LXLayoutConstantsIPad", withPageInset(kLarge, 25)},
      {"ipad-mini", "LXLayoutConstantsIPad", withPageInset(kLarge, 25)},
      {"iphone-5-ios7", "LXLayoutConstantsIPhone", kSmall},
  };
  // A profile added to the list fails here until it gets a row above.
  ASSERT_EQ(std::size(cases), DeviceProfile::all().size());
  for (const Case& c : cases) {
    Ref<LXLayoutConstants> constants = LXLayoutConstants::constantsForProfile(*DeviceProfile::named(c.profile));
    EXPECT_EQ(constants->className(), c.className) << c.profile;
    EXPECT_EQ(valuesOf(*constants), c.values) << c.profile;
  }
}

TEST(LXLayoutConstantsTest, ScreensWithoutAProfile) {
  // No key joins a height to "@3x": a 667-point phone of scale 3 is a 5.5-inch one.
  EXPECT_EQ(LXLayoutConstants::constantsForProfile(phone(667, 3))->className(), "LXLayoutConstantsIPhone6P");
  EXPECT_EQ(LXLayoutConstants::constantsForProfile(phone(736, 3))->className(), "LXLayoutConstantsIPhone6P");
  EXPECT_EQ(LXLayoutConstants::constantsForProfile(phone(568, 2))->className(), "LXLayoutConstantsIPhone");
  // A phone of scale 1 matches no key and takes the small phones' values.
  Ref<LXLayoutConstants> fallback = LXLayoutConstants::constantsForProfile(phone(480, 1));
  EXPECT_EQ(fallback->className(), "LXLayoutConstantsIPhone");
  EXPECT_EQ(valuesOf(*fallback), kSmall);
}

TEST(LXLayoutConstantsTest, TheSharedObjectIsChosenOnceAndKept) {
  const Ref<LXLayoutConstants>& shared = LXLayoutConstants::sharedConstants();
  ASSERT_NE(shared, nullptr);
  // A copy of the name taken before the switch: shared is a reference, so comparing with it alone
  // could miss a replaced object.
  std::string chosen = shared->className();
  {
    // The other profile belongs to a different class than the chosen one, so choosing again would
    // change the name.
    ScopedDeviceProfile other(chosen == "LXLayoutConstantsIPad" ? "iphone-4" : "ipad");
    EXPECT_EQ(LXLayoutConstants::sharedConstants(), shared);
    EXPECT_EQ(LXLayoutConstants::sharedConstants()->className(), chosen);
  }
}

}  // namespace
