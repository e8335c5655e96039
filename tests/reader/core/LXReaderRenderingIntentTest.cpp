/*
 * Attaches reader data to pages, selections and layers through free functions and checks how long
 * it lasts. Each tag is independent of the others, reads as a "nothing" value until set, and can
 * be cleared back to that value. The tagged object owns what is attached, so the data is released
 * together with it or when the tag is cleared.
 */
#include "reader/core/context/LXReaderRenderingIntent.h"

#include <gtest/gtest.h>

#include "platform/uikit/CALayer.h"
#include "reader/core/context/LXReaderAnnotation.h"
#include "reader/core/context/LXReaderContext.h"
#include "vxkit/VXEntity.h"
#include "vxkit/VXFont.h"
#include "vxkit/VXLayoutEngine.h"
#include "vxkit/VXStyleSheet.h"

namespace {

// A page of one short paragraph: enough to carry tags.
Ref<VXPage> blankPage() {
  Ref<VXEntity> entity = VXEntity::entity();
  entity->beginParagraphWithStyleNames("", ~uint64_t{0});
  entity->appendInlineText("tag", "");
  entity->endParagraph();
  entity->makeImmutable();
  auto sheet = VXStyleSheet::styleSheetWithLastResort({{VXFontAttributeName, VXFont::fontWithName("DejaVuSans", 14, 72, 1)}});
  Ref<VXLayoutEngine> engine = VXLayoutEngine::initWithEntity(entity, sheet, {200, 200}, 1);
  // The layout runs inside this expectation, so page 0 is fetched only after the engine has laid
  // out the text.
  EXPECT_TRUE(engine && engine->layout());
  return engine->pageAtIndex(0);
}

// The "nothing" value depends on the kind of tag: LXReaderQorNotFound for indexes, null for single
// objects and an empty optional for collections.
TEST(LXReaderRenderingIntent, APageReadsAllOnesAndNothingUntilTagged) {
  Ref<VXPage> page = blankPage();
  EXPECT_EQ(lx_reader_chapterIndex(*page), LXReaderQorNotFound);
  EXPECT_EQ(lx_reader_pageIndex(*page), LXReaderQorNotFound);
  EXPECT_EQ(lx_reader_backgroundColor(*page), nullptr);
  EXPECT_EQ(lx_reader_context(*page), nullptr);
  EXPECT_FALSE(lx_reader_underlineSelectionMnemonics(*page));
  EXPECT_FALSE(lx_reader_selectionRects(*page));
  EXPECT_FALSE(lx_reader_annotations(*page));
}

TEST(LXReaderRenderingIntent, TagsAreSetClearedAndReplacedWhole) {
  Ref<VXPage> page = blankPage();
  lx_reader_setChapterIndex(*page, 4);
  lx_reader_setPageIndex(*page, 9);
  EXPECT_EQ(lx_reader_chapterIndex(*page), 4u);
  EXPECT_EQ(lx_reader_pageIndex(*page), 9u);
  // Writing LXReaderQorNotFound is how an index is cleared. The page index stays at 9, since the
  // two tags do not affect each other.
  lx_reader_setChapterIndex(*page, LXReaderQorNotFound);
  EXPECT_EQ(lx_reader_chapterIndex(*page), LXReaderQorNotFound);
  EXPECT_EQ(lx_reader_pageIndex(*page), 9u);

  LXReaderAnnotations annotations{LXReaderAnnotation::initWithAnnotationIdentifier("A-1", {2, 7, 0, 7, 12})};
  lx_reader_setAnnotations(*page, annotations);
  // Grows the local list after it was handed over. The page still reports one annotation, so a
  // later change has to be set again to reach it.
  annotations.push_back(LXReaderAnnotation::initWithAnnotationIdentifier("A-2", {}));
  ASSERT_TRUE(lx_reader_annotations(*page));
  EXPECT_EQ(lx_reader_annotations(*page)->size(), 1u) << "the page keeps its own copy";
  // An empty list and nullopt are different states: the first still reads as a value, and only the
  // second removes the tag.
  lx_reader_setAnnotations(*page, LXReaderAnnotations{});
  ASSERT_TRUE(lx_reader_annotations(*page));
  EXPECT_TRUE(lx_reader_annotations(*page)->empty()) << "set but empty is not unset";
  lx_reader_setAnnotations(*page, std::nullopt);
  EXPECT_FALSE(lx_reader_annotations(*page));

  CGPath outline;
  outline.addRect({{10, 20}, {100, 18}});
  auto storage = VXPlaceholderTextSelection::initWithStartLocation({0, 1}, {0, 9});
  lx_reader_setSelectionRects(*page, LXReaderSelectionRects{{outline, storage}});
  ASSERT_TRUE(lx_reader_selectionRects(*page));
  // The outline is compared by value, while the selection next to it must be the very object that
  // was passed in.
  EXPECT_EQ(lx_reader_selectionRects(*page)->at(0).first, outline);
  EXPECT_EQ(lx_reader_selectionRects(*page)->at(0).second, storage);
  lx_reader_setUnderlineSelectionMnemonics(*page, LXReaderSelectionMnemonics{});
  EXPECT_TRUE(lx_reader_underlineSelectionMnemonics(*page));
}

TEST(LXReaderRenderingIntent, TagsGoWithTheirObjects) {
  auto annotation = LXReaderAnnotation::initWithAnnotationIdentifier("A-1", {});
  Weak<LXReaderAnnotation> weakAnnotation = annotation;
  Ref<VXPage> page = blankPage();
  lx_reader_setAnnotations(*page, LXReaderAnnotations{annotation});
  // Drops the test's own reference, which leaves the page as the annotation's sole owner.
  // Destroying the page must then expire the weak reference.
  annotation.reset();
  EXPECT_FALSE(weakAnnotation.expired()) << "the page holds its annotations";
  page.reset();
  EXPECT_TRUE(weakAnnotation.expired());
  // A new page that happens to reuse the address starts untagged.
  for (int i = 0; i < 8; ++i) {
    // Each page dies at the end of its pass, so the allocator may hand the same address to the
    // next one. Tags looked up by address alone and left behind would show up here.
    Ref<VXPage> fresh = blankPage();
    EXPECT_FALSE(lx_reader_annotations(*fresh));
    lx_reader_setChapterIndex(*fresh, 1);
  }
}

// The chapter tag belongs to one selection object. A copy starts with no tag, so code that copies
// a selection has to set the chapter again.
TEST(LXReaderRenderingIntent, ASelectionKeepsItsOwnChapterTag) {
  Ref<VXPage> page = blankPage();
  Ref<VXTextSelection> selection = VXTextSelection::init();
  EXPECT_EQ(lx_reader_chapterIndex(*selection), LXReaderQorNotFound);
  lx_reader_setChapterIndex(*selection, 3);
  EXPECT_EQ(lx_reader_chapterIndex(*selection), 3u);
  EXPECT_EQ(lx_reader_chapterIndex(*selection->copy()), LXReaderQorNotFound) << "a copy is a new selection";
  lx_reader_setChapterIndex(*page, 3);
  EXPECT_EQ(lx_reader_chapterIndex(*page), 3u) << "page and selection tags are apart";
}

// Creation fills in only the identifier and the location. The mnemonic info stays null and the
// effective index stays LXReaderQorNotFound until something sets them.
TEST(LXReaderAnnotation, ANewAnnotationIsNotPlaced) {
  const LXReaderExternalLocation location{2, 7, 0, 9, 4};
  auto annotation = LXReaderAnnotation::initWithAnnotationIdentifier("5F0C-11", location);
  EXPECT_EQ(annotation->annotationIdentifier(), "5F0C-11");
  EXPECT_EQ(annotation->externalLocation(), location);
  EXPECT_EQ(annotation->mnemonicInfo(), nullptr);
  EXPECT_EQ(annotation->effectiveMnemonicIndex(), LXReaderQorNotFound);
  annotation->setEffectiveMnemonicIndex(2);
  EXPECT_EQ(annotation->effectiveMnemonicIndex(), 2u);
}

TEST(LXReaderAnnotation, ABadgeLayerFindsItsAnnotation) {
  auto layer = CALayer::layer();
  EXPECT_EQ(lx_reader_annotation(*layer), nullptr);
  auto annotation = LXReaderAnnotation::initWithAnnotationIdentifier("A-1", {});
  Weak<LXReaderAnnotation> weak = annotation;
  lx_reader_setAnnotation(*layer, annotation);
  // From here the layer holds the only strong reference, so the annotation can still be read.
  // Setting null further down releases it, as the expired weak reference shows.
  annotation.reset();
  ASSERT_NE(lx_reader_annotation(*layer), nullptr) << "the layer keeps it";
  EXPECT_EQ(lx_reader_annotation(*layer)->annotationIdentifier(), "A-1");
  lx_reader_setAnnotation(*layer, nullptr);
  EXPECT_EQ(lx_reader_annotation(*layer), nullptr);
  EXPECT_TRUE(weak.expired());
}

}  // namespace
