// The shipped style presets bundle: its form, its version stamp and its fonts.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "engine/base/VTFont.h"
#include "tests/support/BundleVersion.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

std::string presetsBundle() { return sourceDir() + "/resources/app.bundle/LXReaderStylePresets.bundle"; }

// Callers that leave format out get just the content; the XML check passes a pointer and reads it
// after the call.
Value readPlist(const std::string& name, NSPropertyListFormat* format = nullptr) {
  return NSPropertyListSerialization::propertyListWithContentsOfFile(presetsBundle() + "/" + name, format);
}

// Spliced into file names, so "Small" stands for ContentStyle_Small.plist. Three tests loop over
// this array, so a new content style has to be listed here to be checked.
const char* const kContentStyles[] = {"Small", "Medium", "Large", "ExtraLarge"};

// The class names the entity builder attaches.
const char* const kStyleClasses[] = {
    "-qor-quote", "-qor-bold", "-qor-indent", "-qor-first-line-indent", "-qor-right", "-qor-center", "-qor-large",
    "-qor-x-large", "-qor-xx-large", "-qor-style-title", "-qor-style-subtitle", "-qor-style-author",
    "-qor-style-translator", "-qor-style-meta-container-after", "-qor-image-text", "-qor-headline1", "-qor-headline2",
    "-qor-headline3", "-qor-headline4", "-qor-headline5", "-qor-headline6", "-qor-code", "-qor-image-thumbnail",
    "-qor-image-text-summarized", "-qor-footnote-image", "-qor-footnote", "-qor-strikethrough", "-qor-regular-script",
    "-qor-inline-code",
};

// The styles the presets derive from the base size and line height themselves.
const std::set<std::string> kDerivedStyles = {
    "-qor-headline1", "-qor-headline2", "-qor-headline3", "-qor-headline4", "-qor-headline5", "-qor-headline6",
    "-qor-style-title", "-qor-style-meta-container-after",
};


}  // namespace

TEST(ReaderStylePresetsBundleTest, TheVersionIsTheDigestOfTheOtherFiles) {
  std::string version = readTextFile(presetsBundle() + "/.version");
  // The stamp is read raw, so a trailing newline would make it 41 characters and stop the test
  // here, before the comparisons that need the bare digest.
  ASSERT_EQ(version.size(), 40u) << "no line end after the 40 characters";
  EXPECT_EQ(version, bundleVersionOf(presetsBundle()))
      << "the presets changed without a new version: run tools/stamp_bundle.py on it";

  // The committed script writes the same stamp, and a changed file changes it.
  TempDir dir;
  // The script stamps the bundle it is given, so it gets a copy and the checkout stays as it was.
  // Without the recursive option fs::copy takes the files directly in the folder but none from its
  // subfolders.
  fs::copy(presetsBundle(), dir.file("copy.bundle"));
  ASSERT_EQ(runCommand("/usr/bin/python3 " + sourceDir() + "/tools/stamp_bundle.py " +
                       dir.file("copy.bundle")),
            0);
  EXPECT_EQ(readTextFile(dir.file("copy.bundle/.version")), version);
  // One space after the end of the document changes the bytes but not the settings, so this shows
  // that the digest follows raw bytes. It is recomputed with bundleVersionOf, since the copy's
  // .version still holds the earlier stamp.
  writeTextFile(dir.file("copy.bundle/ThemeStyle_Dark.plist"),
                readTextFile(dir.file("copy.bundle/ThemeStyle_Dark.plist")) + " ");
  EXPECT_NE(bundleVersionOf(dir.file("copy.bundle")), version);
}

TEST(ReaderStylePresetsBundleTest, EveryPropertyListIsAnXmlDictionary) {
  // With the four content styles added below, seven lists are checked.
  std::vector<std::string> names = {"ThemeStyle_Light.plist", "ThemeStyle_Dark.plist", "FontTraits.plist"};
  for (const char* style : kContentStyles) names.push_back(std::string("ContentStyle_") + style + ".plist");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    NSPropertyListFormat format{};
    Value plist = readPlist(name, &format);
    // These checks carry on after a failure, so one bad list does not hide the next.
    EXPECT_TRUE(plist.isDictionary());
    EXPECT_EQ(format, NSPropertyListXMLFormat_v1_0);
  }
  for (const char* theme : {"Light", "Dark"}) {
    Value plist = readPlist(std::string("ThemeStyle_") + theme + ".plist");
    EXPECT_TRUE(plist["textColor"].isString());
    EXPECT_TRUE(plist["backgroundColor"].isString());
    EXPECT_TRUE(plist["namedStyles"].isDictionary());
  }
}

TEST(ReaderStylePresetsBundleTest, ContentStylesNameEveryStyleClassAndANegativeBaseLineHeight) {
  for (const char* style : kContentStyles) {
    SCOPED_TRACE(style);
    Value plist = readPlist(std::string("ContentStyle_") + style + ".plist");
    ASSERT_TRUE(plist.isDictionary());
    for (const char* key : {"contentInsets", "fontTraitName", "fontSymbolicTrait", "fontSize",
                            "minLineHeightMultiple", "naturalLineHeightMultiple", "allowsJustification",
                            "allowsHyphenation", "optimizesLegibility", "namedStyles"}) {
      // Looking for the key itself accepts a value of false or 0: allowsHyphenation may be off,
      // but it must be written out.
      EXPECT_NE(plist.find(key), nullptr) << key;
    }
    // Strictly below zero: a preset with 0 or a positive multiple fails.
    EXPECT_LT(plist["minLineHeightMultiple"].asDouble(), 0);
    EXPECT_GT(plist["fontSize"].asDouble(), 0);
    const Value& named = plist["namedStyles"];
    for (const char* name : kStyleClasses) {
      // A class passes if the preset names it or the derived set does. So -qor-bold must stand in
      // all four presets, while -qor-headline1 may be absent from them.
      EXPECT_TRUE(named.find(name) || kDerivedStyles.count(name)) << name;
    }
  }
}

TEST(ReaderStylePresetsBundleTest, EveryFontOfTheTraitsIsFoundByTheEngine) {
  Value traits = readPlist("FontTraits.plist");
  ASSERT_TRUE(traits["traits"].isDictionary());
  // Asked for by name because no content style has to use it, so the loop over the used traits
  // might not reach it.
  ASSERT_NE(traits["traits"].find("ui-default"), nullptr);
  std::set<std::string> usedTraits;
  for (const char* style : kContentStyles) {
    usedTraits.insert(readPlist(std::string("ContentStyle_") + style + ".plist")["fontTraitName"].string());
  }
  for (const std::string& trait : usedTraits) EXPECT_NE(traits["traits"].find(trait), nullptr) << trait;

  std::set<std::string> names;
  for (const auto& [family, description] : traits["families"].dictionaryItems()) {
    // A family that has no italic face, say, can leave that key out and is passed over. Names
    // shared between families collapse in the set.
    for (const char* key : {"postscriptName", "postscriptBoldName", "postscriptItalicName", "postscriptBoldItalicName"})
      if (const Value* name = description.find(key)) names.insert(name->string());
  }
  // Keeps the loop below from passing on an empty or nearly empty list.
  EXPECT_GE(names.size(), 10u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    VTFont* font = VTFontCreateWithName(name.c_str(), 16, 72, 2);
    // A null font has to end the test before its name is asked for. Returning here leaks nothing,
    // since there is no font to release.
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(std::string(VTFontGetPostScriptName(font)), name) << "no stand-in from the fallback chain";
    VTRelease(font);
  }
}
