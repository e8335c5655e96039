/*
 * Checks how compute_style picks each attribute of a text run from its own classes, the classes of
 * its containers and the last-resort style. The Styles fixture holds a hand-filled table and turns
 * class strings into the lists that compute_style expects. The results point into those styles,
 * which is why several tests compare addresses rather than values. Warnings are read back through
 * LogCapture, which must be created before the call it observes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "LogCapture.h"
#include "engine/model/EntityParagraphBuilder.h"
#include "engine/model/StyleResolution.h"
#include "engine/model/StyleSheet.h"

using namespace veltrix::model;

namespace {

// A table of styles made directly, and class lists parsed as the builder does.
struct Styles {
  std::unique_ptr<StyleTable> table = std::make_unique<StyleTable>();
  StyleRef last_resort = create_last_resort_style();

  Style& add(const char* name) {
    StyleRef style = create_style();
    // The reference is taken before the pointer is moved; the move hands over ownership but leaves
    // the style where it is, so callers can go on filling it in.
    Style& result = *style;
    table->insert(name, std::move(style));
    return result;
  }
  Style& add_colour(const char* name, uint32_t colour) {
    Style& style = add(name);
    style.foreground_color = std::make_unique<uint32_t>(colour);
    return style;
  }

  // The stack runs from the outermost container to the innermost. Views are made once the lists
  // are complete, because growing the vector would move the lists they refer to. The result points
  // into the table and the last resort, so it must not outlive this object.
  ResolvedStyle resolve(std::vector<const char*> stack, const char* own) {
    std::vector<ClassNames> lists;
    for (const char* list : stack) lists.push_back(parse_class_list(list));
    std::vector<ClassList> views(lists.begin(), lists.end());
    ClassNames own_names = parse_class_list(own);
    ResolvedStyle result;
    compute_style(&table, ClassStack(views), ClassList(own_names.data(), own_names.size()), last_resort.get(), result);
    return result;
  }
};

TEST(StyleResolution, OwnClassesOutrankContainersInnerOutrankOuterEarlierOutrankLater) {
  Styles styles;
  styles.add_colour("a", 1);
  styles.add_colour("b", 2);
  styles.add_colour("inner", 3);
  styles.add_colour("outer", 4);
  struct Case {
    std::vector<const char*> stack;
    const char* own;
    uint32_t colour;
  } cases[] = {
      {{}, "a, b", 1},
      {{}, "b, a", 2},
      {{"outer", "inner"}, "a", 1},
      {{"outer", "inner"}, "", 3},
      {{"outer", "inner, b"}, nullptr, 3},
      {{"inner", "outer"}, nullptr, 4},
      {{"outer"}, "unknown", 4},
      {{}, nullptr, 0xFF000000},
  };
  // With {"outer", "inner"} and no own class, the inner colour 3 wins; with "unknown" as own
  // class, the search moves on to the container and finds 4. When no class supplies a colour, the
  // last resort gives 0xFF000000.
  for (const Case& c : cases) {
    ResolvedStyle result = styles.resolve(c.stack, c.own);
    ASSERT_TRUE(result.foreground_color);
    EXPECT_EQ(*result.foreground_color, c.colour) << (c.own ? c.own : "(null)");
  }
}

TEST(StyleResolution, AttributesAreTakenOneByOneAndBoxAttributesFromTheFirstKnownClass) {
  Styles styles;
  Style& box = styles.add("box");
  *box.background_color = 0xFF112233;
  box.text_decoration = std::make_unique<uint8_t>(kTextDecorationUnderline);
  styles.add_colour("em", 7);
  ResolvedStyle result = styles.resolve({"box"}, "em");
  // The colour comes from "em", while the decoration, which "em" leaves unset, is found on "box".
  // Neither sets a paragraph style, so that one comes from the last resort.
  EXPECT_EQ(*result.foreground_color, 7u);
  EXPECT_EQ(*result.text_decoration, kTextDecorationUnderline);
  // "em" is known, so it decides the background: transparent.
  EXPECT_EQ(*result.background_color, 0u);
  EXPECT_EQ(result.padding, styles.table->find("em")->padding.get());
  EXPECT_EQ(result.paragraph_style, styles.last_resort->paragraph_style.get());
}

TEST(StyleResolution, UnknownAndEmptyNamesAreWarnedAbout) {
  Styles styles;
  Style& p = styles.add_colour("p", 5);
  *p.background_color = 9;
  LogCapture log;
  ResolvedStyle result = styles.resolve({"p"}, "x");
  EXPECT_EQ(*result.foreground_color, 5u);
  // The unknown "x" does not count as the first known class, so "p" decides the background.
  EXPECT_EQ(*result.background_color, 9u);
  EXPECT_EQ(log.count("compute_style: cannot find style matching class \"x\""), 1u);
  // A link's pseudo-class without a style of its own is no fault.
  ResolvedStyle link = styles.resolve({"p"}, "$url");
  EXPECT_EQ(*link.foreground_color, 5u);
  EXPECT_EQ(log.count_prefix("compute_style: cannot find style matching class"), 1u);

  // An empty name can only come from a node made outside the builder.
  ClassNames own;
  own.emplace_back();
  own.emplace_back("p", 1);
  ResolvedStyle again;
  compute_style(&styles.table, {}, ClassList(own.data(), own.size()), styles.last_resort.get(), again);
  // The empty name is reported and skipped; "p" behind it still supplies the colour.
  EXPECT_EQ(log.count("compute_style: encountered empty class name"), 1u);
  EXPECT_EQ(*again.foreground_color, 5u);
}

TEST(StyleResolution, WithoutNamedStylesEverythingComesFromTheLastResort) {
  Styles styles;
  std::unique_ptr<StyleTable> none;
  LogCapture log;
  std::vector<ClassNames> lists = {parse_class_list("a, b")};
  std::vector<ClassList> views(lists.begin(), lists.end());
  ResolvedStyle result;
  compute_style(&none, ClassStack(views), {}, styles.last_resort.get(), result);
  // A missing table is allowed: "a" and "b" are each reported as unknown, and the search ends at
  // the last resort.
  EXPECT_EQ(log.count_prefix("compute_style: cannot find style matching class"), 2u);
  EXPECT_EQ(result.vertical_alignment, styles.last_resort->vertical_alignment.get());
  EXPECT_EQ(result.foreground_color, styles.last_resort->foreground_color.get());
  EXPECT_EQ(result.inset, styles.last_resort->inset.get());
  EXPECT_FALSE(result.font);
  EXPECT_TRUE(result.url_link.is_absent());
  EXPECT_TRUE(result.email_link.is_absent());

  // A second capture starts at the present end of the log, so the two warnings above do not count
  // against it.
  LogCapture quiet;
  styles.resolve({}, nullptr);
  EXPECT_TRUE(quiet.messages().empty());
}

TEST(StyleResolution, CodeAndHeadlineFlagsComeFromNamesAlone) {
  Styles styles;
  struct Case {
    std::vector<const char*> stack;
    const char* own;
    uint8_t flags;
  } cases[] = {
      {{"-qor-headline1"}, "-qor-headline2", kIsHeadline},
      {{}, "-qor-headline1", kIsHeadline | kIsHeadline1},
      {{}, "-qor-headlines", kIsHeadline},
      {{}, "-qor-head", 0},
      {{}, "-qor-style-title", kIsHeadline},
      {{"-qor-code", "p"}, "span", kIsCode},
      {{}, "-qor-inline-code, -qor-headline1", kIsCode | kIsHeadline | kIsHeadline1},
      {{}, "-QOR-CODE", 0},
  };
  // The table stays empty, so the flags cannot come from styles. Any name starting with
  // "-qor-headline" gives kIsHeadline, even "-qor-headlines", but "-qor-head" is too short. A
  // container can supply kIsCode, yet "-qor-headline1" on a container does not give kIsHeadline1
  // to a "-qor-headline2" inside it.
  for (const Case& c : cases) {
    EXPECT_EQ(styles.resolve(c.stack, c.own).flags, c.flags) << c.own;
  }
}

}  // namespace
