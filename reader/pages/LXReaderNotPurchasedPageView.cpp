/*
 * Stands in for a chapter that has to be bought: shows its title, date and abstract with purchase
 * buttons, and a spinner until these are known. A change of context drops the running request and
 * goes back to loading, then didChangeToContext() starts a new request with the page as observer.
 * The for-sale answer fills the optional fields, from which the texts and titles are built, and
 * setLoading(false) lays out and fades in the content. A theme change rebuilds the same texts from
 * those fields. Taps and an already readable chapter are passed on to the weakly held delegate.
 */
#include "reader/pages/LXReaderNotPurchasedPageView.h"

#include <cmath>

#include "foundation/ZKFatal.h"
#include "foundation/HVKLogger.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSNumberFormatter.h"
#include "platform/uikit/UIImage.h"
#include "reader/core/chapter/LXChapter.h"
#include "reader/core/context/LXReaderContext.h"
#include "reader/pages/LXReaderHVKCoinTextAttachment.h"
#include "platform/foundation/CompilerWorkarounds.h"

// String concatenations here trip GCC 12's bogus -Wrestrict (GCC bug 105651).
QOR_BEGIN_IGNORING_GCC_BUG_105651

namespace {

// Makes a new style for each run of text. A hyphenation of 1 lets words break at line ends, which
// keeps justified lines from opening wide gaps; 0 leaves words whole.
Ref<NSParagraphStyle> paragraph(NSTextAlignment alignment, double minimumLineHeight, double spacingBefore = 0,
                                float hyphenation = 0) {
  auto style = std::make_shared<NSParagraphStyle>();
  style->alignment = alignment;
  style->minimumLineHeight = minimumLineHeight;
  style->paragraphSpacingBefore = spacingBefore;
  style->hyphenationFactor = hyphenation;
  return style;
}

}  // namespace

LXReaderNotPurchasedPageView::LXReaderNotPurchasedPageView(std::string reuseIdentifier)
    : LXReaderPlaceholderPageView(std::move(reuseIdentifier)),
      abstractLabel_(UILabel::create()),
      informationLabel_(UILabel::create()),
      activityIndicatorView_(UIActivityIndicatorView::create(UIActivityIndicatorViewStyleGray)),
      horizontalSeparatorView_(ZKSeparatorView::create()),
      publicationPurchaseButton_(LXReaderBorderedButton::create(CGRectZero, LXReaderBorderedButtonKindFilled)),
      chapterPurchaseButton_(LXReaderBorderedButton::create(CGRectZero, LXReaderBorderedButtonKindOutlined)) {
  // Title, date and abstract share this one label, so it needs an unlimited number of lines.
  abstractLabel_->setNumberOfLines(0);
  informationLabel_->setText(localizedString("You must purchase before reading this chapter"));
  informationLabel_->setTextAlignment(NSTextAlignmentCenter);
  informationLabel_->setLineBreakMode(NSLineBreakByTruncatingTail);
  horizontalSeparatorView_->setSeparatorAxis(0);
  horizontalSeparatorView_->setSeparatorSizeClass(1);
  for (const auto& button : {publicationPurchaseButton_, chapterPurchaseButton_}) {
    button->setMaskImage(UIImage::imageNamed("ic_purchase"));
  }
  // The page owns the buttons, so a button never outlives the page it calls.
  publicationPurchaseButton_->addTarget(publicationPurchaseButton_, "_didClickPublicationPurchaseButton:",
                                        UIControlEventTouchUpInside,
                                        [this](UIResponder&, NSObject*, UIEvent*) { didClickPublicationPurchaseButton(); });
  chapterPurchaseButton_->addTarget(chapterPurchaseButton_, "_didClickChapterPurchaseButton:",
                                    UIControlEventTouchUpInside,
                                    [this](UIResponder&, NSObject*, UIEvent*) { didClickChapterPurchaseButton(); });
  addSubview(abstractLabel_);
  addSubview(informationLabel_);
  addSubview(activityIndicatorView_);
  addSubview(horizontalSeparatorView_);
  addSubview(publicationPurchaseButton_);
  addSubview(chapterPurchaseButton_);
  // Comes last because it brings the spinner to the front, which takes a spinner that is already a
  // subview. Only the loading branch may run here: the other one needs a weak pointer to the page,
  // and no shared pointer owns it yet.
  setLoading(true);
}

// Only lets go of the request. detachRequest() can't be used here, since shared_from_this() no
// longer works once the destructor runs.
LXReaderNotPurchasedPageView::~LXReaderNotPurchasedPageView() { request_ = nullptr; }

// Asks a new delegate once which of the optional methods it has and keeps the answers. The flags
// can outlive the delegate, which is held weakly, so callers test both the locked pointer and the
// flag.
void LXReaderNotPurchasedPageView::setDelegate(const Ref<LXReaderNotPurchasedPageViewDelegate>& delegate) {
  if (delegate == delegate_.lock()) return;
  delegate_ = delegate;
  delegateDidInitiateDownloadingPurchasable_ = delegate && delegate->implementsDidInitiateDownloadingPurchasable();
  delegateDidPurchasePurchasable_ = delegate && delegate->implementsDidPurchasePurchasable();
}

// --- Binding ---------------------------------------------------------------------

Ref<LXReaderChapterMerchantInformationRetrievingRequest> LXReaderNotPurchasedPageView::makeMerchantInformationRequest(
    const Ref<LXReaderContext>& context, const Ref<LXChapter>& chapter) {
  return LXReaderRequest::create<LXReaderChapterMerchantInformationRetrievingRequest>(context, chapter);
}

// Goes back to loading and stops observing, so that an answer for the former chapter isn't shown
// on a page bound to another. Calling it twice, as on reuse followed by a new context, is
// harmless: the second call finds no request. The stored title and prices stay, hidden, until the
// next for-sale answer overwrites them.
void LXReaderNotPurchasedPageView::detachRequest() {
  setLoading(true);
  if (request_) {
    request_->removeRequestObserver(std::dynamic_pointer_cast<LXReaderRequestObserver>(shared_from_this()));
    request_ = nullptr;
  }
}

void LXReaderNotPurchasedPageView::prepareForReuse() {
  LXReaderPlaceholderPageView::prepareForReuse();
  detachRequest();
}

// Runs before the context changes, so the old request is gone by the time didChangeToContext()
// makes the new one.
void LXReaderNotPurchasedPageView::willChangeToContext(const Ref<LXReaderContext>& context) {
  LXReaderPlaceholderPageView::willChangeToContext(context);
  detachRequest();
}

void LXReaderNotPurchasedPageView::didChangeToContext() {
  LXReaderPlaceholderPageView::didChangeToContext();
  Ref<LXReaderContext> context = this->context();
  if (!context || !context->publication()) return;
  LXReaderQorPublication& publication = *context->publication();
  // A publication without a status counts as not found, and only that case goes on to the request.
  // Statuses 0 to 2 are logged and leave the spinner turning; other numbers are fatal. The
  // not-found value is tested separately so that the check against 2 can't catch it.
  const uint64_t status = publication.purchasableStatus().value_or(LXReaderQorNotFound);
  if (status != LXReaderQorNotFound && status > 2) {
    ZKFatal("Unrecognized purchasable status %lu.", static_cast<unsigned long>(status));
  }
  if (status != LXReaderQorNotFound) {
    // Bought as a whole a moment ago: the screen's next reload replaces this
    // page, so it keeps spinning until then.
    HVKLogger::sharedLogger()->logWithLevel(4, "Not-purchased page bound to a publication of status %lu (composite: %d); staying in loading.",
                 static_cast<unsigned long>(status), publication.isCompositePublication() ? 1 : 0);
    return;
  }
  // The base class may hold no chapter or one of another type; both give null here, and the
  // merchant request takes only an LXChapter.
  Ref<LXChapter> chapter = std::dynamic_pointer_cast<LXChapter>(this->chapter());
  if (!chapter) {
    HVKLogger::sharedLogger()->logWithLevel(4, "Not-purchased page without a chapter of the store; staying in loading.");
    return;
  }
  request_ = makeMerchantInformationRequest(context, chapter);
  // The request is stored before the page starts observing, so an answer given during this call
  // already finds request_ set.
  if (request_) request_->addRequestObserver(std::dynamic_pointer_cast<LXReaderRequestObserver>(shared_from_this()));
}

void LXReaderNotPurchasedPageView::readerRequestDidRetrieveChapterMerchantInformation(
    LXReaderChapterMerchantInformationRetrievingRequest& request) {
  switch (request.chapterPurchaseStatus) {
    case LXReaderChapterPurchaseStatusForSale:
      // The fields must be filled first: the two resets read them to build the texts, and
      // setLoading(false) reads the prices to decide which buttons to show and the texts to lay
      // out the page.
      chapterTitle_ = request.chapterTitle;
      chapterPublicationDate_ = request.chapterPublicationDate;
      chapterAbstract_ = request.chapterAbstract;
      publicationPrice_ = request.publicationPrice;
      chapterPrice_ = request.chapterPrice;
      resetAbstractText();
      resetButtonTitles();
      setLoading(false);
      return;
    case LXReaderChapterPurchaseStatusReadable:
      // The chapter needs no purchase, so the delegate is told to have it downloaded. The page
      // stays in loading, as there is nothing to offer; without a delegate that has the method,
      // nothing more happens.
      if (Ref<LXReaderNotPurchasedPageViewDelegate> delegate = delegate_.lock();
          delegate && delegateDidInitiateDownloadingPurchasable_ && chapter()) {
        delegate->readerNotPurchasedPageViewDidInitiateDownloadingPurchasable(*this, *chapter());
      }
      return;
    // An answer to this request has to carry a definite status, so these two are treated as errors
    // just like numbers outside the enumeration.
    case LXReaderChapterPurchaseStatusUnknown:
    case LXReaderQorNotFound:
      ZKFatal("Unexpected purchasable status %lu.", static_cast<unsigned long>(request.chapterPurchaseStatus));
    default:
      ZKFatal("Unrecognized purchasable status %lu.", static_cast<unsigned long>(request.chapterPurchaseStatus));
  }
}

void LXReaderNotPurchasedPageView::readerRequestDidFailToRetrieveChapterMerchantInformation(
    LXReaderChapterMerchantInformationRetrievingRequest&) {
  // The spinner keeps turning; a rebind or a reload asks again.
}

// --- Loading ---------------------------------------------------------------------

bool LXReaderNotPurchasedPageView::isLoading() const { return activityIndicatorView_->isAnimating(); }

// Wrapped in a change of the key "loading", so observers of that key hear of it. The spinner
// itself is the state: isLoading() still answers true during the fade, until the completion block
// stops it.
void LXReaderNotPurchasedPageView::setLoading(bool loading) {
  const std::vector<Ref<UIView>> content = {abstractLabel_, informationLabel_, horizontalSeparatorView_,
                                            publicationPurchaseButton_, chapterPurchaseButton_};
  changeValueForKey("loading", [&] {
    if (loading) {
      bringSubviewToFront(activityIndicatorView_.get());
      activityIndicatorView_->startAnimating();
      for (const auto& view : content) view->setHidden(true);
      return;
    }
    abstractLabel_->setHidden(false);
    informationLabel_->setHidden(false);
    horizontalSeparatorView_->setHidden(false);
    // A missing price means that the item isn't offered. A price that is present but not a number
    // keeps its button, with an ellipsis for the amount.
    publicationPurchaseButton_->setHidden(!publicationPrice_);
    chapterPurchaseButton_->setHidden(!chapterPrice_);
    // The content is made transparent before it is laid out, so it doesn't flash up at full
    // strength ahead of the fade.
    for (const auto& view : content) view->setAlpha(0);
    // The vertical layout depends on which buttons are hidden, so it has to be rebuilt after the
    // flags above are set. Laying out now, outside the animation, puts the views in their final
    // places at once; only their alpha is animated.
    setNeedsUpdatePageConstraints();
    layoutIfNeeded();
    // The blocks hold the page weakly, so an animation doesn't keep a discarded page alive; the
    // list of views is copied into the first block because the local one is gone when this
    // function returns.
    Weak<LXReaderNotPurchasedPageView> weakSelf = weakSelfAs<LXReaderNotPurchasedPageView>();
    UIView::animateWithDuration(
        0.3,
        [weakSelf, content] {
          Ref<LXReaderNotPurchasedPageView> self = weakSelf.lock();
          if (!self) return;
          self->activityIndicatorView_->setAlpha(0);
          for (const auto& view : content) view->setAlpha(1);
        },
        [weakSelf](bool) {
          Ref<LXReaderNotPurchasedPageView> self = weakSelf.lock();
          if (!self) return;
          // A stopped spinner hides itself, so its alpha can go back to 1 unseen. Without that it
          // would be invisible the next time it starts.
          self->activityIndicatorView_->stopAnimating();
          self->activityIndicatorView_->setAlpha(1);
        });
  });
}

Value LXReaderNotPurchasedPageView::valueForKey(const std::string& key) const {
  if (key == "loading") return Value(isLoading());
  return LXReaderPlaceholderPageView::valueForKey(key);
}

std::vector<std::string> LXReaderNotPurchasedPageView::keyPathsForValuesAffectingValueForKey(
    const std::string& key) const {
  // Adds nothing for "loading": setLoading() announces that key itself, so it doesn't depend on
  // another one.
  return LXReaderPlaceholderPageView::keyPathsForValuesAffectingValueForKey(key);
}

// --- Texts -------------------------------------------------------------------------

std::string LXReaderNotPurchasedPageView::stringForPrice(const std::optional<LXDecimalNumber>& price) {
  // No price and a price that isn't a number both give an ellipsis. Others get exactly two
  // decimals, so 12.5 becomes 12.50 where the locale uses a point.
  if (!price || price->isNaN) return "\u2026";
  static const Ref<NSNumberFormatter> formatter = [] {
    auto made = std::make_shared<NSNumberFormatter>();
    made->setNumberStyle(NSNumberFormatterDecimalStyle);
    made->setGeneratesDecimalNumbers(true);
    made->setMinimumFractionDigits(2);
    made->setMaximumFractionDigits(2);
    return made;
  }();
  // The number travels as a decimal string, not as a double, so no binary rounding can creep into
  // the amount.
  return formatter->stringFromDecimalString(price->stringValue());
}

std::string LXReaderNotPurchasedPageView::stringForPublicationDate(Date date) {
  NSDateFormatter formatter;
  // The localized text is itself a date format: the parts in single quotes are printed as they
  // stand, the letters outside are fields. A translation has to keep its own words quoted, or
  // their letters would be read as fields.
  formatter.setDateFormat(localizedString("'Published on 'yyyy'-'MM'-'dd"));
  return formatter.stringFromDate(date);
}

// Needs all three parts; if one is missing, as before the first answer, the label is emptied.
// Fonts and colours are attributes of the text, so updateAppearanceForStyle() calls this again for
// each style.
void LXReaderNotPurchasedPageView::resetAbstractText() {
  if (!chapterTitle_ || !chapterPublicationDate_ || !chapterAbstract_) {
    abstractLabel_->setAttributedText(nullptr);
    return;
  }
  const uint64_t style = themeStyleType();
  auto text = NSMutableAttributedString::create();
  // The line break belongs to the title's run, so the title is a paragraph of its own with its own
  // alignment and line height; the date below is closed the same way.
  text->appendAttributedString(NSAttributedString(
      *chapterTitle_ + "\n", {{NSFontAttributeName, boldFontWithDescriptor(boldFontDescriptor(), 18)},
                              {NSParagraphStyleAttributeName, paragraph(NSTextAlignmentCenter, 26)},
                              {NSForegroundColorAttributeName, foregroundColorForStyle(style)}}));
  text->appendAttributedString(
      NSAttributedString(stringForPublicationDate(*chapterPublicationDate_) + "\n",
                         {{NSFontAttributeName, fontWithDescriptor(fontDescriptor(), 12)},
                          {NSParagraphStyleAttributeName, paragraph(NSTextAlignmentCenter, 20)},
                          {NSForegroundColorAttributeName, alternateForegroundColorForStyle(style)}}));
  // The 20 points of space before set the abstract off from the date. They count per paragraph, so
  // an abstract with line breaks gets the same gap before each part.
  text->appendAttributedString(
      NSAttributedString(*chapterAbstract_, {{NSFontAttributeName, fontWithDescriptor(fontDescriptor(), 15)},
                                             {NSParagraphStyleAttributeName, paragraph(NSTextAlignmentJustified, 23, 20, 1)},
                                             {NSForegroundColorAttributeName, foregroundColorForStyle(style)}}));
  abstractLabel_->setAttributedText(text);
}

// Joins prefix, coin and price, as in "Purchase chapter | ", the coin, then " 12.50". The coin
// gets the button that will show it as its container, so each button needs a title made for it.
Ref<NSAttributedString> LXReaderNotPurchasedPageView::buttonTitle(const std::string& prefixKey,
                                                                  const std::optional<LXDecimalNumber>& price,
                                                                  const Ref<LXReaderBorderedButton>& button) const {
  auto title = NSMutableAttributedString::create(localizedString(prefixKey));
  title->appendAttributedString(*lx_reader_attributedStringWithHVKCoinTextAttachment(0, button));
  title->appendAttributedString(NSAttributedString(" " + stringForPrice(price)));
  // Set last and over the full length, so that the coin's character gets the font too. With size
  // class 0 the coin picks its glyph by that font, and 16 points is above 13, which gives the
  // regular one.
  title->addAttribute(NSFontAttributeName, fontWithDescriptor(fontDescriptor(), 16), {0, title->length()});
  return title;
}

void LXReaderNotPurchasedPageView::resetButtonTitles() {
  publicationPurchaseButton_->setAttributedTitle(
      buttonTitle("Purchase publication | ", publicationPrice_, publicationPurchaseButton_));
  chapterPurchaseButton_->setAttributedTitle(buttonTitle("Purchase chapter | ", chapterPrice_, chapterPurchaseButton_));
}

// Can run before an answer has come: the abstract is then empty and the prices read as ellipses,
// both hidden by the loading state. The rebuilt texts take their colours from the new style.
void LXReaderNotPurchasedPageView::updateAppearanceForStyle(uint64_t style) {
  LXReaderPlaceholderPageView::updateAppearanceForStyle(style);
  resetAbstractText();
  resetButtonTitles();
  publicationPurchaseButton_->setStyle(style);
  chapterPurchaseButton_->setStyle(style);
  informationLabel_->setTextColor(foregroundColorForStyle(style));
  // Without a font descriptor the label keeps the font it has.
  if (fontDescriptor()) informationLabel_->setFont(UIFont::fontWithDescriptor(fontDescriptor(), 15));
  activityIndicatorView_->setActivityIndicatorViewStyle(style == 1 ? UIActivityIndicatorViewStyleWhite
                                                                   : UIActivityIndicatorViewStyleGray);
  horizontalSeparatorView_->setSeparatorColors({topSeparatorColorForStyle(style), bottomSeparatorColorForStyle(style)});
}

// --- Buttons and layout ------------------------------------------------------------

void LXReaderNotPurchasedPageView::didClickPublicationPurchaseButton() {
  Ref<LXReaderContext> context = this->context();
  Ref<LXReaderNotPurchasedPageViewDelegate> delegate = delegate_.lock();
  // A tap does nothing unless there is a publication to buy and a living delegate that has the
  // method.
  if (!context || !context->publication() || !delegate || !delegateDidPurchasePurchasable_) return;
  delegate->readerNotPurchasedPageViewDidPurchasePurchasable(*this, *context->publication());
}

// Uses the same delegate method as the publication button; the delegate tells the two purchases
// apart by the object it is handed.
void LXReaderNotPurchasedPageView::didClickChapterPurchaseButton() {
  Ref<LXReaderNotPurchasedPageViewDelegate> delegate = delegate_.lock();
  if (!chapter() || !delegate || !delegateDidPurchasePurchasable_) return;
  delegate->readerNotPurchasedPageViewDidPurchasePurchasable(*this, *chapter());
}

// Chooses the vertical layout by the buttons' hidden flags, so it must run again whenever these
// change, which setLoading(false) asks for. While loading both are hidden and the chapter-only
// layout applies, unseen.
void LXReaderNotPurchasedPageView::updatePageConstraints() {
  LXReaderPlaceholderPageView::updatePageConstraints();
  const NSLayoutConstraint::Views views = {{"_abstractLabel", abstractLabel_},
                                           {"_horizontalSeparatorView", horizontalSeparatorView_},
                                           {"_informationLabel", informationLabel_},
                                           {"_publicationPurchaseButton", publicationPurchaseButton_},
                                           {"_chapterPurchaseButton", chapterPurchaseButton_}};
  for (const char* format : {"H:|-20-[_abstractLabel]-20-|", "H:|[_horizontalSeparatorView]|",
                             "H:|-45-[_informationLabel]-45-|", "H:|-45-[_publicationPurchaseButton]-45-|",
                             "H:|-45-[_chapterPurchaseButton]-45-|"}) {
    addPageConstraints(NSLayoutConstraint::constraintsWithVisualFormat(format, 0, {}, views));
  }
  // A book's chapter is sold only with its book: then the publication button alone.
  const char* vertical =
      publicationPurchaseButton_->isHidden()
          ? "V:|-40-[_abstractLabel]-(>=20)-[_horizontalSeparatorView]-25-[_informationLabel(>=20)]-25-"
            "[_chapterPurchaseButton(35)]-26-|"
      : chapterPurchaseButton_->isHidden()
          ? "V:|-40-[_abstractLabel]-(>=20)-[_horizontalSeparatorView]-25-[_informationLabel(>=20)]-25-"
            "[_publicationPurchaseButton(35)]-26-|"
          : "V:|-40-[_abstractLabel]-(>=20)-[_horizontalSeparatorView]-25-[_informationLabel(>=20)]-25-"
            "[_publicationPurchaseButton(35)]-10-[_chapterPurchaseButton(35)]-26-|";
  // The lower block is fixed to the bottom and the abstract to the top, with at least 20 points
  // between them. With both buttons the separator ends at least 26 + 35 + 10 + 35 + 25 + 20 + 25 =
  // 176 points above the bottom edge, with one button 131. A button left out of the format is
  // hidden, so it needs no vertical place.
  addPageConstraints(NSLayoutConstraint::constraintsWithVisualFormat(vertical, 0, {}, views));
  // The spinner is centred in the page itself, independent of the content, so it stays put
  // whichever layout is chosen.
  for (NSLayoutAttribute attribute : {NSLayoutAttributeCenterX, NSLayoutAttributeCenterY}) {
    addPageConstraint(NSLayoutConstraint::constraintWithItem(activityIndicatorView_, attribute, NSLayoutRelationEqual,
                                                             selfAs<UIView>(), attribute, 1, 0));
  }
}

QOR_END_IGNORING_GCC_BUG_105651
