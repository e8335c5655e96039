/*
 * Keeps a page header's three layers in step with its state: the header text in the view's own
 * layer, the ribbon and the hint in the presentation target's. Setters skip unchanged values, then
 * rebuild the affected texts or pass through updateBookmarkState(), which restacks and recolours
 * the ribbon. New text only marks the view for layout; layoutSubviews() then measures the texts
 * and places all three layers. Because two layers live outside the view, hiding, fading and
 * destruction have to be passed on to them by hand.
 */
#include "reader/screen/LXReaderPageHeaderView.h"

#include <cmath>

#include "foundation/ZKDeviceModel.h"
#include "foundation/ZKFatal.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/CATransaction.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"
#include "reader/core/styles/LXReaderStylePresets.h"
#include "reader/screen/LXReaderDeviceTable.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Points, by device class (see LXReaderDeviceTable.h).
constexpr LXReaderDeviceRow kHeaderTopPadding = {11, 11, 15, 15, 24, 24};
constexpr LXReaderDeviceRow kHeaderBottomPadding = {15, 15, 18, 17, 26, 26};
constexpr LXReaderDeviceRow kHeaderTextSize = {10, 10, 11, 11, 11, 11};
constexpr LXReaderDeviceRow kHintTextSize = {10, 10, 11, 11, 11, 11};
constexpr LXReaderDeviceRow kRibbonWidth = {15, 15, 15, 15, 23, 23};
constexpr LXReaderDeviceRow kRibbonInset = {15, 15, 15, 15, 23, 23};
constexpr LXReaderDeviceRow kRibbonHeight = {28, 28, 28, 28, 42, 42};
constexpr LXReaderDeviceRow kPullThreshold = {56, 56, 56, 56, 84, 84};
// The small tablet's header text and header grow by a point; the hint does not.
constexpr double kHeaderPadMiniExtra = 1;
constexpr double kHintGap = 10;
constexpr const char* kStringTable = "LXReaderCore";

struct HeaderMetrics {
  double topPadding, bottomPadding, headerTextSize, hintTextSize, ribbonWidth, ribbonInset, ribbonHeight, threshold,
      extra;
};

// Looked up once, on the first call, and shared by all headers from then on.
const HeaderMetrics& headerMetrics() {
  static const HeaderMetrics values{
      LXReaderDeviceValue(kHeaderTopPadding), LXReaderDeviceValue(kHeaderBottomPadding),
      LXReaderDeviceValue(kHeaderTextSize),   LXReaderDeviceValue(kHintTextSize),
      LXReaderDeviceValue(kRibbonWidth),      LXReaderDeviceValue(kRibbonInset),
      LXReaderDeviceValue(kRibbonHeight),     LXReaderDeviceValue(kPullThreshold),
      zk_deviceCategory() == ZKDeviceCategoryPadMini ? kHeaderPadMiniExtra : 0};
  return values;
}

Ref<UIColor> textColor(uint64_t style) {
  return style == 1 ? UIColor::colorWithRed(0.4, 0.4, 0.4, 1) : zk_grayColor();
}

// Missing or empty text counts as zero size, so a header without text gets an empty rectangle and
// is never measured.
CGSize sizeOfLayerText(const LXReaderTextLayer& layer) {
  const Ref<NSAttributedString>& text = layer.attributedString();
  if (!text || text->length() == 0) return CGSizeZero;
  return lx_attributedStringSize(*text);
}

}  // namespace

Ref<LXReaderPageHeaderView> LXReaderPageHeaderView::create(CGRect frame, UIView& presentationTarget) {
  return std::make_shared<LXReaderPageHeaderView>(frame, presentationTarget);
}

double LXReaderPageHeaderView::bookmarkingThreshold() { return headerMetrics().threshold; }

// The wording follows what letting go would do: a bookmarked page offers removal, another page
// offers adding. Past the threshold "Pull down" becomes "Release".
std::string LXReaderPageHeaderView::bookmarkInformationText(bool bookmarked, bool activated) {
  const char* key = bookmarked ? (activated ? "Release to remove bookmark" : "Pull down to remove bookmark")
                               : (activated ? "Release to add bookmark" : "Pull down to add bookmark");
  return NSBundle::mainBundle()->localizedStringForKey(key, "", kStringTable);
}

LXReaderPageHeaderView::LXReaderPageHeaderView(CGRect frame, UIView& presentationTarget) : UIView(frame) {
  setUserInteractionEnabled(false);
  setClipsToBounds(false);
  setOpaque(false);
  setContentMode(UIViewContentModeRedraw);
  setContentHuggingPriority(1000, UILayoutConstraintAxisVertical);
  setContentCompressionResistancePriority(1000, UILayoutConstraintAxisVertical);
  setContentHuggingPriority(50, UILayoutConstraintAxisHorizontal);
  setContentCompressionResistancePriority(50, UILayoutConstraintAxisHorizontal);

  bookmarkInformationTextLayer_ = LXReaderTextLayer::layer();
  // The hint goes to the bottom of the target's layers. The ribbon is first added on top, but
  // updateBookmarkState() below moves it to index 0, behind the hint, because a new header is not
  // bookmarked.
  presentationTarget.layer()->insertSublayerAtIndex(bookmarkInformationTextLayer_, 0);
  bookmarkLayer_ = LXReaderPageBookmarkLayer::layer();
  presentationTarget.layer()->addSublayer(bookmarkLayer_);
  headerTextLayer_ = LXReaderTextLayer::layer();
  layer()->addSublayer(headerTextLayer_);
  // The class default: the reader's interface face.
  headerTextFontDescriptor_ = LXReaderStylePresets::sharedPresets().UIFontDescriptorWithTraitName("ui-default", 0);
  updateBookmarkState();
}

// The target's layer also holds these two, so they would stay on the page after the header is
// gone. This is why the target has to be alive here.
LXReaderPageHeaderView::~LXReaderPageHeaderView() {
  bookmarkInformationTextLayer_->removeFromSuperlayer();
  bookmarkLayer_->removeFromSuperlayer();
}

void LXReaderPageHeaderView::setStyle(uint64_t style) {
  if (style == style_) return;
  style_ = style;
  // Colour is stored in the attributed strings, so both texts are built anew. The callback comes
  // last and finds style() already changed.
  redisplayHeaderText();
  redisplayBookmarkInformationText();
  if (styleDidChange) styleDidChange(style);
}

void LXReaderPageHeaderView::setHeaderText(const std::string& text) {
  if (text == headerText_) return;
  headerText_ = text;
  redisplayHeaderText();
}

// A null descriptor is accepted and clears both texts.
void LXReaderPageHeaderView::setHeaderTextFontDescriptor(Ref<UIFontDescriptor> descriptor) {
  if (descriptor == headerTextFontDescriptor_) return;
  headerTextFontDescriptor_ = std::move(descriptor);
  redisplayHeaderText();
  redisplayBookmarkInformationText();
}

void LXReaderPageHeaderView::setBookmarked(bool bookmarked) {
  if (bookmarked == bookmarked_) return;
  bookmarked_ = bookmarked;
  updateBookmarkState();
}

void LXReaderPageHeaderView::setBookmarkingActivated(bool activated) {
  if (activated == bookmarkingActivated_) return;
  bookmarkingActivated_ = activated;
  updateBookmarkState();
}

// While this is set, updateBookmarkState() leaves the hint alone, so it has to be set before the
// other flags change. Say a pull ends at "Release to add bookmark": the page becomes bookmarked
// and the activation is dropped, yet the words stay until this turns false, when they become "Pull
// down to remove bookmark".
void LXReaderPageHeaderView::setBookmarkingDecelerating(bool decelerating) {
  if (decelerating == bookmarkingDecelerating_) return;
  bookmarkingDecelerating_ = decelerating;
  if (!decelerating) redisplayBookmarkInformationText();
}

void LXReaderPageHeaderView::updateBookmarkState() {
  // Read before the removal below, which detaches the ribbon from it. Without a superlayer only
  // the colour and the hint are updated.
  CALayer* superlayer = bookmarkLayer_->superlayer();
  if (superlayer) {
    Ref<LXReaderPageBookmarkLayer> ribbon = bookmarkLayer_;
    ribbon->removeFromSuperlayer();
    // A bookmarked page wears its ribbon; otherwise it waits behind the page.
    if (bookmarked_)
      superlayer->addSublayer(ribbon);
    else
      superlayer->insertSublayerAtIndex(ribbon, 0);
  }
  // The colour previews the state after release: an unbookmarked page turns blue once the pull
  // passes the threshold, a bookmarked one turns grey.
  const bool lit = bookmarked_ != bookmarkingActivated_;
  Ref<UIColor> fill;
  switch (style_) {
    case 0: fill = lit ? zk_blueColor() : zk_grayColor(); break;
    case 1: fill = lit ? zk_blueColor() : UIColor::colorWithRed(0.4, 0.4, 0.4, 1); break;
    // A further style needs a case here as well as in textColor(), which falls back to the grey of
    // style 0.
    default: ZKFatal("Unrecognized style %lu.", static_cast<unsigned long>(style_));
  }
  bookmarkLayer_->setFillColor(fill->CGColor());
  if (!bookmarkingDecelerating_) redisplayBookmarkInformationText();
}

void LXReaderPageHeaderView::setLayerText(LXReaderTextLayer& layer, const std::string& text, double size) {
  // Cleared first, so that both early returns below leave the layer empty instead of showing the
  // old text.
  layer.setAttributedString(nullptr);
  if (text.empty() || !headerTextFontDescriptor_) return;
  Ref<UIFont> font = UIFont::fontWithDescriptor(headerTextFontDescriptor_, size);
  if (!font) ZKFatal("Failed to create font with descriptor \"%s\" of size %f.", headerTextFontDescriptor_->postscriptName().c_str(), size);
  // The default paragraph style is a shared object, so the truncation is set on a copy.
  Ref<NSParagraphStyle> paragraph = NSParagraphStyle::defaultParagraphStyle()->mutableCopy();
  paragraph->lineBreakMode = NSLineBreakByTruncatingTail;
  layer.setAttributedString(NSAttributedString::create(
      text, {{NSFontAttributeName, font},
             {NSForegroundColorAttributeName, textColor(style_)},
             {NSParagraphStyleAttributeName, paragraph}}));
}

void LXReaderPageHeaderView::redisplayHeaderText() {
  CATransaction::begin();
  // Without this, Core Animation could fade between the old and the new text.
  CATransaction::setDisableActions(true);
  setLayerText(*headerTextLayer_, headerText_, headerMetrics().headerTextSize + headerMetrics().extra);
  CATransaction::commit();
  // The text's rectangle depends on its measured height, so new text needs a new layout.
  setNeedsLayout();
}

void LXReaderPageHeaderView::redisplayBookmarkInformationText() {
  CATransaction::begin();
  CATransaction::setDisableActions(true);
  setLayerText(*bookmarkInformationTextLayer_, bookmarkInformationText(bookmarked_, bookmarkingActivated_),
               headerMetrics().hintTextSize);
  CATransaction::commit();
  setNeedsLayout();
}

CGRect LXReaderPageHeaderView::contentRectForBounds(CGRect b) const {
  return {b.origin.x, b.origin.y + headerMetrics().topPadding, b.size.width,
          b.size.height - headerMetrics().topPadding - headerMetrics().bottomPadding};
}

// Centres the text in the band between the paddings. Text taller than the band sticks out on both
// sides: a band at y 11 of height 10 with text of 12 gives round(-1) = -1, so y is 10.
CGRect LXReaderPageHeaderView::headerTextRectForBounds(CGRect b) const {
  const CGSize text = sizeOfLayerText(*headerTextLayer_);
  if (text.height <= 0) return CGRectZero;
  const CGRect band = contentRectForBounds(b);
  return {band.origin.x, band.origin.y + std::round((band.size.height - text.height) * 0.5), band.size.width,
          text.height};
}

CGRect LXReaderPageHeaderView::bookmarkRectForBounds(CGRect b) const {
  // In a header 320 wide, an inset and a ribbon of 15 each put x at 305, flush with the right end.
  // On a tablet the equal inset and width cancel out, and x is the header's right edge itself.
  double x = b.origin.x + b.size.width - headerMetrics().ribbonInset;
  // On a tablet the ribbon hangs in the page's side margin, right of the header.
  if (UI_USER_INTERFACE_IDIOM() == UIUserInterfaceIdiomPad) x += headerMetrics().ribbonWidth;
  return {x, b.origin.y, headerMetrics().ribbonWidth, headerMetrics().ribbonHeight};
}

// Placed leftwards from the ribbon and as wide as its text: with the ribbon at 305 and text 100
// wide, x is 305 - 10 - 100 = 195.
CGRect LXReaderPageHeaderView::bookmarkInformationTextRectForBounds(CGRect b) const {
  const CGSize text = sizeOfLayerText(*bookmarkInformationTextLayer_);
  const CGRect band = contentRectForBounds(b);
  const CGRect ribbon = bookmarkRectForBounds(b);
  return {ribbon.origin.x - kHintGap - text.width, band.origin.y + std::round((band.size.height - text.height) * 0.5),
          text.width, text.height};
}

CGSize LXReaderPageHeaderView::intrinsicContentSize() const {
  const HeaderMetrics& m = headerMetrics();
  // Counts the font's point size, not its line height: 11 + 10 + 15 with no extra gives 36.
  return {UIViewNoIntrinsicMetric, m.topPadding + m.headerTextSize + m.bottomPadding + m.extra};
}

// The header text follows the view by itself; ribbon and hint hang in another layer and must be
// told.
void LXReaderPageHeaderView::setHidden(bool hidden) {
  UIView::setHidden(hidden);
  bookmarkLayer_->setHidden(hidden);
  bookmarkInformationTextLayer_->setHidden(hidden);
}

// Opacity is passed on for the same reason as in setHidden().
void LXReaderPageHeaderView::setAlpha(double alpha) {
  UIView::setAlpha(alpha);
  bookmarkLayer_->setOpacity(static_cast<float>(alpha));
  bookmarkInformationTextLayer_->setOpacity(static_cast<float>(alpha));
}

void LXReaderPageHeaderView::layoutSubviews() {
  UIView::layoutSubviews();
  const double s = UIScreen::mainScreen()->scale();
  const CGRect b = bounds();
  CALayer* superlayer = layer()->superlayer();
  // Layers outside a view's own backing layer animate frame changes by default; with actions
  // disabled they move at once.
  CATransaction::begin();
  CATransaction::setDisableActions(true);
  headerTextLayer_->setContentsScale(s);
  headerTextLayer_->setFrame(headerTextRectForBounds(b));
  bookmarkLayer_->setContentsScale(s);
  // The rectangle is in header coordinates, but the frame counts in the layer that holds the
  // ribbon. The conversion therefore relies on the header's superlayer sharing the presentation
  // target's coordinates.
  bookmarkLayer_->setFrame(layer()->convertRectToLayer(bookmarkRectForBounds(b), superlayer));
  // The ribbon's path is built in its layoutSublayers() and has to follow the new size.
  bookmarkLayer_->setNeedsLayout();
  bookmarkInformationTextLayer_->setContentsScale(s);
  bookmarkInformationTextLayer_->setFrame(layer()->convertRectToLayer(bookmarkInformationTextRectForBounds(b), superlayer));
  CATransaction::commit();
}
