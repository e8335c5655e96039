/*
 * Builds the sheet on which a reader writes or edits the note for a passage, together with its
 * parts: the highlighted excerpt, the themed buttons and the sharing bar. A factory makes the
 * sheet, setUp stores its inputs and observers, and setting the title loads the view, so the
 * options and starting text must be in place before that. While the sheet is open, typing, the
 * keyboard, theme changes and session changes each update the views through their own handler.
 * Confirming calls the handler or, without one, the delegate, while cancelling with changed text
 * asks first. The share sheet at the end reuses the excerpt view and that same cancel question.
 */
#include "notes/LXWriteAnnotationViewController.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "app/LXAppContext.h"
#include "app/LXNeighbours.h"
#include "app/LXUser.h"
#include "data/LXAnnotation.h"
#include "foundation/ZKFatal.h"
#include "foundation/ZKStringUtilities.h"
#include "notes/LXNotesViewController.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/sqlite/DBDatabase.h"
#include "platform/uikit/NSLayoutAnchor.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIGraphics.h"
#include "reader/screen/LXReaderDeviceTable.h"
#include "shell/root/LXRootViewController.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXReaderOneShotAlertController.h"
#include "ui/bars/ZKBlurredBackgroundView.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKLayoutGuide.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/LXLayoutConstants.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Widths and heights below this count as zero, so the layout tests don't hang on an exact
// comparison of doubles.
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
// Stands for "no limit" when text is laid out: as the height when measuring, and as the width
// while the label's real width is not known yet.
constexpr double kUnboundedLength = 1000000;
constexpr double kQuoteBarWidth = 2;
constexpr double kTitleBarHeight = 44;
constexpr double kSharingBarHeight = 44;
constexpr uint64_t kSignedInAccountType = 1;
// The two items are bits of one mask, so both together are 1 | 4 = 5. The sharing bar's allowed,
// enabled and selected sets all use these bits.
constexpr uint64_t kHalvikItem = 1;
constexpr uint64_t kWeiboItem = 4;
constexpr const char* kSignInPromptClassName = "LXSignInOrRegisterPromptViewController";

Ref<LXLayoutConstants> constants() { return LXLayoutConstants::constantsForProfile(DeviceProfile::current()); }

// The device table is read once, on the first call, and the result is kept for the life of the
// process. abstractBarSpacing() works the same way.
double abstractMinimumLineHeight() {
  static const double value = LXReaderDeviceValue({20, 20, 22, 22, 22, 22});
  return value;
}
double abstractBarSpacing() {
  static const double value = LXReaderDeviceValue({5, 5, 7, 7, 7, 7});
  return value;
}

Ref<UIColor> grey(double white) { return UIColor::colorWithRed(white, white, white, 1); }

// False also while a user is still loading, so this is not the opposite of isSignedOut(). Code
// that takes rights away must ask isSignedOut(), or a slow load would look like a sign-out.
bool isSignedInAccount() {
  Ref<LXUser> user = LXAppContext::sharedContext()->user();
  return user && user->type() == kSignedInAccountType;
}

// No user, or one known to be anonymous; a user still loading is neither.
bool isSignedOut() {
  Ref<LXUser> user = LXAppContext::sharedContext()->user();
  return !user || user->type() == LXUser::kTypeAnonymous;
}

// A line's height, raised to the minimum through its leading.
struct LineMetrics {
  double ascent = 0, descent = 0, leading = 0, width = 0;
};
// With a minimum of 20, a line of ascent 12, descent 3 and leading 0 gets a leading of 20 - 12 - 3
// = 5. A line that is already tall enough keeps its own numbers, and a minimum of zero turns the
// rule off.
LineMetrics metricsOf(const CTLine& line, double minimumLineHeight) {
  LineMetrics m;
  m.width = line.typographicBounds(&m.ascent, &m.descent, &m.leading);
  if (minimumLineHeight >= kEpsilon && m.ascent + m.descent + m.leading < minimumLineHeight)
    m.leading = minimumLineHeight - m.ascent - m.descent;
  return m;
}

// The first line's leading is left out, as nothing stands above it. Two lines of 12 + 3 with a
// leading of 5 give 15 + 20 = 35. drawRect steps its pen by the same rule, so the two must change
// together or the text will no longer fit the height asked for.
double blockHeight(const std::vector<Ref<CTLine>>& lines, double minimumLineHeight) {
  double sum = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const LineMetrics m = metricsOf(*lines[i], minimumLineHeight);
    sum += m.ascent + m.descent + (i ? m.leading : 0);
  }
  return std::ceil(sum);
}

// A stored choice: an unsigned number within `limit`, else none.
std::optional<uint64_t> storedNumber(const char* key, uint64_t limit) {
  // A stored string is refused here even if it holds digits only, although lx_notesRouteUnsigned
  // itself would take it.
  const Value value = NSUserDefaults::standardUserDefaults()->objectForKey(key);
  std::optional<uint64_t> number = value.isNumber() ? lx_notesRouteUnsigned(&value) : std::nullopt;
  // An out-of-range value counts as nothing stored, so the caller's default applies rather than a
  // clamped number.
  if (!number || *number > limit) return std::nullopt;
  return number;
}

}  // namespace

// --- Excerpt

Ref<_LXWriteAnnotationViewController_AbstractLabel> _LXWriteAnnotationViewController_AbstractLabel::create(CGRect frame) {
  return std::make_shared<_LXWriteAnnotationViewController_AbstractLabel>(frame);
}

// The redraw content mode is needed because line breaks, the cut and the centring all depend on
// the bounds. Without it a change of size would stretch the old picture instead of calling
// drawRect again.
_LXWriteAnnotationViewController_AbstractLabel::_LXWriteAnnotationViewController_AbstractLabel(CGRect frame)
    : UIView(frame), minimumLineHeight_(abstractMinimumLineHeight()) {
  setOpaque(false);
  setContentMode(UIViewContentModeRedraw);
}

// Empty text leaves both the attributed string and the framesetter null. Measuring and drawing
// test just the framesetter, so the two have to be set and cleared together.
void _LXWriteAnnotationViewController_AbstractLabel::setText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  attributedText_ = nullptr;
  framesetter_ = nullptr;
  if (!text_.empty()) {
    attributedText_ = NSAttributedString::create(
        text_, {{NSFontAttributeName, Ref<NSObject>(zk_systemFontOfSize(constants()->infoTextSize()))},
                {NSForegroundColorAttributeName, Ref<NSObject>(zk_grayColor())}});
    framesetter_ = CTFramesetter::createWithAttributedString(*attributedText_);
  }
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

// The sheets call this on each layout pass. Leaving early for an unchanged width matters, because
// invalidating the size asks for another pass and the layout might never settle.
void _LXWriteAnnotationViewController_AbstractLabel::setPreferredMaxLayoutWidth(double width) {
  if (std::fabs(width - preferredMaxLayoutWidth_) < kEpsilon) return;
  preferredMaxLayoutWidth_ = width;
  invalidateIntrinsicContentSize();
}

CGSize _LXWriteAnnotationViewController_AbstractLabel::intrinsicContentSize() const {
  return {UIViewNoIntrinsicMetric, intrinsicContentHeight()};
}

// Finds the height of the whole passage, uncut, at the preferred width. With an inset of 15 and a
// spacing of 5, a width of 320 leaves 320 - 2 - 30 - 5 = 283 for the text. drawRect takes the same
// amounts off its bounds, so lines break alike in both.
double _LXWriteAnnotationViewController_AbstractLabel::intrinsicContentHeight() const {
  if (!framesetter_) return 0;
  const double inset = constants()->pageInset();
  double width = preferredMaxLayoutWidth_ - kQuoteBarWidth - 2 * inset - abstractBarSpacing();
  // Before the first layout pass the preferred width may still be zero, or too small to leave room
  // for text. The passage is then measured as if it had unlimited width, which gives a usable
  // height until the real width arrives.
  if (preferredMaxLayoutWidth_ < kEpsilon || width < kEpsilon) width = kUnboundedLength;
  Ref<CTFrame> frame = framesetter_->createFrame({0, 0}, {0, 0, width, kUnboundedLength});
  if (!frame || frame->lines().empty()) return 0;
  double height = blockHeight(frame->lines(), minimumLineHeight_);
  // The insets are added to a real height only, so a label without text takes no room at all
  // rather than showing as an empty band.
  if (height >= kEpsilon) height += 2 * inset;
  return height;
}

// Lays the text out in the bounds it was really given, which can be lower than the intrinsic
// height, cuts the last line if needed, centres the block, and then paints highlight, text and
// quote bar.
void _LXWriteAnnotationViewController_AbstractLabel::drawRect(CGRect) {
  // Cleared before the early returns below, so that a pass which draws nothing doesn't leave the
  // record of an earlier one behind.
  drawnLines_.clear();
  drawnQuoteBar_ = CGRectZero;
  const CGRect bounds = this->bounds();
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!framesetter_ || !context || CGRectIsEmpty(bounds)) return;
  const double inset = constants()->pageInset();
  const double spacing = abstractBarSpacing();
  const double left = CGRectGetMinX(bounds) + inset + kQuoteBarWidth + spacing;
  const double top = CGRectGetMinY(bounds) + inset;
  const CGRect textRect{left, top, CGRectGetMaxX(bounds) - inset - left, CGRectGetMaxY(bounds) - inset - top};
  if (textRect.size.width <= 0 || textRect.size.height <= 0) return;
  Ref<CTFrame> frame = framesetter_->createFrame({0, 0}, textRect);
  if (!frame || frame->lines().empty()) return;
  std::vector<Ref<CTLine>> lines = frame->lines();
  const std::vector<CGPoint>& origins = frame->lineOrigins();
  // The last line that fits stands for the rest of the passage, cut with "…".
  const uint64_t start = lines.back()->stringRange().location;
  // The rest of the passage is set as one long line from where the last visible line starts, then
  // cut to the width. If that line starts at 150 of 200 characters, characters 150 to 199 go into
  // it. Should either step give null, the line from the frame stays as it is.
  if (start < attributedText_->length()) {
    Ref<NSAttributedString> rest = attributedText_->attributedSubstringFromRange({start, attributedText_->length() - start});
    if (Ref<CTLine> whole = CTLine::createWithAttributedString(*rest))
      if (Ref<CTLine> cut = whole->truncatedLine(textRect.size.width, kCTLineTruncationEnd)) lines.back() = cut;
  }
  const double block = blockHeight(lines, minimumLineHeight_);
  // Centres the block with whole points below it. In a text area 100 high, a block of 35 leaves
  // 65, so round(32.5) = 33 goes below and 32 above.
  const double below = std::round((textRect.size.height - block) / 2);
  double pen = CGRectGetMaxY(textRect) - below - block;
  context->saveGState();
  double barTop = 0, barBottom = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const LineMetrics m = metricsOf(*lines[i], minimumLineHeight_);
    // The pen stands at the bottom of the line before, so a line's leading goes above it. The
    // first line has none, just as in blockHeight.
    const double baseline = pen + m.ascent + (i ? m.leading : 0);
    const double x = left + (i < origins.size() ? origins[i].x : 0);
    // Rounds outwards and adds a point on both sides. With a baseline of 20.4, ascent 12 and
    // descent 3, the top is floor(8.4) - 1 = 7 and the height 15 + 2 = 17, so the band runs from 7
    // to 24. It is filled before the line is drawn, or it would tint the letters.
    const double highlightTop = std::floor(baseline - m.ascent) - 1;
    const double highlightHeight = std::ceil(m.ascent + m.descent) + 2;
    context->setFillColor(zk_blueColor()->colorWithAlphaComponent(0.15)->CGColor());
    context->fillRect({x, highlightTop, m.width, highlightHeight});
    if (i == 0) barTop = highlightTop;
    barBottom = highlightTop + highlightHeight;
    lines[i]->draw(*context, {x, baseline});
    pen = baseline + m.descent;
  }
  // The bar can be placed only after the loop, when the first highlight's top and the last one's
  // bottom are known. It goes one point past both: highlights from 7 to 41 give a bar that starts
  // at 6 and is 36 high.
  drawnQuoteBar_ = {left - kQuoteBarWidth - spacing, barTop - 1, kQuoteBarWidth, barBottom - barTop + 2};
  context->setFillColor(zk_darkGreenColor()->CGColor());
  context->fillRect(drawnQuoteBar_);
  context->restoreGState();
  // The lines are moved out here, so nothing below this point may use them.
  drawnLines_ = std::move(lines);
}

void _LXWriteAnnotationViewController_AbstractLabel::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  setNeedsDisplay();
}

// --- Buttons and bar

_LXWriteAnnotationViewController_Button::_LXWriteAnnotationViewController_Button(CGRect frame)
    : _LXComposeViewController_Button(frame) {}

// Type 1 is dark and any other number is light. An unchanged type does nothing, which is why the
// create() functions set the light style themselves instead of counting on this call.
void _LXWriteAnnotationViewController_Button::setThemeStyleType(uint64_t type) {
  if (type == themeStyleType_) return;
  themeStyleType_ = type;
  zk_setThemeStyle(*this, type == 1 ? ZKThemeStyleDark : ZKThemeStyleLight);
}

Ref<_LXWriteAnnotationViewController_ConfirmationButton> _LXWriteAnnotationViewController_ConfirmationButton::create() {
  auto button = std::make_shared<_LXWriteAnnotationViewController_ConfirmationButton>();
  zk_setThemeStyle(*button, ZKThemeStyleLight);
  return button;
}

void _LXWriteAnnotationViewController_ConfirmationButton::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  restyle("ic_checkmark", "write-annotation-view-controller-confirmation-button.title", zk_greenColor());
}

Ref<_LXWriteAnnotationViewController_CancellationButton> _LXWriteAnnotationViewController_CancellationButton::create() {
  auto button = std::make_shared<_LXWriteAnnotationViewController_CancellationButton>();
  zk_setThemeStyle(*button, ZKThemeStyleLight);
  return button;
}

void _LXWriteAnnotationViewController_CancellationButton::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  restyle("ic_close", "write-annotation-view-controller-cancellation-button.title", zk_blueColor());
}

Ref<_LXWriteAnnotationViewController_SocialSharingBar> _LXWriteAnnotationViewController_SocialSharingBar::create() {
  auto bar = std::make_shared<_LXWriteAnnotationViewController_SocialSharingBar>(CGRectZero);
  bar->build();
  return bar;
}

// Widens the touch area to the superview's width, measured from the bar's own left edge. With
// insets of 15 in a superview 320 wide, the bar is 290 wide but takes x from 0 to 320, so the
// strip to its right also counts as the bar. Without a superview it is just the bounds.
bool _LXWriteAnnotationViewController_SocialSharingBar::pointInside(CGPoint point, UIEvent*) const {
  const CGRect own = bounds();
  Ref<UIView> parent = superview();
  const double width = parent ? parent->bounds().size.width : own.size.width;
  return CGRectContainsPoint({own.origin.x, own.origin.y, width, own.size.height}, point);
}

// --- Sheet

Ref<LXWriteAnnotationViewController> LXWriteAnnotationViewController::composingAnnotationViewController(
    const Ref<LXWorksContext>& worksContext, const LXReaderExternalLocation& externalLocation) {
  auto sheet = initWithWorksContext(worksContext, externalLocation,
                                    LXWriteAnnotationViewControllerOptionShowsSocialSharingBar, std::nullopt);
  // setTitle loads the view, so viewDidLoad has run before the sheet is returned. Options,
  // location and starting text must therefore already be set, as they were by
  // initWithWorksContext.
  sheet->setTitle(lx_localizedString("write-annotation-view-controller.title-label.text"));
  return sheet;
}

Ref<LXWriteAnnotationViewController> LXWriteAnnotationViewController::editingAnnotationViewController(
    const Ref<LXWorksContext>& worksContext, const LXReaderExternalLocation& externalLocation,
    const std::string& editableContent) {
  // Options of 0 mean no sharing bar, and also that empty text can't be confirmed. The starting
  // text is passed on even when empty, so the sheet can tell "edit an empty note" from "no text
  // given".
  auto sheet = initWithWorksContext(worksContext, externalLocation, 0, editableContent);
  sheet->setTitle(lx_localizedString("write-annotation-view-controller.non-composing-title-label.text"));
  return sheet;
}

Ref<LXWriteAnnotationViewController> LXWriteAnnotationViewController::initWithWorksContext(
    const Ref<LXWorksContext>& worksContext, const LXReaderExternalLocation& externalLocation,
    LXWriteAnnotationViewControllerOptions options, const std::optional<std::string>& editableContent) {
  // setUp takes a weak reference to the sheet, which needs an owning shared pointer to exist
  // first. For this reason the work is not done in the constructor.
  auto sheet = std::make_shared<LXWriteAnnotationViewController>();
  sheet->setUp(worksContext, externalLocation, options, editableContent);
  return sheet;
}

// Starts with no works and an empty location. Unlike the other two factories it sets no title, so
// the view stays unloaded and setParams can still change what the sheet is.
Ref<LXWriteAnnotationViewController> LXWriteAnnotationViewController::initForRoute() {
  return initWithWorksContext(nullptr, {}, LXWriteAnnotationViewControllerOptionShowsSocialSharingBar, std::nullopt);
}

LXWriteAnnotationViewController::LXWriteAnnotationViewController() = default;

// The observers are registered under this raw pointer, so they have to be removed before the
// address can be used again by another object.
LXWriteAnnotationViewController::~LXWriteAnnotationViewController() {
  NSNotificationCenter::defaultCenter()->removeObserver(this);
}

// Runs a second time when a routed sheet gets its parameters, so it must replace what the first
// run set up rather than add to it. It has to come before the view loads, because viewDidLoad
// builds the views from these values.
void LXWriteAnnotationViewController::setUp(const Ref<LXWorksContext>& worksContext,
                                            const LXReaderExternalLocation& externalLocation,
                                            LXWriteAnnotationViewControllerOptions options,
                                            const std::optional<std::string>& editableContent) {
  if (UI_USER_INTERFACE_IDIOM() == UIUserInterfaceIdiomPad) setModalPresentationStyle(UIModalPresentationFormSheet);
  worksContext_ = worksContext;
  externalLocation_ = externalLocation;
  options_ = options;
  editableContent_ = editableContent;
  // Without this, a second run would register the observers twice and handle each notification
  // twice.
  NSNotificationCenter::defaultCenter()->removeObserver(this);
  // The notification centre holds on to the blocks. A strong reference in them would keep the
  // sheet alive, and its destructor, which removes the observers, would not run.
  Weak<LXWriteAnnotationViewController> weak = weakSelfAs<LXWriteAnnotationViewController>();
  NSNotificationCenter::defaultCenter()->addObserver(
      this,
      [weak](const Ref<NSNotification>&) {
        if (auto self = weak.lock()) self->appContextDidChangeAPISession();
      },
      LXAppContextDidChangeAPISessionNotification, LXAppContext::sharedContext().get());
  // A new session's account type is known only once its user has loaded.
  NSNotificationCenter::defaultCenter()->addObserver(
      this,
      [weak](const Ref<NSNotification>&) {
        if (auto self = weak.lock()) self->appContextDidChangeAPISession();
      },
      LXUserUpdatedNotification, nullptr);
}

// Works once, and before the view is loaded: setTitle at the end loads it, so a later call returns
// at the first line. A missing or malformed worksID becomes 0, and a missing or malformed theme
// becomes light.
void LXWriteAnnotationViewController::setParams(const Ref<LXRouteQueryDictionary>& params) {
  if (isViewLoaded() || !params) return;
  // The other keys are read from this reduced dictionary. "location" is read from the full
  // parameters below, because it needs its whole list of values.
  Value first = params->dictionaryByRemovingMultipleValues();
  auto find = [&](const char* key) { return first.isDictionary() ? first.find(key) : nullptr; };
  std::optional<uint64_t> theme = lx_notesRouteUnsigned(find("theme"));
  const uint64_t worksID = lx_notesRouteUnsigned(find("worksID")).value_or(0);
  // A location is five whole numbers, else none at all.
  LXReaderExternalLocation location;
  if (const Value::Array* list = params->objectListForKey("location"); list && list->size() == 5) {
    uint64_t* fields[] = {&location.chapterIndex, &location.blockID, &location.relativeCharacterIndex,
                          &location.blockID2, &location.relativeCharacterIndex2};
    // Fields are filled as the values are read, so a bad value leaves the earlier ones set: with
    // "3", "12", "x" two fields are already changed when the loop stops. The reset after the loop
    // clears them.
    bool whole = true;
    for (size_t i = 0; i < 5 && whole; ++i) {
      std::optional<uint64_t> number = lx_notesRouteUnsigned(&(*list)[i]);
      whole = number.has_value();
      if (whole) *fields[i] = *number;
    }
    if (!whole) location = {};
  }
  LXWriteAnnotationViewControllerOptions options = LXWriteAnnotationViewControllerOptionShowsSocialSharingBar;
  std::optional<std::string> editable;
  // The key alone switches the sheet to editing, whether or not the value leads to an annotation.
  // If it leads to none, the sheet opens with empty text, no sharing bar and a disabled
  // confirmation button.
  if (const Value* uuid = find("uuid")) {
    // Editing needs a live annotation of the named works; anything else edits nothing.
    const std::string* text = uuid->stringIf();
    Ref<LXAnnotation> stored = text && !text->empty() ? DBDatabase::shared().find<LXAnnotation>(Value(*text)) : nullptr;
    // The stored key may be in capitals while the route has small letters, so "3f2a" is looked up
    // as given and then as "3F2A". The lambda takes an unsigned char because toupper is undefined
    // for negative values.
    if (!stored && text && !text->empty()) {
      std::string upper = *text;
      std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
      stored = DBDatabase::shared().find<LXAnnotation>(Value(upper));
    }
    options = 0;
    // All four conditions must hold. An id that belongs to another works, to a deleted note or to
    // another kind of note shows none of its text. If the route gave no worksID, the comparison is
    // with 0.
    if (stored && !stored->isDeleted() && stored->type() == LXAnnotationTypeAnnotation && stored->worksID() == worksID)
      editable = stored->note().value_or("");
    else
      editable = std::string();
  }
  // Passes the present context back in, so one set before the parameters came is not lost.
  setUp(worksContext_, location, options, editable);
  // The view isn't loaded yet, so this just stores the type. The last step of viewDidLoad applies
  // it.
  setThemeStyleType(theme && *theme == 1 ? 1 : 0);
  setTitle(lx_localizedString(options ? "write-annotation-view-controller.title-label.text"
                                       : "write-annotation-view-controller.non-composing-title-label.text"));
}

// The cached excerpt came from the former context and must go before the refresh, or the old
// passage would stay on screen.
void LXWriteAnnotationViewController::setWorksContext(const Ref<LXWorksContext>& worksContext) {
  if (worksContext == worksContext_) return;
  worksContext_ = worksContext;
  abstract_.reset();
  if (isViewLoaded()) refreshAbstract();
}

// Tells two kinds of "no text" apart. Without a context nothing is cached, so a context that comes
// later is still asked. A context that has no text for the location is cached as an empty string
// and not asked again until it is replaced.
void LXWriteAnnotationViewController::refreshAbstract() {
  if (!abstract_) {
    std::optional<std::string> text =
        worksContext_ ? worksContext_->displayStringWithExternalLocation(externalLocation_, true) : std::nullopt;
    if (!text && !worksContext_) {
      abstractLabel_->setText("");
      return;
    }
    abstract_ = text.value_or("");
  }
  abstractLabel_->setText(*abstract_);
}

void LXWriteAnnotationViewController::setThemeStyleType(uint64_t type) {
  if (type == themeStyleType_) return;
  themeStyleType_ = type;
  themeStyleTypeDidChange();
}

std::string LXWriteAnnotationViewController::title() {
  zk_loadViewIfNeeded(*this);
  return titleLabel_->text();
}

// The label exists only once the view is loaded, so setting the title builds the whole sheet. Call
// it after the values that viewDidLoad reads have been set.
void LXWriteAnnotationViewController::setTitle(const std::string& title) {
  zk_loadViewIfNeeded(*this);
  titleLabel_->setText(title);
}

std::string LXWriteAnnotationViewController::content() {
  zk_loadViewIfNeeded(*this);
  return textView_->text();
}

// Valid on a composing sheet only; on an editing sheet it ends the program. A note that isn't
// public goes nowhere, so the answer is then 0. Otherwise the selection is limited to enabled
// items, since a restored choice may hold disabled ones: selected 5 with enabled 4 gives 4.
uint64_t LXWriteAnnotationViewController::selectedSocialSharingBarItems() {
  if (!isComposing())
    ZKFatal("-[LXWriteAnnotationViewController selectedSocialSharingBarItems]: unrecognized selector sent to instance");
  zk_loadViewIfNeeded(*this);
  if (socialSharingBar_->contentsVisibility() != ZKSocialSharingBarContentsVisibilityPublic) return 0;
  return socialSharingBar_->selectedItems() & socialSharingBar_->enabledItems();
}

uint64_t LXWriteAnnotationViewController::contentsVisibility() {
  if (!isComposing())
    ZKFatal("-[LXWriteAnnotationViewController contentsVisibility]: unrecognized selector sent to instance");
  zk_loadViewIfNeeded(*this);
  return socialSharingBar_->contentsVisibility();
}

// The order matters: views first, then the constraints that join them, then the starting text and
// stored choices, and the theme last, because it touches nearly all of the views.
void LXWriteAnnotationViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  UIView& root = *view();
  const Ref<LXLayoutConstants> layout = constants();
  const double inset = layout->pageInset();
  const bool composing = isComposing();

  titleBarOverlayView_ = ZKBlurredBackgroundView::create();
  titleBarSeparatorView_ = ZKSeparatorView::create();
  titleBarSeparatorView_->setSeparatorAxis(0);
  titleBarSeparatorView_->setSeparatorSizeClass(1);
  titleBarView_ = UIView::create(CGRectZero);
  for (const Ref<UIView>& view : std::initializer_list<Ref<UIView>>{titleBarOverlayView_, titleBarSeparatorView_,
                                                                      titleBarView_}) {
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    root.addSubview(view);
  }

  titleLabel_ = UILabel::create();
  titleLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
  titleLabel_->setFont(zk_boldSystemFontOfSize(layout->sectionTitleFontSize()));
  titleLabel_->setTextAlignment(NSTextAlignmentCenter);
  titleLabel_->setLineBreakMode(NSLineBreakByTruncatingTail);
  titleBarView_->addSubview(titleLabel_);

  // The sheet owns the buttons and the buttons own their blocks, so a strong reference here would
  // form a cycle and the sheet would never be freed.
  Weak<LXWriteAnnotationViewController> weak = weakSelfAs<LXWriteAnnotationViewController>();
  cancellationButton_ = _LXWriteAnnotationViewController_CancellationButton::create();
  confirmationButton_ = _LXWriteAnnotationViewController_ConfirmationButton::create();
  cancellationButton_->addTarget(selfAs<UIResponder>(), "_didClickCancellationButton:", UIControlEventTouchUpInside,
                                 [weak](UIResponder&, NSObject*, UIEvent*) {
                                   if (auto self = weak.lock()) self->didClickCancellationButton();
                                 });
  confirmationButton_->addTarget(selfAs<UIResponder>(), "_didClickConfirmationButton:", UIControlEventTouchUpInside,
                                 [weak](UIResponder&, NSObject*, UIEvent*) {
                                   if (auto self = weak.lock()) self->didClickConfirmationButton();
                                 });
  for (const Ref<UIButton>& button : std::initializer_list<Ref<UIButton>>{cancellationButton_, confirmationButton_}) {
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    button->setContentEdgeInsets({0, inset, 0, inset});
    // Both buttons keep their full width. The title is centred and merely kept from overlapping
    // them, so a long title is the one that gets shortened.
    button->setContentHuggingPriority(UILayoutPriorityRequired, UILayoutConstraintAxisHorizontal);
    button->setContentCompressionResistancePriority(UILayoutPriorityRequired, UILayoutConstraintAxisHorizontal);
    titleBarView_->addSubview(button);
  }

  textView_ = UITextView::create();
  textView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  textView_->setDelegate(selfAs<LXWriteAnnotationViewController>());
  textView_->setFont(zk_systemFontOfSize(layout->textSize()));
  textView_->setTextContainerInset({inset, inset, inset, inset});
  root.addSubview(textView_);
  textViewSeparatorView_ = ZKSeparatorView::create();
  textViewSeparatorView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  textViewSeparatorView_->setSeparatorAxis(0);
  textViewSeparatorView_->setSeparatorSizeClass(1);
  root.addSubview(textViewSeparatorView_);

  abstractLabel_ = _LXWriteAnnotationViewController_AbstractLabel::create();
  abstractLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
  // Keeps the excerpt from growing beyond its own height, so spare room goes to the text view. It
  // may still be made smaller, in which case drawRect cuts the passage.
  abstractLabel_->setContentHuggingPriority(UILayoutPriorityRequired, UILayoutConstraintAxisVertical);
  refreshAbstract();
  root.addSubview(abstractLabel_);

  if (composing) {
    abstractLabelSeparatorView_ = ZKSeparatorView::create();
    abstractLabelSeparatorView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    abstractLabelSeparatorView_->setSeparatorAxis(0);
    abstractLabelSeparatorView_->setSeparatorSizeClass(1);
    root.addSubview(abstractLabelSeparatorView_);
    socialSharingBar_ = _LXWriteAnnotationViewController_SocialSharingBar::create();
    socialSharingBar_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Allowed items are the ones the bar offers at all; enabled items are the ones usable now.
    // Signed in here but not to Weibo gives allowed 5 and enabled 1. A tap on a disabled item
    // leads to the sign-in alert.
    socialSharingBar_->setAllowedItems(kHalvikItem | kWeiboItem);
    socialSharingBar_->setEnabledItems((isSignedInAccount() ? kHalvikItem : 0) |
                                       (LXWeiboShareManager::sharedManager()->isAuthenticated() ? kWeiboItem : 0));
    socialSharingBar_->setDelegate(selfAs<LXWriteAnnotationViewController>());
    root.addSubview(socialSharingBar_);
  }

  auto guide = zk_topLayoutGuide(*this);
  UIView& bar = *titleBarView_;
  UIView& overlay = *titleBarOverlayView_;
  UILabel& title = *titleLabel_;
  zk_activateConstraints({
      zk_topAnchor(title)->constraintEqualToAnchor(zk_topAnchor(bar)),
      zk_bottomAnchor(title)->constraintEqualToAnchor(zk_bottomAnchor(bar)),
      zk_centerXAnchor(title)->constraintEqualToAnchor(zk_centerXAnchor(bar)),
      zk_leadingAnchor(title)->constraintGreaterThanOrEqualToAnchor(zk_trailingAnchor(*cancellationButton_)),
      zk_trailingAnchor(title)->constraintLessThanOrEqualToAnchor(zk_leadingAnchor(*confirmationButton_)),
      zk_topAnchor(*cancellationButton_)->constraintEqualToAnchor(zk_topAnchor(bar)),
      zk_bottomAnchor(*cancellationButton_)->constraintEqualToAnchor(zk_bottomAnchor(bar)),
      zk_leadingAnchor(*cancellationButton_)->constraintEqualToAnchor(zk_leadingAnchor(bar)),
      zk_topAnchor(*confirmationButton_)->constraintEqualToAnchor(zk_topAnchor(bar)),
      zk_bottomAnchor(*confirmationButton_)->constraintEqualToAnchor(zk_bottomAnchor(bar)),
      zk_trailingAnchor(*confirmationButton_)->constraintEqualToAnchor(zk_trailingAnchor(bar)),
  });
  // A chain from top to bottom: title bar, separator, text view, separator, excerpt, then, when
  // composing, another separator and the sharing bar. The text view has no height of its own and
  // takes what is left. The excerpt is held to half the text view's height, so if the two share
  // 300 points, a passage that wants 180 gets 100 and the text view 200.
  std::vector<Ref<NSLayoutConstraint>> constraints = {
      zk_topAnchor(overlay)->constraintEqualToAnchor(guide->topAnchor()),
      zk_bottomAnchor(overlay)->constraintEqualToAnchor(zk_bottomAnchor(bar)),
      zk_leadingAnchor(overlay)->constraintEqualToAnchor(zk_leadingAnchor(root)),
      zk_trailingAnchor(overlay)->constraintEqualToAnchor(zk_trailingAnchor(root)),
      zk_topAnchor(*titleBarSeparatorView_)->constraintEqualToAnchor(zk_bottomAnchor(overlay)),
      zk_leadingAnchor(*titleBarSeparatorView_)->constraintEqualToAnchor(zk_leadingAnchor(root)),
      zk_trailingAnchor(*titleBarSeparatorView_)->constraintEqualToAnchor(zk_trailingAnchor(root)),
      zk_topAnchor(bar)->constraintEqualToAnchor(guide->bottomAnchor()),
      zk_heightAnchor(bar)->constraintEqualToConstant(kTitleBarHeight),
      zk_leadingAnchor(bar)->constraintEqualToAnchor(zk_leadingAnchor(root)),
      zk_trailingAnchor(bar)->constraintEqualToAnchor(zk_trailingAnchor(root)),
      zk_topAnchor(*textView_)->constraintEqualToAnchor(zk_bottomAnchor(*titleBarSeparatorView_)),
      zk_bottomAnchor(*textView_)->constraintEqualToAnchor(zk_topAnchor(*textViewSeparatorView_)),
      zk_leadingAnchor(*textView_)->constraintEqualToAnchor(zk_leadingAnchor(root)),
      zk_trailingAnchor(*textView_)->constraintEqualToAnchor(zk_trailingAnchor(root)),
      zk_leadingAnchor(*textViewSeparatorView_)->constraintEqualToAnchor(zk_leadingAnchor(root)),
      zk_trailingAnchor(*textViewSeparatorView_)->constraintEqualToAnchor(zk_trailingAnchor(root)),
      zk_topAnchor(*abstractLabel_)->constraintEqualToAnchor(zk_bottomAnchor(*textViewSeparatorView_)),
      zk_leadingAnchor(*abstractLabel_)->constraintEqualToAnchor(zk_leadingAnchor(root)),
      zk_trailingAnchor(*abstractLabel_)->constraintEqualToAnchor(zk_trailingAnchor(root)),
      zk_heightAnchor(*abstractLabel_)->constraintLessThanOrEqualToAnchorWithMultiplier(zk_heightAnchor(*textView_), 0.5, 0),
  };
  if (composing) {
    // Kept in a member because the keyboard handler moves the lowest view through it. In an
    // editing sheet the excerpt is the lowest view, and its bottom constraint is kept instead.
    socialSharingBarBottomLayout_ = zk_bottomAnchor(*socialSharingBar_)->constraintEqualToAnchor(zk_bottomAnchor(root));
    constraints.insert(
        constraints.end(),
        {
            zk_bottomAnchor(*abstractLabel_)->constraintEqualToAnchor(zk_topAnchor(*abstractLabelSeparatorView_)),
            zk_leadingAnchor(*abstractLabelSeparatorView_)->constraintEqualToAnchor(zk_leadingAnchor(root)),
            zk_trailingAnchor(*abstractLabelSeparatorView_)->constraintEqualToAnchor(zk_trailingAnchor(root)),
            zk_topAnchor(*socialSharingBar_)->constraintEqualToAnchor(zk_bottomAnchor(*abstractLabelSeparatorView_)),
            socialSharingBarBottomLayout_,
            zk_heightAnchor(*socialSharingBar_)->constraintEqualToConstant(kSharingBarHeight),
            zk_leadingAnchor(*socialSharingBar_)->constraintEqualToAnchor(zk_leadingAnchor(root), inset),
            zk_trailingAnchor(*socialSharingBar_)->constraintEqualToAnchor(zk_trailingAnchor(root), -inset),
        });
  } else {
    abstractLabelBottomLayout_ = zk_bottomAnchor(*abstractLabel_)->constraintEqualToAnchor(zk_bottomAnchor(root));
    constraints.push_back(abstractLabelBottomLayout_);
  }
  zk_activateConstraints(constraints);

  if (!(options_ & LXWriteAnnotationViewControllerOptionAllowsEmptyContent)) confirmationButton_->setEnabled(false);
  // Setting text from code does not call textViewDidChange, so the button has to be updated by
  // hand. Without that call, an editing sheet with text would open with confirmation disabled.
  if (editableContent_) {
    textView_->setText(*editableContent_);
    updateConfirmationButton();
  }
  if (composing) {
    // The stored selection is restored as it was, even if it holds an item that is disabled now;
    // selectedSocialSharingBarItems leaves such items out. With nothing valid stored, the items
    // enabled at this moment are selected.
    socialSharingBar_->setSelectedItems(storedNumber(kSelectedItemsKey, ZKSocialSharingBarAllItems)
                                            .value_or(socialSharingBar_->enabledItems()));
    // Only an account may publish; a stored "public" of another user does not count.
    uint64_t visibility = ZKSocialSharingBarContentsVisibilityPrivate;
    // For a signed-in account a stored choice wins, while a stored 0 counts as no choice and gives
    // public. Anyone else, including a user still loading, starts as private.
    if (isSignedInAccount()) {
      std::optional<uint64_t> stored = storedNumber(kContentsVisibilityKey, ZKSocialSharingBarContentsVisibilityPrivate);
      visibility = stored && *stored != 0 ? *stored : ZKSocialSharingBarContentsVisibilityPublic;
    }
    socialSharingBar_->setContentsVisibility(visibility);
  }
  themeStyleTypeDidChange();
}

// The width has to be known before the constraints are solved, because the excerpt's height
// depends on how its lines wrap. The label spans the full view, so the view's width is the right
// one.
void LXWriteAnnotationViewController::viewWillLayoutSubviews() {
  UIViewController::viewWillLayoutSubviews();
  if (abstractLabel_) abstractLabel_->setPreferredMaxLayoutWidth(view()->bounds().size.width);
}

void LXWriteAnnotationViewController::viewDidAppear(bool animated) {
  UIViewController::viewDidAppear(animated);
  textView_->becomeFirstResponder();
}

// Choices are saved when the sheet goes, after Cancel as much as after confirming. An editing
// sheet has no sharing bar and leaves the stored choices alone.
void LXWriteAnnotationViewController::viewWillDisappear(bool animated) {
  UIViewController::viewWillDisappear(animated);
  if (!isViewLoaded()) return;
  textView_->resignFirstResponder();
  if (!socialSharingBar_) return;
  Ref<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
  defaults->setObject(Value(socialSharingBar_->selectedItems()), kSelectedItemsKey);
  defaults->setObject(Value(socialSharingBar_->contentsVisibility()), kContentsVisibilityKey);
}

UIStatusBarStyle LXWriteAnnotationViewController::preferredStatusBarStyle() const {
  return themeStyleType_ == 1 ? UIStatusBarStyleLightContent : UIStatusBarStyleDefault;
}

// Does nothing until the view is loaded, since the views don't exist before then. viewDidLoad
// calls it at the end, so a type set early still takes effect.
void LXWriteAnnotationViewController::themeStyleTypeDidChange() {
  if (!isViewLoaded()) return;
  const bool dark = themeStyleType_ == 1;
  const Ref<UIColor> separator = dark ? grey(23 / 255.0) : zk_lightGrayColor();
  // 4.5:1 on the dark text field's grey too.
  const Ref<UIColor> text = dark ? grey(166 / 255.0) : zk_blackColor();
  view()->setBackgroundColor(dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor());
  titleBarOverlayView_->setStyle(dark ? 1 : 0);
  titleBarSeparatorView_->setSeparatorColors({separator});
  textViewSeparatorView_->setSeparatorColors({separator});
  titleLabel_->setTextColor(text);
  cancellationButton_->setThemeStyleType(themeStyleType_);
  confirmationButton_->setThemeStyleType(themeStyleType_);
  textView_->setBackgroundColor(dark ? UIColor::colorWithRed(52 / 255.0, 53 / 255.0, 53 / 255.0, 1) : zk_whiteColor());
  textView_->setTextColor(text);
  zk_setThemeStyle(*abstractLabel_, dark ? ZKThemeStyleDark : ZKThemeStyleLight);
  // This separator is created together with the sharing bar, so one test covers both; in an
  // editing sheet both are null.
  if (socialSharingBar_) {
    abstractLabelSeparatorView_->setSeparatorColors({separator});
    socialSharingBar_->setStyle(dark ? ZKSocialSharingBarStyleDark : 0);
  }
  setNeedsStatusBarAppearanceUpdate();
}

void LXWriteAnnotationViewController::updateConfirmationButton() {
  if (options_ & LXWriteAnnotationViewControllerOptionAllowsEmptyContent) return;
  confirmationButton_->setEnabled(zk_effectiveLength(textView_->text()) > 0);
}

void LXWriteAnnotationViewController::textViewDidChange(UITextView&) { updateConfirmationButton(); }

// Tests the text again instead of relying on the button's state, so that empty text is not handed
// on however this method is reached.
void LXWriteAnnotationViewController::didClickConfirmationButton() {
  if (!(options_ & LXWriteAnnotationViewControllerOptionAllowsEmptyContent) &&
      zk_effectiveLength(textView_->text()) == 0)
    return;
  view()->endEditing(true);
  // The handler comes first, and the delegate is told only when there is no handler. The sheet
  // does not dismiss itself here; that is left to whoever is told.
  if (handler_) {
    // A copy: the handler may let the sheet go.
    auto handler = handler_;
    handler();
  } else if (auto delegate = delegate_.lock()) {
    delegate->writeAnnotationViewControllerDidFinishComposingAnnotation(*this);
  }
}

void LXWriteAnnotationViewController::dismissSelf() { popOrDismiss(*this); }

// A sheet without starting text is compared with an empty string, so Cancel on an untouched new
// note closes it without a question.
void LXWriteAnnotationViewController::didClickCancellationButton() {
  Weak<LXWriteAnnotationViewController> weak = weakSelfAs<LXWriteAnnotationViewController>();
  lx_cancelAnnotationText(*this, *textView_, editableContent_.value_or(""), [weak] {
    if (auto self = weak.lock()) self->dismissSelf();
  });
}

// Compares the text now with the text at the start, so typing something and then deleting it again
// counts as unchanged. If they differ, nothing is closed until the reader agrees; the other button
// returns to the text with the keyboard up. Both sheets pass their own way of closing as
// `dismiss`.
void lx_cancelAnnotationText(UIViewController& sheet, UITextView& textView, const std::string& startedWith,
                             std::function<void()> dismiss) {
  if (textView.text() == startedWith) return dismiss();
  textView.endEditing(true);
  Ref<UIAlertController> alert = UIAlertController::alertControllerWithTitle(
      lx_localizedString("write-annotation-view-controller.cancelled-with-unsaved-contents-alert.title"),
      lx_localizedString("write-annotation-view-controller.cancelled-with-unsaved-contents-alert.message"),
      UIAlertControllerStyleAlert);
  alert->addAction(UIAlertAction::actionWithTitle(
      lx_localizedString("write-annotation-view-controller.cancelled-with-unsaved-contents-alert.delete-button.title"),
      UIAlertActionStyleDefault, [dismiss](UIAlertAction&) { dismiss(); }));
  // The alert's action may run after the sheet has gone, so it holds the text view weakly and then
  // does nothing.
  Weak<UITextView> text = textView.weakSelfAs<UITextView>();
  alert->addAction(UIAlertAction::actionWithTitle(
      lx_localizedString("write-annotation-view-controller.cancelled-with-unsaved-contents-alert.cancel-button.title"),
      UIAlertActionStyleCancel, [text](UIAlertAction&) {
        if (auto view = text.lock()) view->becomeFirstResponder();
      }));
  sheet.presentViewController(alert, true);
}

// The prefix selects all four texts of the alert: "weibo-not-signed-in-alert" gives
// "write-annotation-view-controller.weibo-not-signed-in-alert.title" and so on. A new prefix needs
// all four strings. `signIn` is called only if the sheet still exists when the button is tapped.
void LXWriteAnnotationViewController::showNotSignedInAlert(const char* keyPrefix, std::function<void()> signIn) {
  textView_->endEditing(true);
  const std::string prefix = std::string("write-annotation-view-controller.") + keyPrefix;
  Ref<UIAlertController> alert = UIAlertController::alertControllerWithTitle(
      lx_localizedString(prefix + ".title"), lx_localizedString(prefix + ".message"), UIAlertControllerStyleAlert);
  Weak<LXWriteAnnotationViewController> weak = weakSelfAs<LXWriteAnnotationViewController>();
  alert->addAction(UIAlertAction::actionWithTitle(lx_localizedString(prefix + ".sign-in-button.title"),
                                                  UIAlertActionStyleDefault, [weak, signIn](UIAlertAction&) {
                                                    if (weak.lock() && signIn) signIn();
                                                  }));
  alert->addAction(UIAlertAction::actionWithTitle(lx_localizedString(prefix + ".cancel-button.title"),
                                                  UIAlertActionStyleCancel, [weak](UIAlertAction&) {
                                                    if (auto self = weak.lock()) self->textView_->becomeFirstResponder();
                                                  }));
  presentViewController(alert, true);
}

// Refuses just one change, to public without a signed-in account, and shows the sign-in alert in
// its place. Returning false leaves the bar as it was; it becomes public later through
// appContextDidChangeAPISession, if the reader signs in.
bool LXWriteAnnotationViewController::socialSharingBarShouldChangeContentsVisibility(
    ZKSocialSharingBar&, ZKSocialSharingBarContentsVisibility visibility) {
  if (visibility != ZKSocialSharingBarContentsVisibilityPublic || isSignedInAccount()) return true;
  didSelectDisabledItemWithType(ZKSocialSharingBarItemTypeHalvik);
  return false;
}

void LXWriteAnnotationViewController::socialSharingBarDidSelectDisabledItemWithType(ZKSocialSharingBar&,
                                                                                    ZKSocialSharingBarItemType type,
                                                                                    _ZKSocialSharingBarItemButton&,
                                                                                    UIEvent*) {
  didSelectDisabledItemWithType(type);
}

void LXWriteAnnotationViewController::didSelectDisabledItemWithType(ZKSocialSharingBarItemType type) {
  Weak<LXWriteAnnotationViewController> weak = weakSelfAs<LXWriteAnnotationViewController>();
  if (type == ZKSocialSharingBarItemTypeHalvik) {
    showNotSignedInAlert("halvik-not-signed-in-alert", [weak] {
      auto self = weak.lock();
      if (!self) return;
      // The prompt is made by class name and may be null, in which case the tap ends here. It is
      // presented from the root controller when there is one, otherwise from this sheet.
      Ref<UIViewController> prompt = LXNeighbours::make<UIViewController>(kSignInPromptClassName);
      if (!prompt) return;
      zk_setThemeStyle(*prompt->view(), self->themeStyleType_ == 1 ? ZKThemeStyleDark : ZKThemeStyleLight);
      if (Ref<LXRootViewController> root = lx_rootViewController(*self))
        root->lx_presentViewController(prompt, true);
      else
        self->presentViewController(prompt, true);
    });
  } else if (type == ZKSocialSharingBarItemTypeWeibo) {
    showNotSignedInAlert("weibo-not-signed-in-alert", [weak] {
      // The answer comes later, when the sheet may be closed, so the sheet is looked up again. A
      // refused or failed sign-in leaves the bar unchanged.
      LXWeiboShareManager::sharedManager()->requestForAccessTokenWithCompletion([weak](bool succeeded) {
        auto self = weak.lock();
        if (!self || !succeeded || !self->socialSharingBar_) return;
        ZKSocialSharingBar& bar = *self->socialSharingBar_;
        // The bit is added to what is there, so the other item keeps its state: enabled 1 becomes
        // 5. The item is also selected, since the reader has just asked for it by tapping.
        bar.setEnabledItems(bar.enabledItems() | kWeiboItem);
        bar.setSelectedItems(bar.selectedItems() | kWeiboItem);
        Ref<LXReaderOneShotAlertController> done = LXReaderOneShotAlertController::informationalOneShotAlertController();
        // The theme number is cast straight to the alert's style, so the two sets of numbers have
        // to agree.
        done->setStyle(static_cast<LXReaderAlertControllerStyle>(self->themeStyleType_));
        done->setTitle(lx_localizedString(
            "write-annotation-view-controller.weibo-not-signed-in-alert.authentication-completed-alert.title"));
        done->presentInViewController(self, CGSizeZero, true, nullptr);
      });
    });
  }
}

// Called both for a new session and for an updated user, so it may run several times in the same
// state and must then change nothing.
void LXWriteAnnotationViewController::appContextDidChangeAPISession() {
  if (!socialSharingBar_) return;
  ZKSocialSharingBar& bar = *socialSharingBar_;
  if (isSignedInAccount()) {
    // The item being enabled already means this sign-in was handled. Without this return, a later
    // user update would select the item again and make public a note that the writer had since set
    // to private.
    if (bar.enabledItems() & kHalvikItem) return;
    bar.setEnabledItems(bar.enabledItems() | kHalvikItem);
    bar.setSelectedItems(bar.selectedItems() | kHalvikItem);
    bar.setContentsVisibility(ZKSocialSharingBarContentsVisibilityPublic);
    return;
  }
  // Signed out: the note can no longer go to the network nor be public.
  if (!isSignedOut()) return;
  // Already in the signed-out state, so there is nothing to take away. Visibility is tested too,
  // because a bar could be public while the item is disabled.
  if (!(bar.enabledItems() & kHalvikItem) &&
      bar.contentsVisibility() != ZKSocialSharingBarContentsVisibilityPublic)
    return;
  // Clears just the one bit, so a Weibo sign-in survives: enabled 5 becomes 4.
  bar.setEnabledItems(bar.enabledItems() & ~kHalvikItem);
  bar.setSelectedItems(bar.selectedItems() & ~kHalvikItem);
  bar.setContentsVisibility(ZKSocialSharingBarContentsVisibilityPrivate);
}

// Lifts the lowest view by the part of the sheet the keyboard covers. If the view ends at 667 and
// the keyboard starts at 409, the constant is -258; a keyboard below the view gives 0, never a
// positive shift. The frame is compared with the view's bounds directly, so it must be in the
// view's own coordinates.
void LXWriteAnnotationViewController::zk_keyboardWillChangeToFrame(CGRect frame,
                                                                   const ZKKeyboardAnimateHandler& animate) {
  if (!isViewLoaded()) return;
  const double overlap = std::max(0.0, CGRectGetMaxY(view()->bounds()) - CGRectGetMinY(frame));
  bottomLayoutConstraint()->setConstant(-overlap);
  Weak<LXWriteAnnotationViewController> weak = weakSelfAs<LXWriteAnnotationViewController>();
  // The new constant moves nothing until layout runs. Running layout inside the animation block
  // makes the views move along with the keyboard; without a block they move at the next layout
  // pass.
  if (animate)
    animate(
        [weak] {
          if (auto self = weak.lock()) self->view()->layoutIfNeeded();
        },
        nullptr);
}

// --- Share sheet

void _LXNotesShareAnnotationViewController::viewDidLoad() {
  LXShareAnnotationViewController::viewDidLoad();
  // An annotation's comment is the annotation sheet's text: no length limit,
  // and Cancel asks before it drops what was typed.
  setShouldLimitMessageLength(false);
  // Must be read after the base class has built the text view and before the reader can type,
  // since Cancel compares with it.
  startedWith_ = textView()->text();
  // The base class's own action has to go first. If it stayed, a tap would dismiss the sheet at
  // once as well as ask the question.
  cancelButton()->removeTarget(this, "lx_dismiss", UIControlEventTouchUpInside);
  Weak<_LXNotesShareAnnotationViewController> weak = weakSelfAs<_LXNotesShareAnnotationViewController>();
  cancelButton()->addTarget(selfAs<UIResponder>(), "_didClickCancellationButton:", UIControlEventTouchUpInside,
                            [weak](UIResponder&, NSObject*, UIEvent*) {
                              if (auto self = weak.lock()) self->didClickCancellationButton();
                            });
  abstractLabel_ = _LXWriteAnnotationViewController_AbstractLabel::create();
  abstractLabel_->setContentHuggingPriority(UILayoutPriorityRequired, UILayoutConstraintAxisVertical);
  if (const Ref<LXWorksContext>& works = worksContext())
    abstractLabel_->setText(works->displayStringWithExternalLocation(externalLocation(), true).value_or(""));
  zk_setThemeStyle(*abstractLabel_, themeStyleType() == 1 ? ZKThemeStyleDark : ZKThemeStyleLight);
  setAccessoryView(abstractLabel_);
  // Called after the limit has been turned off, so that the counter and the submit button follow
  // the new rule from the start and not only after the first keystroke.
  updateMessageLengthCounterThenEnableOrDisableSubmitButtonAccordingly();
}

void _LXNotesShareAnnotationViewController::viewWillLayoutSubviews() {
  LXShareAnnotationViewController::viewWillLayoutSubviews();
  if (abstractLabel_) abstractLabel_->setPreferredMaxLayoutWidth(view()->bounds().size.width);
}

void _LXNotesShareAnnotationViewController::didClickCancellationButton() {
  Weak<_LXNotesShareAnnotationViewController> weak = weakSelfAs<_LXNotesShareAnnotationViewController>();
  lx_cancelAnnotationText(*this, *textView(), startedWith_, [weak] {
    if (auto self = weak.lock()) self->lx_dismiss();
  });
}

bool _LXNotesShareAnnotationViewController::canSubmit() {
  // An empty comment goes too.
  return !isPosting();
}

// Editing ends first so that input still being composed is in the text. The message is then stored
// as the content before finishComposing, which takes over from there.
void _LXNotesShareAnnotationViewController::lx_submit() {
  view()->endEditing(true);
  setContent(message());
  finishComposing();
}
