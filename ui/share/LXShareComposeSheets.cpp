/*
 * Builds the modal sheets that send a passage, a picture or an annotation out of the app, on top
 * of the compose sheet's text view, title bar and buttons. A create function makes the sheet and
 * hands it its data, and viewDidLoad later turns that data into an accessory or into text. For a
 * passage or a picture, confirm runs lx_submit, which goes through postSharedPiece and postShare
 * to the base's lx_post, and a good reply dismisses the sheet before the success status shows. The
 * annotation sheet instead fills the text view with its content and hands over to a stored
 * handler. The data has to be in place before the view loads, because loading reads it.
 */
#include "ui/share/LXShareComposeSheets.h"

#include <algorithm>
#include <cmath>

#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "app/LXNeighbours.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Unicode.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/LXLayoutConstants.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Applied when destination() is 1; for other destinations this code sets no limit.
constexpr uint64_t kShareSheetMaximumLength = 140;
// Shared by the title line and the picture below it, so a taller title line leaves less room for
// the picture.
constexpr double kIllusAccessoryHeight = 80;


// A sheet of the class registered under the name, else the plain one.
template <class T>
Ref<T> makeSheet() {
  Ref<T> sheet = LXNeighbours::make<T>(T::kClassName);
  return sheet ? sheet : std::make_shared<T>();
}

}  // namespace

// Turns the activity type into the number postSharedPiece sends along with the piece. A sheet
// without an activity, or with one of another type, gives 0.
uint64_t LXShareComposeSheet::destination() const {
  const std::string type = activity_ ? activity_->activityType() : "";
  if (type == ZKActivityTypePostToHalvik) return 1;
  if (type == ZKActivityTypePostToSinaWeibo) return 2;
  return 0;
}

// The base runs first because it creates the title label and the buttons used here; until then
// their accessors return nullptr.
void LXShareComposeSheet::viewDidLoad() {
  LXComposeViewController::viewDidLoad();
  // An empty key leaves the title as the base set it. Otherwise the activity's title fills the
  // localized pattern, or an empty string does when there is no activity.
  if (std::string key = titleKey(); !key.empty())
    titleLabel()->setText(lx_localizedFormat(key, activity_ ? activity_->activityTitle() : ""));
  // The sheet owns its buttons and they keep these handlers, so a strong reference here would form
  // a cycle and the sheet would never be freed.
  Weak<LXShareComposeSheet> weak = weakSelfAs<LXShareComposeSheet>();
  cancelButton()->addTarget(selfAs<UIResponder>(), "lx_dismiss", UIControlEventTouchUpInside,
                            [weak](UIResponder&, NSObject*, UIEvent*) {
                              if (auto self = weak.lock()) self->lx_dismiss();
                            });
  submitButton()->addTarget(selfAs<UIResponder>(), "lx_submit", UIControlEventTouchUpInside,
                            [weak](UIResponder&, NSObject*, UIEvent*) {
                              if (auto self = weak.lock()) self->lx_submit();
                            });
  if (destination() == 1) {
    setShouldLimitMessageLength(true);
    setMaximumLengthOfMessage(kShareSheetMaximumLength);
  }
}

// Asks the presenter to dismiss the sheet and passes the completion on to it. A sheet that nobody
// presents has nothing to dismiss, so its completion runs at once and callers can rely on it
// either way.
void LXShareComposeSheet::lx_dismissWithCompletion(std::function<void()> completion) {
  Ref<UIViewController> presenting = presentingViewController();
  if (!presenting) {
    // Calling an empty std::function throws, so a caller that passes no completion needs this
    // check.
    if (completion) completion();
    return;
  }
  presenting->dismissViewControllerAnimated(true, std::move(completion));
}

// Ends editing, then posts through lx_post, which keeps the buttons off until the reply arrives.
// On failure the sheet stays open with its text; on success it is dismissed and the status is
// shown from the dismissal's completion.
void LXShareComposeSheet::postShare(const std::function<void(PostReply reply)>& send) {
  view()->endEditing(true);
  Weak<LXShareComposeSheet> weak = weakSelfAs<LXShareComposeSheet>();
  lx_post(send, [weak] {
    Ref<LXShareComposeSheet> self = weak.lock();
    // The reply can come after the sheet has gone; then there is nothing to dismiss, and no
    // success status is shown either.
    if (!self) return;
    // Read while the sheet is still held, and copied into the completion, which therefore does not
    // need the sheet to be alive.
    const ZKThemeStyle style = self->hudThemeStyle();
    self->lx_dismissWithCompletion(
        [style] { LXSimpleProgressHUD::showSuccessWithStatus(lx_localizedString("Share succeeded"), style); });
  });
}

// Sends a piece of a works, given as a start and an end that each pair a paragraph with an offset,
// together with the typed message and the destination. Both outcomes of the request are reduced to
// the one bool that lx_post expects.
void LXShareComposeSheet::postSharedPiece(uint64_t worksID, uint64_t chapterID, uint64_t startParagraphID,
                                          uint64_t startOffset, uint64_t endParagraphID, uint64_t endOffset) {
  // Message and destination are taken before the post begins and copied into the closure, so the
  // request carries what stood in the sheet at the moment of confirming.
  const std::string text = message();
  const uint64_t to = destination();
  postShare([=](const PostReply& reply) {
    Teleport::tweetWorksPieceWithWorksID(
        LXAppContext::sharedContext()->apiSession(), worksID, chapterID, startParagraphID, startOffset, endParagraphID,
        endOffset, text, to, [reply](const auto&, const auto&, const Value&) { reply(true); },
        [reply](const auto&, const auto&, const auto&, const Value&) { reply(false); });
  });
}

// Puts the title into the localized bracket pattern as the first line. A null colour gives the
// passage without an underline.
Ref<NSAttributedString> lx_attributedPassageText(const std::string& worksTitle, const std::string& passage,
                                                 const Ref<UIColor>& underlineColor) {
  return lx_attributedPreviewText(lx_localizedFormat("<%@>", worksTitle), passage, underlineColor);
}

// Joins a first line and a passage with a line break in one small gray style. The underline covers
// the passage alone and is added only when a colour is given.
Ref<NSAttributedString> lx_attributedPreviewText(const std::string& firstLine, const std::string& passage,
                                                 const Ref<UIColor>& underlineColor) {
  const Ref<LXLayoutConstants> constants = LXLayoutConstants::constantsForProfile(DeviceProfile::current());
  // The default paragraph style is shared and immutable, so the spacing and truncation are set on
  // a copy.
  Ref<NSParagraphStyle> paragraph = NSParagraphStyle::defaultParagraphStyle()->mutableCopy();
  paragraph->lineSpacing = 6;
  paragraph->lineBreakMode = NSLineBreakByTruncatingTail;
  const std::string head = firstLine + "\n";
  NSAttributes attributes{{NSFontAttributeName, Ref<NSObject>(zk_systemFontOfSize(constants->infoTextSize()))},
                          {NSForegroundColorAttributeName, Ref<NSObject>(zk_grayColor())},
                          {NSParagraphStyleAttributeName, Ref<NSObject>(paragraph)}};
  if (underlineColor) attributes[NSUnderlineColorAttributeName] = Ref<NSObject>(underlineColor);
  Ref<NSMutableAttributedString> text = NSMutableAttributedString::create(head + passage, attributes);
  if (underlineColor) {
    // Attributed string ranges count UTF-16 units, while std::string counts bytes. With the head
    // "<é>" plus its line break, size() would be 5 but the UTF-16 length is 4; for the passage
    // "abc" the range is {4, 3}. Using the byte count would start the underline one character
    // late.
    const uint64_t start = utf8ToUtf16Lossy(head).size();
    text->addAttribute(NSUnderlineStyleAttributeName, 1.0, NSRange{start, text->length() - start});
  }
  return text;
}

// Adds an empty label of up to three lines to the accessory and returns it for the caller to fill.
// It is pinned to all four edges, so the height of the text plus the two small insets determines
// the accessory's height.
Ref<UILabel> lx_passageLabel(UIView& accessory) {
  const Ref<LXLayoutConstants> constants = LXLayoutConstants::constantsForProfile(DeviceProfile::current());
  Ref<UILabel> label = UILabel::create();
  label->setTranslatesAutoresizingMaskIntoConstraints(false);
  label->setNumberOfLines(3);
  // The label has to be in the accessory before the constraints are activated, since a constraint
  // between two views needs a common ancestor.
  accessory.addSubview(label);
  const double small = constants->smallContentInset();
  const double inset = constants->pageInset();
  zk_activateConstraints({
      zk_topAnchor(*label)->constraintEqualToAnchor(zk_topAnchor(accessory), small),
      zk_leadingAnchor(*label)->constraintEqualToAnchor(zk_leadingAnchor(accessory), inset),
      zk_trailingAnchor(*label)->constraintEqualToAnchor(zk_trailingAnchor(accessory), -inset),
      zk_bottomAnchor(*label)->constraintEqualToAnchor(zk_bottomAnchor(accessory), -small),
  });
  return label;
}

Ref<LXUnderlineShareViewController> LXUnderlineShareViewController::create(
    const Ref<ZKActivity>& activity, const Ref<LXWorks>& works, const std::string& content,
    const LXReaderExternalLocation& externalLocation) {
  auto sheet = makeSheet<LXUnderlineShareViewController>();
  sheet->initWithActivity(activity, works, content, externalLocation);
  return sheet;
}

// Stores the data and works out the chapter ID once, so that lx_submit can send it unchanged. The
// works may be null; the title is then empty.
void LXUnderlineShareViewController::initWithActivity(const Ref<ZKActivity>& activity, const Ref<LXWorks>& works,
                                                      const std::string& content,
                                                      const LXReaderExternalLocation& externalLocation) {
  setActivity(activity);
  works_ = works;
  content_ = content;
  externalLocation_ = externalLocation;
  // Stands for "no chapter ID". It remains, and is sent as it is, when the works is not composite
  // or the location does not lead to a numeric package ID.
  chapterID_ = ~0ull;
  if (works && works->isComposite()) {
    // The location counts the placeholder chapters before the packages.
    const std::vector<Value> packageIDs = works->arrayOfPackageIDs();
    // With 2 placeholder chapters, chapter index 5 gives package index 3. For chapter index 1 the
    // unsigned result wraps to a huge value, which is why the condition below compares the chapter
    // index with the placeholder count before the package list is read.
    const uint64_t index = externalLocation.chapterIndex - works->numberOfBeginningPlaceholderChapters();
    if (externalLocation.chapterIndex >= works->numberOfBeginningPlaceholderChapters() && index < packageIDs.size() &&
        packageIDs[index].isNumber())
      chapterID_ = packageIDs[index].asUInt64();
  }
  worksTitle_ = lx_shortenedWorksTitle(works ? works->title().value_or("") : "");
}

// The dark theme has its own underline colour; any other style value, including the initial 0,
// takes the light one.
Ref<NSAttributedString> LXUnderlineShareViewController::attributedContentLabelText() const {
  return lx_attributedPassageText(
      worksTitle_, content_, themeStyle() == ZKThemeStyleDark ? zk_darkUnderlineColor() : zk_lightUnderlineColor());
}

void LXUnderlineShareViewController::viewDidLoad() {
  LXShareComposeSheet::viewDidLoad();
  Ref<UIView> accessory = UIView::create(CGRectZero);
  contentLabel_ = lx_passageLabel(*accessory);
  contentLabel_->setAttributedText(attributedContentLabelText());
  setAccessoryView(accessory);
}

// Without a works there is no ID to send, so confirm does nothing and the sheet stays open. The
// first block and character index of the location mark the start of the piece, the second pair its
// end.
void LXUnderlineShareViewController::lx_submit() {
  if (!works_) return;
  postSharedPiece(works_->ID(), chapterID_, externalLocation_.blockID, externalLocation_.relativeCharacterIndex,
                  externalLocation_.blockID2, externalLocation_.relativeCharacterIndex2);
}

Ref<LXIllusPageShareViewController> LXIllusPageShareViewController::create(const Ref<ZKActivity>& activity,
                                                                           uint64_t paragraphID, uint64_t chapterID,
                                                                           uint64_t worksID,
                                                                           const std::string& worksTitle,
                                                                           const Ref<UIImage>& illus) {
  auto sheet = makeSheet<LXIllusPageShareViewController>();
  sheet->initWithActivity(activity, paragraphID, chapterID, worksID, worksTitle, illus);
  return sheet;
}

// Keeps the full title and prepares a shortened one for the line above the picture. The picture
// may be null; the sheet then shows that line alone.
void LXIllusPageShareViewController::initWithActivity(const Ref<ZKActivity>& activity, uint64_t paragraphID,
                                                      uint64_t chapterID, uint64_t worksID,
                                                      const std::string& worksTitle, const Ref<UIImage>& illus) {
  setActivity(activity);
  paragraphID_ = paragraphID;
  chapterID_ = chapterID;
  worksID_ = worksID;
  worksTitle_ = worksTitle;
  illus_ = illus;
  shareTitle_ = lx_localizedFormat("Taken from <%@>", lx_shortenedWorksTitle(worksTitle));
}

// Lays out a fixed-height accessory: one line of title at the top and, 2 points below it, a scroll
// view that takes the remaining height across the full width.
void LXIllusPageShareViewController::viewDidLoad() {
  LXShareComposeSheet::viewDidLoad();
  const Ref<LXLayoutConstants> constants = LXLayoutConstants::constantsForProfile(DeviceProfile::current());
  Ref<UIView> accessory = UIView::create(CGRectZero);
  zk_setActive(zk_heightAnchor(*accessory)->constraintEqualToConstant(kIllusAccessoryHeight), true);
  contentLabel_ = UILabel::create();
  contentLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
  contentLabel_->setNumberOfLines(1);
  contentLabel_->setText(shareTitle_);
  contentLabel_->setFont(zk_systemFontOfSize(constants->subInfoTextSize()));
  contentLabel_->setTextColor(themeStyle() == ZKThemeStyleDark
                                  ? UIColor::colorWithRed(149 / 255.0, 149 / 255.0, 149 / 255.0, 1)
                                  : zk_blackColor());
  accessory->addSubview(contentLabel_);
  zk_activateConstraints({
      zk_topAnchor(*contentLabel_)->constraintEqualToAnchor(zk_topAnchor(*accessory), constants->smallContentInset()),
      zk_leadingAnchor(*contentLabel_)->constraintEqualToAnchor(zk_leadingAnchor(*accessory), constants->pageInset()),
      zk_trailingAnchor(*contentLabel_)->constraintEqualToAnchor(zk_trailingAnchor(*accessory)),
  });
  if (illus_) {
    illusScrollView_ = UIScrollView::create(CGRectZero);
    illusScrollView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    illusScrollView_->setShowsHorizontalScrollIndicator(false);
    illusScrollView_->setShowsVerticalScrollIndicator(false);
    accessory->addSubview(illusScrollView_);
    zk_activateConstraints({
        zk_topAnchor(*illusScrollView_)->constraintEqualToAnchor(zk_bottomAnchor(*contentLabel_), 2),
        zk_leadingAnchor(*illusScrollView_)->constraintEqualToAnchor(zk_leadingAnchor(*accessory)),
        zk_trailingAnchor(*illusScrollView_)->constraintEqualToAnchor(zk_trailingAnchor(*accessory)),
        zk_bottomAnchor(*illusScrollView_)->constraintEqualToAnchor(zk_bottomAnchor(*accessory)),
    });
    // The picture gets no constraints, because its size depends on the scroll view's final width;
    // viewDidLayoutSubviews sets its frame.
    illusView_ = UIImageView::create(illus_);
    illusView_->setContentMode(UIViewContentModeScaleAspectFit);
    illusScrollView_->addSubview(illusView_);
  }
  setAccessoryView(accessory);
}

// Fits the picture to the scroll view's width less a page inset on both sides, without ever
// enlarging it, and lets the height follow the proportions.
void LXIllusPageShareViewController::viewDidLayoutSubviews() {
  LXShareComposeSheet::viewDidLayoutSubviews();
  // A picture of zero width would cause a division by zero below. The scroll view is created
  // together with illusView_, so checking the one covers both.
  if (!illus_ || !illusView_ || illus_->size().width <= 0) return;
  const double inset = LXLayoutConstants::constantsForProfile(DeviceProfile::current())->pageInset();
  const CGSize size = illus_->size();
  // With a scroll view 375 wide and an inset of 15, a 690 by 1000 picture becomes 345 by 500,
  // while a 200 by 100 one keeps its size. The lower bound of 0 prevents a negative width when the
  // scroll view is narrower than the two insets.
  const double width = std::max(0.0, std::min(illusScrollView_->frame().size.width - 2 * inset, size.width));
  const double height = std::ceil(size.height * width / size.width);
  illusView_->setFrame({0, 0, width, height});
  illusScrollView_->setContentInset({0, inset, 0, inset});
  illusScrollView_->setContentSize({width, height});
  // Resting at its start, the picture stands a page inset in from the edge.
  illusScrollView_->setContentOffset({-inset, 0});
}

// Start and end are the same paragraph at offset 0: the picture is identified by its paragraph,
// not by a run of characters.
void LXIllusPageShareViewController::lx_submit() {
  postSharedPiece(worksID_, chapterID_, paragraphID_, 0, paragraphID_, 0);
}

Ref<LXShareAnnotationViewController> LXShareAnnotationViewController::create(
    const Ref<ZKActivity>& activity, const Ref<LXWorksContext>& worksContext,
    const LXReaderExternalLocation& externalLocation) {
  auto sheet = makeSheet<LXShareAnnotationViewController>();
  sheet->initWithActivity(activity, worksContext, externalLocation);
  return sheet;
}

void LXShareAnnotationViewController::initWithActivity(const Ref<ZKActivity>& activity,
                                                       const Ref<LXWorksContext>& worksContext,
                                                       const LXReaderExternalLocation& externalLocation) {
  setActivity(activity);
  worksContext_ = worksContext;
  externalLocation_ = externalLocation;
}

// The text view exists only once the base has loaded, so the content is put into it afterwards.
void LXShareAnnotationViewController::viewDidLoad() {
  LXShareComposeSheet::viewDidLoad();
  textView()->setText(content_);
}

// Does nothing when no handler is set. No member is touched after the handler returns, as the
// sheet may be gone by then.
void LXShareAnnotationViewController::finishComposing() {
  // A copy: the handler may let the sheet go, and a failed post lets the user send again.
  if (auto handler = finished_) handler();
}
