/*
 * Puts up a compose sheet that posts a gift, or a pack of gifts, either as a broadcast or to
 * Weibo. One dictionary of gift data, fixed at creation, feeds the request path, the default text
 * and the preview under the text; missing or mistyped entries count as absent. The activity's type
 * picks the destination, and with it whether a default text or a length limit applies. Confirming
 * goes through canSubmit, then for Weibo a token check, then post; cancelling asks first if the
 * text was changed. Callbacks that outlive a call hold the sheet or the preview weakly and do
 * nothing once it is gone.
 */
#include "gifts/LXGiftPostToViewController.h"

#include "app/LXAPISession.h"
#include "app/LXAppContext.h"
#include "app/LXNeighbours.h"
#include "data/LXWorksCover.h"
#include "foundation/HVKLogger.h"
#include "platform/foundation/DeviceProfile.h"
#include "foundation/ZKStringUtilities.h"
#include "platform/uikit/UIFont.h"
#include "social/compose/LXWorksShareViewController.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKLayoutGuide.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/LXLayoutConstants.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/widgets/ZKDeviceClassValue.h"
#include "web/router/LXBlockRoutes.h"

namespace {

constexpr const char* kKeys = "gift-post-to-view-controller.";
constexpr double kCoverWidth = 20;
// Vertical positions grow downwards, so a positive value puts the cover lower than the middle of
// the box.
constexpr double kCoverDropBelowBoxCentre = 8;

std::string key(const std::string& rest) { return kKeys + rest; }

// The words are part of the localization keys: a pack looks up "status.didPostTo[giftPack=YES]", a
// single gift the same key with NO. Changing them here would miss the entries.
const char* flag(bool giftPack) { return giftPack ? "YES" : "NO"; }

// A value put into a text as it stands: strings as they are, numbers written
// out, anything else (missing included) as nothing.
std::string formatted(const Value& value) {
  if (const std::string* text = value.stringIf()) return *text;
  if (value.isNumber()) return value.description();
  return "";
}

// Reads one or two levels deep without the caller checking types: at(info, "works", "title") gives
// the shared empty value when info or its "works" is no dictionary. The result is a reference, and
// the empty value is static so that it stays valid after the return.
const Value& at(const Value& info, std::string_view first, std::string_view second = {}) {
  static const Value none;
  if (!info.isDictionary()) return none;
  const Value& outer = info[first];
  if (second.empty()) return outer;
  return outer.isDictionary() ? outer[second] : none;
}

// An empty string counts as missing here, so callers can fall back with value_or or leave a field
// out with a single test.
std::optional<std::string> nonEmptyString(const Value& value) {
  const std::string* text = value.stringIf();
  return text && !text->empty() ? std::optional<std::string>(*text) : std::nullopt;
}

// Takes a channel value from 0 to 255 and scales it to the 0 to 1 range UIColor expects: 149
// becomes about 0.58 in red, green and blue alike.
Ref<UIColor> gray(double value) { return UIColor::colorWithRed(value / 255, value / 255, value / 255, 1); }

// Uses the same size limit as a downloaded cover in loadCover, so both are fitted by the same
// rule.
Ref<UIImage> placeholderCover() {
  return zk_aspectFitImageConstrainedToSize(lx_defaultSmallCoverImage(), {kCoverWidth, 0});
}

}  // namespace

// --- Preview

Ref<_LXGiftPostToViewController_PreviewView> _LXGiftPostToViewController_PreviewView::create() {
  // The subviews are built after make_shared returns, because inside the constructor no shared
  // owner exists yet from which a shared or weak reference to the view could be taken.
  auto view = std::make_shared<_LXGiftPostToViewController_PreviewView>();
  view->build();
  return view;
}

_LXGiftPostToViewController_PreviewView::_LXGiftPostToViewController_PreviewView() : UIView(CGRectZero) {}

void _LXGiftPostToViewController_PreviewView::build() {
  const Ref<LXLayoutConstants> constants = LXLayoutConstants::constantsForProfile(DeviceProfile::current());
  const double inset = constants->pageInset();
  setContentHuggingPriority(UILayoutPriorityRequired, UILayoutConstraintAxisVertical);
  setContentCompressionResistancePriority(UILayoutPriorityRequired, UILayoutConstraintAxisVertical);

  giftBoxView_ = UIImageView::create(UIImage::imageNamed("ic_gift_box"));
  coverView_ = UIImageView::create();
  coverView_->setContentMode(UIViewContentModeScaleAspectFit);
  titleLabel_ = UILabel::create();
  titleLabel_->setFont(zk_boldSystemFontOfSize(zk_deviceClassValue(13, 14)));
  descriptionLabel_ = UILabel::create();
  descriptionLabel_->setFont(zk_systemFontOfSize(zk_deviceClassValue(13, 14)));
  // Each text keeps to one line and is cut at its end, so a long title or message cannot make the
  // preview taller.
  for (const Ref<UILabel>& label : {titleLabel_, descriptionLabel_}) {
    label->setTextAlignment(NSTextAlignmentLeft);
    label->setNumberOfLines(1);
    label->setLineBreakMode(NSLineBreakByTruncatingTail);
  }
  // The order matters: the box is added before the cover, which is therefore drawn on top of it.
  // Turning off the autoresizing translation keeps automatic constraints from conflicting with
  // those activated below, and the views must be in the hierarchy before these can be activated.
  for (const Ref<UIView>& view : std::initializer_list<Ref<UIView>>{giftBoxView_, coverView_, titleLabel_, descriptionLabel_}) {
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(view);
  }
  // The box holds its image's own size on both axes, so the labels get the remaining width and
  // truncate instead of squeezing it.
  for (auto axis : {UILayoutConstraintAxisHorizontal, UILayoutConstraintAxisVertical}) {
    giftBoxView_->setContentHuggingPriority(UILayoutPriorityRequired, axis);
    giftBoxView_->setContentCompressionResistancePriority(UILayoutPriorityRequired, axis);
  }
  // The guide wraps both labels into one invisible block, so that title and description are
  // centred vertically together rather than one by one.
  auto guide = ZKLayoutGuide::create();
  zk_addLayoutGuide(*this, guide);
  UIView& box = *giftBoxView_;
  UIView& cover = *coverView_;
  // The box, pinned at top and bottom, sets the height: box height plus two insets, unless the
  // text block needs more room. The cover must stay inside the box although its centre sits 8
  // lower, which leaves it at most the box height minus 16: in a box 60 high the centre lies at
  // 38, with 22 below it, so 44 fits.
  zk_activateConstraints({
      zk_topAnchor(box)->constraintEqualToAnchor(zk_topAnchor(*this), inset),
      zk_bottomAnchor(box)->constraintEqualToAnchor(zk_bottomAnchor(*this), -inset),
      zk_leadingAnchor(box)->constraintEqualToAnchor(zk_leadingAnchor(*this), inset),
      zk_centerXAnchor(cover)->constraintEqualToAnchor(zk_centerXAnchor(box)),
      zk_centerYAnchor(cover)->constraintEqualToAnchor(zk_centerYAnchor(box), kCoverDropBelowBoxCentre),
      zk_topAnchor(cover)->constraintGreaterThanOrEqualToAnchor(zk_topAnchor(box)),
      zk_bottomAnchor(cover)->constraintLessThanOrEqualToAnchor(zk_bottomAnchor(box)),
      zk_leadingAnchor(cover)->constraintGreaterThanOrEqualToAnchor(zk_leadingAnchor(box)),
      zk_trailingAnchor(cover)->constraintLessThanOrEqualToAnchor(zk_trailingAnchor(box)),
      guide->topAnchor()->constraintGreaterThanOrEqualToAnchor(zk_topAnchor(*this), inset),
      guide->bottomAnchor()->constraintLessThanOrEqualToAnchor(zk_bottomAnchor(*this), -inset),
      guide->centerYAnchor()->constraintEqualToAnchor(zk_centerYAnchor(*this)),
      guide->leadingAnchor()->constraintEqualToAnchor(zk_trailingAnchor(box), zk_deviceClassValue(10, 12)),
      guide->trailingAnchor()->constraintEqualToAnchor(zk_trailingAnchor(*this), -inset),
      zk_leadingAnchor(*titleLabel_)->constraintEqualToAnchor(guide->leadingAnchor()),
      zk_trailingAnchor(*titleLabel_)->constraintEqualToAnchor(guide->trailingAnchor()),
      zk_leadingAnchor(*descriptionLabel_)->constraintEqualToAnchor(guide->leadingAnchor()),
      zk_trailingAnchor(*descriptionLabel_)->constraintEqualToAnchor(guide->trailingAnchor()),
      zk_topAnchor(*titleLabel_)->constraintEqualToAnchor(guide->topAnchor()),
      zk_topAnchor(*descriptionLabel_)->constraintEqualToAnchor(zk_bottomAnchor(*titleLabel_), zk_deviceClassValue(6, 8)),
      guide->bottomAnchor()->constraintEqualToAnchor(zk_bottomAnchor(*descriptionLabel_)),
  });
  // No address has been set at this point, so this only puts the placeholder in place.
  loadCover();
}

// An unchanged address returns early and starts no second download. The new one is stored before
// loadCover runs, since loadCover reads it and later compares against it; no address at all brings
// the placeholder back.
void _LXGiftPostToViewController_PreviewView::setPublicationCoverURL(std::optional<std::string> url) {
  if (url == coverURL_) return;
  coverURL_ = std::move(url);
  loadCover();
}

void _LXGiftPostToViewController_PreviewView::setPreviewTitle(std::optional<std::string> title) {
  if (title == title_) return;
  title_ = std::move(title);
  titleLabel_->setText(title_.value_or(""));
}

void _LXGiftPostToViewController_PreviewView::setPreviewDescription(std::optional<std::string> description) {
  if (description == description_) return;
  description_ = std::move(description);
  descriptionLabel_->setText(description_.value_or(""));
}

// The new image may differ in size from the last one, so the view is resized and its intrinsic
// size invalidated; otherwise the constraints could go on using the old dimensions.
void _LXGiftPostToViewController_PreviewView::showCover(const Ref<UIImage>& image) {
  coverView_->setImage(image);
  coverView_->sizeToFit();
  coverView_->invalidateIntrinsicContentSize();
}

// The placeholder goes in first, so it remains when there is no address, the address does not
// parse or the download yields no image. It also replaces the previous gift's cover while a new
// one is loading.
void _LXGiftPostToViewController_PreviewView::loadCover() {
  showCover(placeholderCover());
  if (!coverURL_) return;
  Ref<NSURL> url = NSURL::URLWithString(*coverURL_);
  if (!url) return;
  // A copy of the address travels with the request to be compared on arrival. If A is requested
  // and the address then becomes B, or none, the late image for A no longer matches and is
  // dropped.
  const std::string requested = *coverURL_;
  Weak<_LXGiftPostToViewController_PreviewView> weak = weakSelfAs<_LXGiftPostToViewController_PreviewView>();
  lx_loadCoverImageWithURL(url, [weak, requested](Ref<UIImage> image) {
    auto self = weak.lock();
    // A cover asked for before the address changed is not this gift's any more.
    if (!self || !image || self->coverURL_ != requested) return;
    self->showCover(zk_aspectFitImageConstrainedToSize(image, {kCoverWidth, 0}));
  });
}

// build() sets no text colours; the labels get theirs here, a mid grey in the dark style and black
// in any other.
void _LXGiftPostToViewController_PreviewView::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  const Ref<UIColor> color = zk_themeStyle(*this) == ZKThemeStyleDark ? gray(149) : zk_blackColor();
  titleLabel_->setTextColor(color);
  descriptionLabel_->setTextColor(color);
}

// --- Sheet

Ref<LXGiftPostToViewController> LXGiftPostToViewController::initWithActivity(const Ref<ZKActivity>& activity,
                                                                            bool giftPack, Value giftInfo) {
  // Only the two known activity types get a sheet. A null activity is treated as one with an empty
  // type and refused like any unknown one, with a log entry and nullptr, so callers must check the
  // result. The constructor does not repeat this test.
  const std::string type = activity ? activity->activityType() : "";
  if (type != ZKActivityTypePostToHalvik && type != ZKActivityTypePostToSinaWeibo) {
    HVKLogger::sharedLogger()->logWithLevel(3, "Gift post-to sheet: unrecognized activity type \"%s\"", type.c_str());
    return nullptr;
  }
  return std::make_shared<LXGiftPostToViewController>(activity, giftPack, std::move(giftInfo));
}

LXGiftPostToViewController::LXGiftPostToViewController(Ref<ZKActivity> activity, bool giftPack, Value giftInfo)
    : activity_(std::move(activity)), giftPack_(giftPack), giftInfo_(std::move(giftInfo)) {
  // The platform's own presentation, a full screen on a tablet too.
  setModalPresentationStyle(UIModalPresentationFullScreen);
}

// Everything that is not Weibo takes the broadcast path in the rest of the class, which holds
// because initWithActivity lets just two types through.
bool LXGiftPostToViewController::postsToWeibo() const {
  return activity_ && activity_->activityType() == ZKActivityTypePostToSinaWeibo;
}

// A pack is addressed by its "hash_code", a single gift by its "uuid": a valid pack code C gives
// "gifts/packs/C/rec", a valid gift id U gives "gifts/U/rec". A code that is missing, not a string
// or not accepted by LXBlockRoutes gives no path, and post() then reports a failure without
// sending anything.
std::optional<std::string> LXGiftPostToViewController::requestPath() const {
  const std::string* code = at(giftInfo_, giftPack_ ? "hash_code" : "uuid").stringIf();
  if (!code || !(giftPack_ ? LXBlockRoutes::isGiftPackCode(*code) : LXBlockRoutes::isGiftUUID(*code)))
    return std::nullopt;
  return (giftPack_ ? "gifts/packs/" : "gifts/") + zk_stringByAddingPercentEncoding(*code) + "/rec";
}

std::string LXGiftPostToViewController::makeDefaultText() const {
  const std::string title = formatted(at(giftInfo_, "works", "title"));
  // A missing or empty event alias is replaced by the localized default, so the sentence has no
  // gap where the gift's name belongs.
  const std::string alias =
      nonEmptyString(at(giftInfo_, "event", "gift_alias")).value_or(lx_localizedString(key("defaultGiftAlias")));
  if (giftPack_) {
    const Value& quantity = at(giftInfo_, "quantity");
    const std::string* message = at(giftInfo_, "message").stringIf();
    // The bracketed names belong to the lookup key and are not filled in here. The values are
    // listed in the same order as those names and must stay so. A quantity that is no number is
    // written as 0: the number 5 gives "5", the string "5" gives "0".
    return lx_filledFormat(
        lx_localizedString(key("defaultText[giftPack=YES, publicationTitle=%@, giftAlias=%@, "
                               "giftPackQuantityNumber=%@, giftMessage=%@]")),
        {title, alias, std::to_string(quantity.isNumber() ? quantity.asUInt64() : 0), message ? *message : ""});
  }
  return lx_filledFormat(
      lx_localizedString(key("defaultText[giftPack=NO, publicationTitle=%@, giftAlias=%@, giftSender=%@]")),
      {title, alias, formatted(at(giftInfo_, "giver", "name"))});
}

// Needs previewView_ to exist already. A pack's title needs just the work's title, whereas a
// single gift also needs the giver's name; if either is missing, the title line stays empty rather
// than showing a half-filled sentence.
void LXGiftPostToViewController::fillPreview() {
  previewView_->setPublicationCoverURL(nonEmptyString(at(giftInfo_, "works", "cover_url")));
  std::optional<std::string> title;
  if (auto worksTitle = nonEmptyString(at(giftInfo_, "works", "title"))) {
    if (giftPack_) {
      title = lx_localizedFormat(key("preview-view.preview-title[giftPack=YES, publicationTitle=%@]"), *worksTitle);
    } else if (auto giver = nonEmptyString(at(giftInfo_, "giver", "name"))) {
      title = lx_filledFormat(
          lx_localizedString(key("preview-view.preview-title[giftPack=NO, publicationTitle=%@, publicationGiftSender=%@]")),
          {*worksTitle, *giver});
    }
  }
  previewView_->setPreviewTitle(title);
  const std::string* message = at(giftInfo_, "message").stringIf();
  previewView_->setPreviewDescription(message ? std::optional<std::string>(*message) : std::nullopt);
}

void LXGiftPostToViewController::viewDidLoad() {
  LXComposeViewController::viewDidLoad();
  titleLabel()->setText(lx_localizedFormat(key(std::string("title-label.text[giftPack=") + flag(giftPack_) +
                                               ", activityTitle=%@]"),
                                           activity_ ? activity_->activityTitle() : ""));
  // The cast is unchecked, so both buttons must really be of the class
  // _LXComposeViewController_Button for setTitleKey to work.
  for (const auto& [button, titleKey] : {std::pair{cancelButton(), "cancellation-button.title"},
                                         std::pair{submitButton(), "confirmation-button.title"}})
    std::static_pointer_cast<_LXComposeViewController_Button>(button)->setTitleKey(key(titleKey));
  wireButtons(&LXGiftPostToViewController::didClickCancellationButton,
              &LXGiftPostToViewController::didClickConfirmationButton);

  // The two destinations start differently: Weibo gets a prepared text and no limit is switched on
  // here, the broadcast starts without a prepared text but with a maximum length. defaultText_
  // stays unset for the broadcast, and the cancel button relies on that to tell whether anything
  // was changed.
  if (postsToWeibo()) {
    defaultText_ = makeDefaultText();
    textView()->setText(*defaultText_);
  } else {
    setShouldLimitMessageLength(true);
    setMaximumLengthOfMessage(kMaximumLength);
  }

  // Under the text: a line, then the preview, whose bottom follows the keyboard.
  Ref<UIView> accessory = UIView::create(CGRectZero);
  textViewSeparatorView_ = ZKSeparatorView::create();
  textViewSeparatorView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  textViewSeparatorView_->setSeparatorAxis(0);
  textViewSeparatorView_->setSeparatorSizeClass(1);
  textViewSeparatorView_->setSeparatorColors({zk_lightGrayColor()});
  previewView_ = _LXGiftPostToViewController_PreviewView::create();
  previewView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  accessory->addSubview(textViewSeparatorView_);
  accessory->addSubview(previewView_);
  // Separator and preview form an unbroken chain from the accessory's top to its bottom, so the
  // accessory gets its height from them and needs no height constraint of its own.
  zk_activateConstraints({
      zk_topAnchor(*textViewSeparatorView_)->constraintEqualToAnchor(zk_topAnchor(*accessory)),
      zk_leadingAnchor(*textViewSeparatorView_)->constraintEqualToAnchor(zk_leadingAnchor(*accessory)),
      zk_trailingAnchor(*textViewSeparatorView_)->constraintEqualToAnchor(zk_trailingAnchor(*accessory)),
      zk_topAnchor(*previewView_)->constraintEqualToAnchor(zk_bottomAnchor(*textViewSeparatorView_)),
      zk_leadingAnchor(*previewView_)->constraintEqualToAnchor(zk_leadingAnchor(*accessory)),
      zk_trailingAnchor(*previewView_)->constraintEqualToAnchor(zk_trailingAnchor(*accessory)),
      zk_bottomAnchor(*previewView_)->constraintEqualToAnchor(zk_bottomAnchor(*accessory)),
  });
  fillPreview();
  setAccessoryView(accessory);
  // Comes after the text and the limit are set, because the counter and the state of the submit
  // button are worked out from both.
  updateMessageLengthCounterThenEnableOrDisableSubmitButtonAccordingly();
}

void LXGiftPostToViewController::themeStyleDidChange() {
  LXComposeViewController::themeStyleDidChange();
  // The style can change before the view is loaded or the accessory set. isViewLoaded() is asked
  // first because calling view() on an unloaded controller would load it.
  if (isViewLoaded() && accessoryView()) accessoryView()->setBackgroundColor(view()->backgroundColor());
}

void LXGiftPostToViewController::zk_willBePresentedAnimated(bool animated) {
  // The selection's length is counted in UTF-16 units, not characters: two letters and an emoji
  // stored as a surrogate pair make 4. Counting characters would leave the end of such a text
  // unselected.
  LXComposeViewController::zk_willBePresentedAnimated(animated);
  // The default text goes as soon as the user types.
  if (textView()->hasText()) textView()->setSelectedRange({0, textView()->utf16Text().size()});
}

// False while a post is running, which stops a second tap from sending twice. The limit is
// inclusive: a text of exactly the maximum length passes, one unit more does not. An empty text is
// not refused here; post() just leaves it out.
bool LXGiftPostToViewController::canSubmit() {
  if (isPosting() || !textView()) return false;
  if (!shouldLimitMessageLength()) return true;
  return messageLengthCounterLabel()->lengthOfMessage() <= messageLengthCounterLabel()->maximumLengthOfMessage();
}

void LXGiftPostToViewController::didClickConfirmationButton() {
  if (!canSubmit()) return;
  if (postsToWeibo() && LXWeiboShareManager::sharedManager()->token().empty()) {
    // The binding went while the sheet was open: bind again before posting.
    view()->endEditing(true);
    Weak<LXGiftPostToViewController> weak = weakSelfAs<LXGiftPostToViewController>();
    // Signing in can outlast the sheet, so the sheet is held weakly and nothing is posted if it
    // has gone. A positive answer alone is not enough: the token is read again, since post() sends
    // it along.
    LXWeiboShareManager::sharedManager()->requestForAccessTokenWithCompletion([weak](bool authorized) {
      auto self = weak.lock();
      if (!self) return;
      if (authorized && !LXWeiboShareManager::sharedManager()->token().empty())
        self->post();
      else
        LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("Sign in to Weibo first"), self->hudThemeStyle());
    });
    return;
  }
  post();
}

// Builds the path first, so that a gift without a usable code stops here with an error and the
// sheet stays open with its text.
void LXGiftPostToViewController::post() {
  std::optional<std::string> path = requestPath();
  if (!path) {
    LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("Network failure"), hudThemeStyle());
    return;
  }
  Value parameters = Value::Dictionary{};
  if (postsToWeibo()) {
    parameters.set("tweet_to_weibo", true);
    parameters.set("weibo_access_token", LXWeiboShareManager::sharedManager()->token());
  } else {
    parameters.set("tweet_to_broadcast", true);
  }
  // The "text" parameter is sent only when there is something in it; an emptied field leaves it
  // out instead of sending an empty string.
  if (const std::string text = textView()->text(); !text.empty()) parameters.set("text", text);
  view()->endEditing(true);
  Weak<LXGiftPostToViewController> weak = weakSelfAs<LXGiftPostToViewController>();
  // The first closure starts the request and reports its outcome through reply, true or false. It
  // owns copies of the path and the parameters, so the request itself does not depend on the sheet
  // staying alive.
  lx_post(
      [path = *path, parameters](const PostReply& reply) {
        LXAppContext::sharedContext()->apiSession()->POST(
            path, parameters, [reply](const auto&, const auto&, const Value&) { reply(true); },
            [reply](const auto&, const auto&, const auto&, const Value&) { reply(false); });
      },
      [weak] {
        auto self = weak.lock();
        if (!self) return;
        // Status and style are read while the sheet still exists and copied into the closure,
        // which runs after the dismissal and so never touches the sheet. Without a presenting
        // controller there is nothing to dismiss, and the message appears at once.
        const std::string status =
            lx_localizedString(key(std::string("status.didPostTo[giftPack=") + flag(self->giftPack_) + "]"));
        const ZKThemeStyle style = self->hudThemeStyle();
        auto show = [status, style] { LXSimpleProgressHUD::showSuccessWithStatus(status, style); };
        if (Ref<UIViewController> presenting = self->presentingViewController())
          presenting->dismissViewControllerAnimated(true, show);
        else
          show();
      });
}

// The closure holds the activity itself, not the sheet, which may be released by the time the
// dismissal ends. The activity is told false, meaning not completed, after the sheet is off the
// screen, or straight away when nothing presents it.
void LXGiftPostToViewController::dismissThenFinish() {
  Ref<ZKActivity> activity = activity_;
  auto finish = [activity] {
    if (activity) activity->activityDidFinish(false);
  };
  if (Ref<UIViewController> presenting = presentingViewController())
    presenting->dismissViewControllerAnimated(true, finish);
  else
    finish();
}

void LXGiftPostToViewController::didClickCancellationButton() {
  const std::string text = textView() ? textView()->text() : std::string();
  // With a default text, only that exact text counts as unchanged: deleting all of it is a change
  // and brings up the question. Without one, or with an empty one, an empty field counts as
  // unchanged, so an untouched broadcast closes directly.
  const bool unchanged = defaultText_ && !defaultText_->empty() ? text == *defaultText_ : text.empty();
  if (unchanged) {
    dismissThenFinish();
    return;
  }
  // The keyboard goes down while the alert is up; choosing to keep editing gives the text view the
  // focus back.
  textView()->resignFirstResponder();
  alert_ = UIAlertController::alertControllerWithTitle(
      lx_localizedString(key("cancelled-with-unsaved-contents-alert.title")),
      lx_localizedString(key("cancelled-with-unsaved-contents-alert.message")), UIAlertControllerStyleAlert);
  // The sheet keeps the alert in alert_, and the alert keeps its actions. A strong reference to
  // the sheet inside them would close a cycle and neither would be freed.
  Weak<LXGiftPostToViewController> weak = weakSelfAs<LXGiftPostToViewController>();
  alert_->addAction(UIAlertAction::actionWithTitle(
      lx_localizedString(key("cancelled-with-unsaved-contents-alert.delete-button.title")), UIAlertActionStyleDefault,
      [weak](UIAlertAction&) {
        if (auto self = weak.lock()) self->dismissThenFinish();
      }));
  alert_->addAction(UIAlertAction::actionWithTitle(
      lx_localizedString(key("cancelled-with-unsaved-contents-alert.cancel-button.title")), UIAlertActionStyleCancel,
      [weak](UIAlertAction&) {
        if (auto self = weak.lock()) self->textView()->becomeFirstResponder();
      }));
  presentViewController(alert_, true);
}
