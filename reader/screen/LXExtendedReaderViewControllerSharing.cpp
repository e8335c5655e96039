// The app's reader screen: sharing and copying a passage, an illustration, an
// annotation, the column chapter on screen or the works.
#include "data/LXWeixinWorks.h"
#include "data/LXWorks.h"
#include "reader/core/chapter/LXChapter.h"
#include "reader/screen/LXExtendedReaderHost.h"
#include "reader/screen/LXExtendedReaderSharing.h"
#include "reader/screen/LXExtendedReaderViewController.h"
#include "reader/screen/LXReaderPassageCopy.h"
#include "platform/foundation/NSBundle.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/share/LXShareItemMaker.h"
#include "ui/widgets/LXNumberConversion.h"

namespace {

// Turns what is selected or on screen into an item for the share sheet, and has
// LXExtendedReaderHost present the sheet. Illustrations, annotations, column chapters and whole
// works pass through showShareSheet; a passage goes to LXExtendedReaderSharePassage with an
// equivalent presenting callback, and copying hands its text to LXReaderCopyPassage. The handlers
// take their data from the extended context or the works context and stop early, or do with less,
// when one is absent. Each sheet's anchor rectangle has to be in the coordinates of the view
// passed along with it.
constexpr const char* kShareFailureText =
    "Failed to share publication, please check your network connectivity and try again later.";

// The frame of a button in another view's coordinates.
CGRect frameOfButtonInView(UIView& button, const UIView& view) {
  // A frame is expressed in the superview's coordinates, so the conversion starts there; starting
  // from the button would count its origin twice. A button at (10, 20) in a bar at (0, 600) gives
  // (10, 620).
  Ref<UIView> superview = button.superview();
  return superview ? superview->convertRectToView(button.frame(), &view) : button.frame();
}

}  // namespace

void LXExtendedReaderViewController::showShareSheet(const Ref<LXActivityItemSource>& item, CGRect rect,
                                                    const Ref<UIView>& view, UIViewController& presenter) {
  // The callback holds the presenter strongly, so it still exists whenever the sheet is handed
  // over.
  Ref<UIViewController> from = presenter.selfAs<UIViewController>();
  LXShowShareSheet(item, static_cast<ZKThemeStyle>(lx_kitThemeStyle()), rect, view, presenter,
                                 [from](const Ref<UIViewController>& sheet) {
                                   LXExtendedReaderHost::shared()->showViewController(
                                       *from, sheet, LXExtendedReaderHost::Presentation::Present);
                                 });
}

bool LXExtendedReaderViewController::readerViewControllerDidRecommendExternalLocation(
    LXReaderViewController&, const LXReaderExternalLocation& passage, CGRect rect) {
  Ref<LXWorksContext> works = worksContext_;
  // Whether the view is loaded is tested first because asking for view() would load it. The result
  // is true even when no sheet can be shown.
  if (!works || !isViewLoaded()) return true;
  Ref<UIViewController> from = selfAs<UIViewController>();
  LXExtendedReaderSharePassage(*works, passage, static_cast<ZKThemeStyle>(lx_kitThemeStyle()), rect, view(), *this,
                               [from](const Ref<UIViewController>& sheet) {
                                 LXExtendedReaderHost::shared()->showViewController(
                                     *from, sheet, LXExtendedReaderHost::Presentation::Present);
                               });
  return true;
}

bool LXExtendedReaderViewController::readerViewControllerDidCopyExternalLocation(
    LXReaderViewController&, const LXReaderExternalLocation& passage, CGRect) {
  Ref<LXExtendedReaderContext> context = extendedContext();
  if (!context) return false;
  Ref<LXWorksContext> works = worksContext_;
  // Without a works context the copy still goes ahead, with no display string and only the
  // publication to work from.
  LXReaderCopyPassage(works ? works->displayStringWithExternalLocation(passage, true) : std::nullopt,
                      *context->publication(), static_cast<ZKThemeStyle>(lx_kitThemeStyle()));
  return true;
}

void LXExtendedReaderViewController::readerViewControllerDidRecommendImageWithBlockID(LXReaderViewController&,
                                                                                       uint64_t imageBlockID,
                                                                                       uint64_t chapterIndex,
                                                                                       UIView& button, CGPoint) {
  Ref<LXExtendedReaderContext> context = extendedContext();
  if (!context || !context->works() || !isViewLoaded()) return;
  Ref<LXWorks> works = context->works();
  // A column chapter's illustration is addressed by its package; a book's by the works alone.
  uint64_t chapterID = ~uint64_t{0};
  if (works->isComposite()) {
    // Chapter indexes count the placeholder chapters at the beginning, the package list does not:
    // with 2 placeholders, chapter 5 is packages[3].
    const uint64_t beginning = works->numberOfBeginningPlaceholderChapters();
    const std::vector<Value> packages = works->arrayOfPackageIDs();
    // The first test must stay in front: the values are unsigned, so chapter 1 minus 2
    // placeholders would wrap to a huge number. A placeholder chapter leaves chapterID at all
    // ones, meaning no chapter.
    if (chapterIndex >= beginning && chapterIndex - beginning < packages.size()) {
      const Value& package = packages[chapterIndex - beginning];
      if (package.isNumber() || package.isString()) chapterID = lx_unsignedLongLongValue(package);
    }
  }
  auto item = std::make_shared<_LXExtendedReaderIllusActivityItemSource>(
      works, imageBlockID, chapterID, context->expandedImageWithBlockID(imageBlockID, chapterIndex));
  // The image viewer is over the reader: the sheet comes from it.
  Ref<UIViewController> viewer = presentedViewController();
  UIViewController& presenter = viewer ? *viewer : *this;
  // The same view serves for converting the button's frame and for anchoring the sheet, so the two
  // agree whether the viewer or the reader presents.
  Ref<UIView> anchor = presenter.view();
  showShareSheet(item, frameOfButtonInView(button, *anchor), anchor, presenter);
}

void LXExtendedReaderViewController::readerViewControllerDidClickRecommendButton(LXReaderViewController&,
                                                                                 UIView& button, CGPoint) {
  Ref<LXExtendedReaderContext> context = extendedContext();
  if (!context || !context->works() || !isViewLoaded()) return;
  Ref<LXWorks> works = context->works();
  Ref<LXShareItemMaker> maker = LXShareItemMaker::shared();
  Ref<LXActivityItemSource> item;
  // A column shares the chapter on screen. If the index is out of range or the chapter is not an
  // LXChapter, item stays empty and the works is shared below instead.
  if (context->publication()->isCompositePublication()) {
    const uint64_t chapterIndex = externalLocation().chapterIndex;
    Ref<LXChapter> chapter;
    if (chapterIndex < context->numberOfChapters())
      chapter = std::dynamic_pointer_cast<LXChapter>(context->chapterAtIndex(chapterIndex));
    if (chapter) {
      // Both come from the session's start; without them the chapter cannot be described.
      if (columnID_ == ~uint64_t{0} || !publicationCoverImage_) {
        LXSimpleProgressHUD::showErrorWithStatus(NSBundle::mainBundle()->localizedStringForKey(kShareFailureText, ""),
                                                 static_cast<ZKThemeStyle>(lx_kitThemeStyle()));
        return;
      }
      item = maker->compositeChapterItem({chapter->chapterID(), chapter->chapterTitle(), chapter->chapterAuthor(),
                                          chapter->chapterAbstract(), columnID_,
                                          context->publication()->publicationTitle(), publicationCoverImage_,
                                          works->isSerial()});
    }
  }
  // Reached for a book, and for a column whose current chapter gave no item.
  if (!item) {
    const std::string title = works->title().value_or("");
    LXWeixinWorks plain;
    plain.title = title;
    // If lx_weixinWorks yields nothing, a record with only the title takes its place, so the item
    // can still be made.
    item = maker->worksItem({works->ID(), title, lx_weixinWorks(works).value_or(plain)}, std::nullopt);
  }
  if (!item) return;
  showShareSheet(item, frameOfButtonInView(button, *view()), view(), *this);
}

void LXExtendedReaderViewController::annotationCardDidShareAnnotation(UIViewController& card,
                                                                      const Ref<LXAnnotation>& annotation, CGRect rect) {
  // The annotation is dereferenced below to find its location, so a null one ends here without a
  // sheet.
  if (!annotation) return;
  auto item = std::make_shared<_LXExtendedReaderAnnotationActivityItemSource>(
      sharedWorksContext(), _externalLocationOfAnnotation(*annotation), annotation);
  // The card presents the sheet, not the reader beneath it, and rect is passed on unconverted, so
  // it must already be in the card view's coordinates.
  showShareSheet(item, rect, card.view(), card);
}
