/*
 * Looks fonts up by name in registries filled from a made-up system list, from app fonts and from
 * fontconfig. The system list brings names and paths without opening files; a lookup goes from a
 * name or alias to a file in the cache, then to a face and a size. Several files may claim one
 * name, so the tests tell which one answered by its face count, 3 for the collection and 1 for the
 * single font. Other tests follow the fallback lists kept for each mix of bold and italic.
 */
#include "engine/base/FontRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/fixtures/fonts/TestFonts.h"

using namespace veltrix::font;

namespace {

// A registry whose "system" fonts are the test fonts, on its own file cache.
struct TestRegistry {
  explicit TestRegistry(SystemFontList system = {}) : registry(system, files) {}
  // Declared before the registry because members are built in this order and the registry is given
  // the cache. A test can then read from it how many files the lookups opened.
  FontFileCache files;
  FontRegistry registry;
};

SystemFontList testSystemFonts() {
  SystemFontList system;
  system.files.push_back({testFontPath("QorTest.ttc"), {"QorTest-Regular", "QorTest-Bold", "QorTest-Italic"}});
  // Listed like any installed font, although the engine refuses the file. That shows only when a
  // lookup opens it.
  system.files.push_back({testFontPath("QorTestColor.ttf"), {"QorTestColor-Regular"}});
  // The middle name belongs to no file in this list and has to vanish from the fallback names.
  system.cascades[SystemFontList::style_index(false, false)] = {"QorTest-Regular", "NotInstalled", "QorTest-Bold"};
  system.cascades[SystemFontList::style_index(true, false)] = {"QorTest-Bold"};
  return system;
}

TEST(FontRegistryTest, FindsRegisteredFacesByPostScriptName) {
  TestRegistry t(testSystemFonts());
  auto bold = t.registry.find_face("QorTest-Bold", true, 12, 72, 2);
  ASSERT_TRUE(bold);
  EXPECT_STREQ(bold->face().postscript_name(), "QorTest-Bold");
  // 12 points at 72 dpi and scale 2: 12 * 72 * 2 / 72 = 24.
  EXPECT_EQ(bold->pixel_size(), 24u);
  EXPECT_TRUE(bold->face().flags() & kFontFaceBold);
  EXPECT_FALSE(t.registry.find_face("Unknown", true, 12, 72, 2));
  EXPECT_FALSE(t.registry.find_face(nullptr, true, 12, 72, 2));
  // System fonts are known by name without opening a file.
  EXPECT_EQ(t.files.files_opened(), 1u);
}

TEST(FontRegistryTest, AnAppFontRegisteredLaterReplacesTheSystemFontOfTheSameName) {
  TestRegistry t(testSystemFonts());
  // The name is looked up before the app font arrives, so the later registration must also win
  // over an answer already given.
  EXPECT_EQ(t.registry.find_face("QorTest-Regular", true, 12, 72, 1)->face().face_count(), 3u);
  t.registry.register_font_at_path(testFontPath("QorTest-Regular.ttf").c_str());
  EXPECT_EQ(t.registry.find_face("QorTest-Regular", true, 12, 72, 1)->face().face_count(), 1u);
}

TEST(FontRegistryTest, AnUnusableFileRegisteredLaterDoesNotHideAnEarlierOne) {
  SystemFontList system = testSystemFonts();
  // The latest claim to this name leads to a refused file, so the lookup has to go on to the
  // collection registered before it.
  system.files.push_back({testFontPath("QorTestColor.ttf"), {"QorTest-Bold"}});
  TestRegistry t(system);
  auto bold = t.registry.find_face("QorTest-Bold", true, 12, 72, 1);
  ASSERT_TRUE(bold);
  EXPECT_EQ(bold->face().face_count(), 3u);  // from the collection
}

// Fontconfig lists the sound faces of a collection whose other face is
// damaged, while the engine refuses such a file whole. When fontconfig lists a
// good copy of a name and such a damaged one, its order (which follows the
// directories' paths) decides which one is registered last. Either order must
// find the face: a registry that answered from the last registration alone
// failed in one of them, and a test font directory once made a test fail
// now and then that way.
TEST(FontRegistryTest, ADamagedCopyListedByFontconfigDoesNotHideAGoodOne) {
  TempDir good, damaged, cache;
  ASSERT_EQ(runCommand("cp '" + testFontPath("QorTest.ttc") + "' '" + good.path() + "/'"), 0);
  std::string bytes = readTextFile(testFontPath("QorTest.ttc"));
  ASSERT_GT(bytes.size(), 20u);
  // The second face's offset points past the end of the file.
  const uint32_t past = uint32_t(bytes.size() + 4096);
  // The offsets are stored with the highest byte first: byte 16 gets the top eight bits and byte
  // 19 the lowest.
  for (int i = 0; i < 4; ++i) bytes[16 + i] = char(past >> (24 - 8 * i));
  writeTextFile(damaged.file("QorTestDamaged.ttc"), bytes);
  writeTextFile(cache.file("fonts.conf"),
                "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n  <cachedir>" +
                    cache.path() + "</cachedir>\n  <dir>" + good.path() + "</dir>\n  <dir>" + damaged.path() +
                    "</dir>\n</fontconfig>\n");
  SystemFontList system;
  {
    // Fontconfig finds its configuration through this variable, so the list must be read before
    // the block ends. The cache directory in that file keeps the run away from the user's own font
    // cache.
    ScopedEnvironmentVariable config("FONTCONFIG_FILE", cache.file("fonts.conf").c_str());
    system = SystemFontCache::read(sourceDir() + "/resources/veltrix/system-fonts.conf");
  }
  size_t listings = 0;
  for (const auto& [path, names] : system.files) {
    listings += std::count(names.begin(), names.end(), "QorTest-Regular");
  }
  // If fontconfig listed just one of the copies, reversing the order below would prove nothing.
  ASSERT_EQ(listings, 2u);  // the good copy and the damaged one
  for (bool reversed : {false, true}) {
    // The list is reversed in place, and each pass builds a new registry, so no answer is carried
    // over from the first order.
    if (reversed) std::reverse(system.files.begin(), system.files.end());
    TestRegistry t(system);
    auto regular = t.registry.find_face("QorTest-Regular", true, 12, 72, 1);
    ASSERT_TRUE(regular) << (reversed ? "reversed" : "fontconfig's order");
    EXPECT_EQ(regular->face().face_count(), 3u);
  }
}

TEST(FontRegistryTest, RegisteringAFileWithoutUsableFacesChangesNothing) {
  TestRegistry t;
  t.registry.register_font_at_path(testFontPath("QorTestNameless.ttf").c_str());
  t.registry.register_font_at_path(testFontPath("missing.ttf").c_str());
  t.registry.register_font_at_path(nullptr);
  // Neither the nameless font, the missing file nor the null path leaves a name behind, and the
  // registry goes on accepting fonts afterwards.
  EXPECT_FALSE(t.registry.is_registered("QorTestNameless-Regular"));
  t.registry.register_font_at_path(testFontPath("QorTestZh.ttf").c_str());
  EXPECT_TRUE(t.registry.find_face("Qor Test Zh", true, 12, 72, 1));
}

TEST(FontRegistryTest, AnAliasOpensItsTargetFace) {
  TestRegistry t(testSystemFonts());
  t.registry.add_alias("Headline", "QorTest-Bold");
  auto face = t.registry.find_face("Headline", true, 12, 72, 1);
  ASSERT_TRUE(face);
  // The face reports the name of its target; the alias exists in the registry alone.
  EXPECT_STREQ(face->face().postscript_name(), "QorTest-Bold");
}

TEST(FontRegistryTest, AFileWithoutUsableFacesIsOpenedOnlyOnce) {
  TestRegistry t(testSystemFonts());
  EXPECT_FALSE(t.registry.find_face("QorTestColor-Regular", true, 12, 72, 1));
  EXPECT_FALSE(t.registry.find_face("QorTestColor-Regular", true, 12, 72, 1));
  // The second lookup fails from what is remembered about the file, without opening it again.
  EXPECT_EQ(t.files.files_opened(), 1u);
}

TEST(FontRegistryTest, VerticalFacesAreMadeAnewWhileHorizontalOnesAreShared) {
  TestRegistry t;
  t.registry.register_font_at_path(testFontPath("QorTestVertical.ttf").c_str());
  t.registry.register_font_at_path(testFontPath("QorTest-Regular.ttf").c_str());
  auto h1 = t.registry.find_face("QorTestVertical-Regular", true, 12, 72, 1);
  auto h2 = t.registry.find_face("QorTestVertical-Regular", true, 12, 72, 1);
  auto v1 = t.registry.find_face("QorTestVertical-Regular", false, 12, 72, 1);
  auto v2 = t.registry.find_face("QorTestVertical-Regular", false, 12, 72, 1);
  ASSERT_TRUE(h1 && h2 && v1 && v2);
  // The two results may be different sized faces, so the underlying faces are compared by address:
  // one shared for horizontal layout, a new one per request for vertical.
  EXPECT_EQ(&h1->face(), &h2->face());
  EXPECT_NE(&v1->face(), &v2->face());
  EXPECT_FALSE(v1->face().is_horizontal());
  // In vertical layout the advance is the step down the column, here a full em.
  EXPECT_DOUBLE_EQ(v1->face().advance(v1->face().has_glyph('A')), 1.0);
  // Without vertical metrics there is no vertical face.
  EXPECT_FALSE(t.registry.find_face("QorTest-Regular", false, 12, 72, 1));
}

TEST(FontRegistryTest, FallbackListsHoldRegisteredCascadeNamesThenInsertedFiles) {
  TestRegistry t(testSystemFonts());
  using Names = std::vector<std::string>;
  // The cascade's order is kept and the name without a registered file is dropped.
  EXPECT_EQ(t.registry.system_fallback_names(false, false), (Names{"QorTest-Regular", "QorTest-Bold"}));
  EXPECT_EQ(t.registry.system_fallback_names(true, false), (Names{"QorTest-Bold"}));
  EXPECT_EQ(t.registry.system_fallback_names(false, true), Names{});

  // This font is appended to all four lists, behind the names from the cascade, and is registered
  // under its name as well.
  t.registry.insert_system_fallback_font_at_path(testFontPath("QorTestVertical.ttf").c_str());
  EXPECT_EQ(t.registry.system_fallback_names(false, false),
            (Names{"QorTest-Regular", "QorTest-Bold", "QorTestVertical-Regular"}));
  EXPECT_EQ(t.registry.system_fallback_names(true, false), (Names{"QorTest-Bold", "QorTestVertical-Regular"}));
  EXPECT_EQ(t.registry.system_fallback_names(false, true), (Names{"QorTestVertical-Regular"}));
  EXPECT_EQ(t.registry.system_fallback_names(true, true), (Names{"QorTestVertical-Regular"}));
  EXPECT_TRUE(t.registry.is_registered("QorTestVertical-Regular"));

  // Each face of a collection goes to the list of its own style only.
  TestRegistry c;
  c.registry.insert_system_fallback_font_at_path(testFontPath("QorTest.ttc").c_str());
  EXPECT_EQ(c.registry.system_fallback_names(false, false), (Names{"QorTest-Regular"}));
  EXPECT_EQ(c.registry.system_fallback_names(true, false), (Names{"QorTest-Bold"}));
  EXPECT_EQ(c.registry.system_fallback_names(false, true), (Names{"QorTest-Italic"}));
  // The collection has no bold italic face, so that list stays empty.
  EXPECT_EQ(c.registry.system_fallback_names(true, true), Names{});
}

TEST(SystemFontCacheTest, InstalledFontsAndCascadesFromFontconfigAndTheConfiguration) {
  const SystemFontList system =
      SystemFontCache::read(sourceDir() + "/resources/veltrix/system-fonts.conf");
  bool sawDejaVu = false;
  for (const auto& [path, names] : system.files) {
    for (const std::string& name : names) {
      // PostScript names contain no spaces, so a space here would mean that a family or full name
      // had been read instead.
      EXPECT_EQ(name.find(' '), std::string::npos) << name;
      if (name == "DejaVuSans") sawDejaVu = path == latinFontPath();
    }
  }
  EXPECT_TRUE(sawDejaVu);
  const struct {
    bool bold, italic;
    const char* ui;
  } styles[] = {{false, false, "DejaVuSans"},
                {true, false, "DejaVuSans-Bold"},
                {false, true, "DejaVuSans-Oblique"},
                {true, true, "DejaVuSans-BoldOblique"}};
  TestRegistry t(system);
  for (const auto& s : styles) {
    // The list starts with the interface font in the matching style, followed by a face that must
    // hold Chinese characters.
    const auto names = t.registry.system_fallback_names(s.bold, s.italic);
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], s.ui);
    auto cjk = t.registry.find_face(names[1].c_str(), true, 12, 72, 1);
    ASSERT_TRUE(cjk) << names[1];
    EXPECT_NE(cjk->face().has_glyph(0x4E2D), 0u) << names[1];
    // The first font may not come up again further down the list.
    EXPECT_EQ(std::count(names.begin(), names.end(), names[0]), 1);
  }
}

TEST(SystemFontCacheTest, AFontconfigWithoutFontsGivesAnEmptyList) {
  TempDir dir;
  writeTextFile(dir.file("fonts.conf"),
                "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n  <cachedir>" +
                    dir.path() + "</cachedir>\n</fontconfig>\n");
  const char* previous = std::getenv("FONTCONFIG_FILE");
  // Copied before setenv, which may invalidate the pointer from getenv. Whether the variable was
  // set at all is told by the pointer, so an unset one is removed again afterwards and not left
  // empty.
  const std::string saved = previous ? previous : "";
  setenv("FONTCONFIG_FILE", dir.file("fonts.conf").c_str(), 1);
  const SystemFontList system = SystemFontCache::read(sourceDir() + "/resources/veltrix/system-fonts.conf");
  if (previous) {
    setenv("FONTCONFIG_FILE", saved.c_str(), 1);
  } else {
    unsetenv("FONTCONFIG_FILE");
  }
  EXPECT_TRUE(system.files.empty());
  // With no installed fonts, none of the names from the configuration may remain in a cascade.
  for (const auto& cascade : system.cascades) EXPECT_TRUE(cascade.empty());
  // A registry of no system fonts still serves the app's own.
  TestRegistry t(system);
  t.registry.register_font_at_path(testFontPath("QorTest-Regular.ttf").c_str());
  EXPECT_TRUE(t.registry.find_face("QorTest-Regular", true, 12, 72, 1));
  EXPECT_TRUE(t.registry.system_fallback_names(false, false).empty());
}

TEST(SystemFontCacheTest, AMissingConfigurationLeavesFontconfigsOrder) {
  TempDir dir;
  const SystemFontList system = SystemFontCache::read(dir.file("none.conf"));
  // The configuration file shapes the cascades but is not needed to find fonts: without it the
  // files are still listed and the first cascade is still filled.
  EXPECT_FALSE(system.files.empty());
  EXPECT_FALSE(system.cascades[0].empty());
}

}  // namespace
