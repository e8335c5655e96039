/*
 * Exercises the cells of the note list, the items they display and the section header, from text
 * formatting through measuring and frames to colours. Two helpers fill a database row and wrap it
 * in an item without saving it; the tests then measure the item with a cell or set it on one and
 * read the cell's views back. Expected heights and frames combine the cell's own metrics with a
 * few literal sizes, so changing a literal in the layout means changing it here too. Tests of
 * class defaults and of colours put the views in a key window and drain the main queue before they
 * look.
 */
#include "notes/LXBaseNoteCell.h"

#include <gtest/gtest.h>

#include "data/LXAnnotation.h"
#include "data/LXBookmark.h"
#include "notes/LXNoteSectionHeaderView.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/NSTimeZone.h"
#include "platform/sqlite/DBDatabase.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/ColorContrast.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// The row is looked up by UUID, so each case takes a UUID of its own to keep its fields from being
// overwritten. The type is 1 even where the note is missing or empty; what such an item shows
// follows from its text and not from a different type. Privacy 1 is expected to read as public and
// 0 as private.
Ref<LXNoteItem> annotationItem(const std::string& UUID, std::optional<std::string> note, int64_t privacy,
                               const std::string& passage = "The boats came in before dawn.") {
  Ref<LXAnnotation> row = DBDatabase::shared().findOrCreate<LXAnnotation>(Value(UUID));
  row->setNote(std::move(note));
  row->setPrivacy(privacy);
  row->setType(1);
  row->setContent(passage);
  return LXNoteItem::itemWithNote(row);
}

Ref<LXNoteItem> bookmarkItem(const std::string& UUID, const std::string& passage, const std::string& imageKey = "") {
  Ref<LXBookmark> row = DBDatabase::shared().findOrCreate<LXBookmark>(Value(UUID));
  row->setContent(passage);
  row->setImageKey(imageKey);
  row->setProgress(0.5f);
  return LXNoteItem::itemWithNote(row);
}

TEST(LXBaseNoteCell, ProgressIsAWholePercentageAndNoneWhenNegative) {
  struct Case {
    float progress;
    const char* shown;
  };
  // 0.456 is 45.6 per cent and rounds up to 46. The float nearest to 0.005 lies just below it, so
  // a hundred times its exact value is under one half and rounds to 0. NaN is not less than zero,
  // so a test for negative values alone would let it through.
  for (const Case& c : {Case{-1, ""}, Case{0, "0%"}, Case{0.456f, "46%"}, Case{1, "100%"}, Case{0.005f, "0%"},
                        Case{std::numeric_limits<float>::quiet_NaN(), ""}}) {
    SCOPED_TRACE(c.progress);
    EXPECT_EQ(LXBaseNoteCell::formattedProgress(c.progress), c.shown);
  }
}

TEST(LXBaseNoteCell, TheDateIsTheDayInTheDevicesZone) {
  // The default zone belongs to the whole process, so it is put back at the end. The checks are
  // EXPECT, which goes on after a failure and still reaches that last line.
  Ref<NSTimeZone> saved = NSTimeZone::defaultTimeZone();
  NSTimeZone::setDefaultTimeZone(NSTimeZone::timeZoneWithName("Asia/Shanghai"));
  // 23:30 on 31 December 2015 in Shanghai is 15:30 in UTC.
  EXPECT_EQ(LXBaseNoteCell::formattedTime(Date(1451575800)), "2015-12-31");
  // New York is five hours behind UTC in winter: 10:30 on the same day.
  NSTimeZone::setDefaultTimeZone(NSTimeZone::timeZoneWithName("America/New_York"));
  EXPECT_EQ(LXBaseNoteCell::formattedTime(Date(1451575800)), "2015-12-31");
  // Tokyo is nine hours ahead of UTC: 00:30 on the next day, which is also the next year.
  NSTimeZone::setDefaultTimeZone(NSTimeZone::timeZoneWithName("Asia/Tokyo"));
  EXPECT_EQ(LXBaseNoteCell::formattedTime(Date(1451575800)), "2016-01-01");
  NSTimeZone::setDefaultTimeZone(saved);
}

TEST(LXNoteItem, AnAnnotationWithoutTextShowsItsPassageAsAnUnderlineDoes) {
  struct Case {
    const char* what;
    Ref<LXNoteItem> item;
    const char* content;
    std::optional<std::string> excerpt;
    bool publicized;
  };
  // An excerpt exists only where the annotation has text of its own. Otherwise the passage moves
  // up into the content and the excerpt is absent, for missing and empty text alike. Being public
  // follows the privacy value whichever text is shown, and an item around no record still answers,
  // with empty text.
  const Case cases[] = {
      {"a bookmark", bookmarkItem("I-B", "Gulls"), "Gulls", std::nullopt, false},
      {"an annotation with text", annotationItem("I-A", "Mine", 1, "Gulls"), "Mine", "Gulls", true},
      {"an annotation with empty text", annotationItem("I-E", "", 1, "Gulls"), "Gulls", std::nullopt, true},
      {"an annotation without text", annotationItem("I-N", std::nullopt, 0, "Gulls"), "Gulls", std::nullopt, false},
      {"no record", LXNoteItem::itemWithNote(nullptr), "", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.item->content(), c.content);
    // Both sides are optionals, so an excerpt that is present but empty would not pass for an
    // absent one.
    EXPECT_EQ(c.item->excerpt(), c.excerpt);
    EXPECT_EQ(c.item->isPublicized(), c.publicized);
  }
}

TEST(LXBaseNoteCell, ANoteWithoutTextIsMeasuredAsAFixedBlock) {
  const LXBaseNoteCell::Metrics& m = LXBaseNoteCell::metrics();
  // The part of the height that does not depend on the note: a footer 14 high, the space above it
  // and the margins at top and bottom.
  const double frame = 14 + m.footerSpacing + 2 * m.verticalMargin;
  // The item is passed to sizeThatFits as an argument, so one cell measures every row here, the
  // annotation included, without being filled. The height of 1e9 leaves the result unbounded.
  Ref<LXBaseNoteCell> meter = LXBookmarkCell::create();
  // With no text the block is 160 high whether or not there is an image; the image band of 80 is
  // added only below text.
  for (const char* imageKey : {"", "image-1"}) {
    SCOPED_TRACE(imageKey);
    CGSize size = meter->sizeThatFits({375, 1e9}, *bookmarkItem("B-EMPTY", "", imageKey));
    EXPECT_EQ(size.width, 375);
    EXPECT_EQ(size.height, 160 + frame);
  }
  // Text with an image: the text, the band and the spacing between them.
  const double plain = meter->sizeThatFits({375, 1e9}, *bookmarkItem("B-TEXT", "Gulls")).height;
  const double imaged = meter->sizeThatFits({375, 1e9}, *bookmarkItem("B-IMAGE", "Gulls", "image-1")).height;
  // The height of a line depends on the font, so text is only compared with a lower bound, while
  // the image band can be checked exactly.
  EXPECT_GT(plain, frame);
  EXPECT_EQ(imaged - plain, 80 + m.imageSpacing);
  // A quoted passage adds its lines and the spacing above it.
  const double quoted = meter->sizeThatFits({375, 1e9}, *annotationItem("A-QUOTED", "Gulls", 1)).height;
  EXPECT_GT(quoted, plain + m.excerptSpacing);
}

TEST(LXBaseNoteCell, OnlyAPrivateAnnotationWithItsPassageShowsThePadlock) {
  struct Case {
    const char* what;
    Ref<LXNoteItem> item;
    bool padlock;
  };
  const Case cases[] = {
      {"a bookmark", bookmarkItem("B-1", "Gulls"), false},
      {"a public annotation", annotationItem("A-1", "Mine", 1), false},
      {"a private annotation", annotationItem("A-2", "Mine", 0), true},
      {"a private annotation without text", annotationItem("A-3", "", 0), false},
      {"nothing", nullptr, false},
  };
  // One cell goes through all the cases, so setItem also has to undo what the case before it
  // showed. The annotation without text follows the one with a padlock, which would reveal a
  // padlock or quote left visible.
  Ref<LXBaseNoteCell> cell = LXAnnotationCell::create();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cell->setItem(c.item);
    const Ref<UIImageView>& padlock = cell->privateNoteIndicator();
    // A null indicator counts as no padlock, so the cell need not have made one before a private
    // annotation is set.
    EXPECT_EQ(padlock && !padlock->isHidden(), c.padlock);
    // The quote shows in exactly two cases, the annotations with text of their own; without text
    // the passage stands in the content label instead.
    EXPECT_EQ(!cell->excerptLabel()->isHidden(), c.padlock || std::string(c.what) == "a public annotation");
  }
  // The cell is filled with a padlock and a quote first, so the checks below see prepareForReuse
  // take them away.
  cell->setItem(annotationItem("A-4", "Mine", 0));
  cell->prepareForReuse();
  EXPECT_TRUE(cell->privateNoteIndicator()->isHidden());
  EXPECT_TRUE(cell->excerptLabel()->isHidden());
  EXPECT_EQ(cell->contentLabel()->text(), "");
  EXPECT_EQ(cell->timeLabel()->text(), "");
}

TEST(LXBaseNoteCell, AnAnnotationCellShowsNoProgressIconOrImage) {
  Ref<LXBaseNoteCell> annotation = LXAnnotationCell::create();
  Ref<LXBaseNoteCell> bookmark = LXBookmarkCell::create();
  // These views are not merely hidden in an annotation cell: they have no superview, so they were
  // never added. The vector converts references to different view classes to one type for the
  // loop.
  for (Ref<UIView> view : std::vector<Ref<UIView>>{annotation->progressLabel(), annotation->iconView(),
                                                   annotation->noteImageView()})
    EXPECT_FALSE(view->superview());
  for (Ref<UIView> view : std::vector<Ref<UIView>>{bookmark->progressLabel(), bookmark->iconView(),
                                                   bookmark->noteImageView()})
    EXPECT_TRUE(view->superview());
}

TEST(LXBaseNoteCell, KindsAndStylesTakeTheirDefaultsInAWindow) {
  Ref<UIWindow> window = UIWindow::create(UIScreen::mainScreen()->bounds());
  window->makeKeyAndVisible();
  Ref<LXBaseNoteCell> light = LXLightBookmarkCell::create();
  Ref<LXBaseNoteCell> dark = LXDarkAnnotationCell::create();
  Ref<LXBaseNoteCell> plain = LXBaseNoteCell::create();
  // Kind and style defaults are checked only after the cells are in a window and the main queue
  // has run; a cell read straight after create might not have them yet.
  for (const Ref<LXBaseNoteCell>& cell : {light, dark, plain}) window->addSubview(cell);
  pumpMainUntilIdle();
  EXPECT_EQ(light->numberOfContentLines(), 3u);
  EXPECT_EQ(light->themeStyle(), 0u);
  // CGColor is compared by value, so the cell may hold another colour object than the function
  // returns.
  EXPECT_EQ(light->backgroundColor()->CGColor(), zk_lightBackgroundColor()->CGColor());
  EXPECT_TRUE(light->iconView()->image());
  EXPECT_EQ(dark->numberOfContentLines(), 3u);
  EXPECT_EQ(dark->themeStyle(), 1u);
  EXPECT_EQ(dark->backgroundColor()->CGColor(), zk_darkBackgroundColor()->CGColor());
  // The base class keeps 0, which a UILabel takes as no limit on its lines.
  EXPECT_EQ(plain->numberOfContentLines(), 0u);
  // An explicit setting beats the class's default.
  Ref<LXBaseNoteCell> own = LXLightUnderlineCell::create();
  // Set before the cell enters the window, which is when the default of 3 could overwrite it.
  own->setNumberOfContentLines(5);
  window->addSubview(own);
  pumpMainUntilIdle();
  EXPECT_EQ(own->numberOfContentLines(), 5u);
  // The one setting governs the quote's label as well as the note's text.
  EXPECT_EQ(own->excerptLabel()->numberOfLines(), 5);
}

TEST(LXBaseNoteCell, LaysTheFooterAtTheBottomAndTheQuoteUnderTheText) {
  Ref<LXBaseNoteCell> cell = LXAnnotationCell::create();
  Ref<LXNoteItem> item = annotationItem("A-LAYOUT", "Mine", 0);
  // The measured height becomes the cell's frame, so the frames below come out right only if
  // sizeThatFits and layoutSubviews count the same parts.
  const double height = cell->sizeThatFits({375, 1e9}, *item).height;
  cell->setItem(item);
  cell->setFrame({{0, 0}, {375, height}});
  // The cell is in no window that would run a layout pass, so the content view is sized by hand
  // and layoutSubviews called directly. Both frames have to be set before that call.
  cell->contentView()->setFrame(cell->bounds());
  cell->layoutSubviews();
  const LXBaseNoteCell::Metrics& m = LXBaseNoteCell::metrics();
  const CGRect time = cell->timeLabel()->frame();
  EXPECT_EQ(CGRectGetMaxY(time), height - m.verticalMargin);
  EXPECT_EQ(CGRectGetMinX(time), m.horizontalMargin);
  const CGRect excerpt = cell->excerptLabel()->frame();
  // The quote is indented by 10 to leave room for the bar at its left.
  EXPECT_EQ(CGRectGetMinX(excerpt), m.horizontalMargin + 10);
  // From the bottom up: margin, footer of 14, footer spacing, then the quote.
  EXPECT_EQ(CGRectGetMaxY(excerpt), height - m.verticalMargin - 14 - m.footerSpacing);
  const CGRect bar = cell->excerptBar()->frame();
  EXPECT_EQ(bar.size.width, 2);
  // The bar stands out 2 above the quote and 2 below it, hence 4 more in height.
  EXPECT_EQ(CGRectGetMinY(bar), CGRectGetMinY(excerpt) - 2);
  EXPECT_EQ(bar.size.height, excerpt.size.height + 4);
  // The note text's frame reaches down to the quote; its text is centred in it.
  const CGRect content = cell->contentLabel()->frame();
  EXPECT_EQ(CGRectGetMaxY(content), CGRectGetMinY(excerpt));
  // The frame starts one excerpt spacing above the margin to balance the spacing it covers at its
  // lower end. For text t high the quote begins at margin + t + spacing, so the frame is t + 2
  // spacings high, and text centred in it runs from the margin to one spacing above the quote.
  EXPECT_EQ(CGRectGetMinY(content), m.verticalMargin - m.excerptSpacing);
  const CGRect padlock = cell->privateNoteIndicator()->frame();
  EXPECT_EQ(CGRectGetMaxX(padlock), 375 - m.horizontalMargin);
}

// A colour with alpha as it shows over an opaque one.
CGColor over(const CGColor& top, const CGColor& below) {
  // For example, a channel of 1 at alpha 0.6 over a channel of 0.2 gives 0.6 + 0.08 = 0.68. The
  // alpha of the lower colour is not looked at, so it has to be opaque; the result has alpha 1 and
  // can serve as the lower colour of the next layer.
  auto mix = [&](double a, double b) { return a * top.alpha + b * (1 - top.alpha); };
  return {mix(top.red, below.red), mix(top.green, below.green), mix(top.blue, below.blue), 1};
}

// Every text of the dark notes table, as the classes' colour defaults give
// it, reads at 4.5:1 or better on what lies behind it.
TEST(LXBaseNoteCell, TheDarkTableReadsAtFourAndAHalfToOne) {
  Ref<UIWindow> window = UIWindow::create(UIScreen::mainScreen()->bounds());
  window->makeKeyAndVisible();
  const CGColor table = zk_darkBackgroundColor()->CGColor();
  struct Kind {
    const char* name;
    Ref<LXBaseNoteCell> cell;
  } kinds[] = {{"bookmark", LXDarkBookmarkCell::create()},
               {"underline", LXDarkUnderlineCell::create()},
               {"annotation", LXDarkAnnotationCell::create()}};
  for (const Kind& kind : kinds) window->addSubview(kind.cell);
  // An annotation with its note shows the quote too.
  kinds[2].cell->setItem(annotationItem("A-DARK", "Mine", 0));
  Ref<LXNoteSectionHeaderView> header = LXNoteSectionDarkHeaderView::create("sectionHeader");
  window->addSubview(header);
  pumpMainUntilIdle();
  // Hidden labels are skipped in the loop below, so without this check a quote that failed to show
  // would pass unmeasured.
  EXPECT_FALSE(kinds[2].cell->excerptLabel()->isHidden());
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    // Layers are mixed from the bottom up: the cell's background over the table first, then each
    // text colour over that result. Contrast is defined between opaque colours, so both have to be
    // flattened before they are compared.
    const CGColor background = over(kind.cell->backgroundColor()->CGColor(), table);
    for (const Ref<UILabel>& label : {kind.cell->contentLabel(), kind.cell->timeLabel(), kind.cell->progressLabel(),
                                      kind.cell->excerptLabel()}) {
      // An annotation cell never adds its progress label, and bookmarks and underlines have no
      // quote to show; colours nobody sees are not held to the ratio.
      if (!label->superview() || label->isHidden()) continue;
      EXPECT_GE(contrastRatio(over(label->textColor()->CGColor(), background), background), 4.5) << label->text();
    }
  }
  const CGColor headerBackground = over(header->contentBackgroundColor()->CGColor(), table);
  EXPECT_GE(contrastRatio(over(header->titleLabel()->textColor()->CGColor(), headerBackground), headerBackground), 4.5);
}

TEST(LXNoteSectionHeaderView, HairlinesLieOneDevicePixelApartAtTheBottom) {
  // The literal frames below hold only at this scale, where one device pixel is 0.5 points.
  ASSERT_EQ(UIScreen::mainScreen()->scale(), 2);
  Ref<UIWindow> window = UIWindow::create(UIScreen::mainScreen()->bounds());
  window->makeKeyAndVisible();
  Ref<LXNoteSectionHeaderView> header = LXNoteSectionLightHeaderView::create("sectionHeader");
  header->setFrame({{0, 0}, {375, 45}});
  window->addSubview(header);
  header->layoutSubviews();
  pumpMainUntilIdle();
  // In a header 45 high the gloss takes 44 to 44.5 and the shadow 44.5 to 45, so they touch
  // without overlapping and the shadow ends on the lower edge.
  EXPECT_EQ(header->glossLayer()->frame(), (CGRect{{0, 44}, {375, 0.5}}));
  EXPECT_EQ(header->shadowLayer()->frame(), (CGRect{{0, 44.5}, {375, 0.5}}));
  EXPECT_EQ(header->titleLabel()->textColor()->CGColor(), zk_blackColor()->CGColor());
  EXPECT_EQ(header->tintColor()->CGColor(), UIColor::clearColor()->CGColor());
  EXPECT_EQ(header->shadowLayer()->backgroundColor(), zk_lightGrayColor()->CGColor());
  Ref<LXNoteSection> untitled = LXNoteSection::sectionWithPackageID(1, "");
  header->configureWithSection(*untitled);
  EXPECT_EQ(header->titleLabel()->text(), "");
}

}  // namespace
