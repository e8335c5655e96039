/*
 * Builds and runs two compose sheets that post a web link or a serial chapter with a comment. The
 * shared base sets up the bar, asks the subclass for the block showing what is shared, and handles
 * confirm and cancel; the subclasses supply that block, the text keys and the request. The
 * activity's type picks the target service at the moment of confirming. The text and targets then
 * go through lx_post to the subclass's send, and the outcome comes back through the reply. The
 * factories fill the fields first, because viewDidLoad reads them.
 */
#include "social/compose/LXShareLinkSheets.h"

#include <algorithm>
#include <cctype>

#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "foundation/HVKLogger.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/net/NSURL.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/LXLayoutConstants.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/widgets/ZKDeviceClassValue.h"

namespace {

Ref<LXLayoutConstants> lx_linkSheetConstants() {
  return LXLayoutConstants::constantsForProfile(DeviceProfile::current());
}

// Grey of 149/255, about 0.58, on the dark theme; black on any other style.
Ref<UIColor> lx_linkSheetTextColor(ZKThemeStyle style) {
  return style == ZKThemeStyleDark ? UIColor::colorWithRed(149 / 255.0, 149 / 255.0, 149 / 255.0, 1) : zk_blackColor();
}

// "ic_link_s" when the bundle has it, else two linked rings drawn here.
Ref<UIImage> lx_linkSheetIcon() {
  if (Ref<UIImage> shipped = UIImage::imageNamed("ic_link_s")) return shipped;
  // Built once and kept. The rings span x 1 to 9 and 5 to 13, so they overlap by 4 points, and
  // half of the 1.5 line width outside takes them from 0.25 to 13.75, just within the 14-point
  // canvas.
  static const Ref<UIImage> drawn = zk_imageWithSize({14, 14}, [](CGContext& context, CGRect) {
    context.setStrokeColor(UIColor::blackColor()->CGColor());
    context.setLineWidth(1.5);
    context.strokeEllipseInRect({1, 4, 8, 6});
    context.strokeEllipseInRect({5, 4, 8, 6});
  });
  return drawn;
}

// Turns the sheet's yes-or-no reply into the completion the API call expects. The reply is
// captured by value because the answer may arrive after send has returned.
Teleport::Completion lx_linkSheetSucceeded(const std::function<void(bool)>& reply) {
  return [reply](const auto&, const auto&, const Value&) { reply(true); };
}

// The failure counterpart: its arguments are dropped, and the sheet learns only that the post
// failed.
Teleport::Failure lx_linkSheetFailed(const std::function<void(bool)>& reply) {
  return [reply](const auto&, const auto&, const auto&, const Value&) { reply(false); };
}

}  // namespace

// --- Shared sheet

bool LXShareLinkSheet::shouldShareToHalvik() const {
  // A sheet without an activity shares to neither service, and for a type other than the two
  // tested here and below both checks are false.
  return activity_ && activity_->activityType() == ZKActivityTypePostToHalvik;
}

bool LXShareLinkSheet::shouldShareToWeibo() const {
  return activity_ && activity_->activityType() == ZKActivityTypePostToSinaWeibo;
}

void LXShareLinkSheet::viewDidLoad() {
  LXComposeViewController::viewDidLoad();
  titleLabel()->setText(lx_localizedFormat(titleKey(), activity_ ? activity_->activityTitle() : ""));
  // Both button handlers hold the sheet weakly, since it owns the buttons that hold them.
  Weak<LXShareLinkSheet> weak = weakSelfAs<LXShareLinkSheet>();
  cancelButton()->addTarget(selfAs<UIResponder>(), "_didClickCancellationButton:", UIControlEventTouchUpInside,
                            [weak](UIResponder&, NSObject*, UIEvent*) {
                              if (auto self = weak.lock()) self->didClickCancellationButton();
                            });
  submitButton()->addTarget(selfAs<UIResponder>(), "_didClickConfirmationButton:", UIControlEventTouchUpInside,
                            [weak](UIResponder&, NSObject*, UIEvent*) {
                              if (auto self = weak.lock()) self->didClickConfirmationButton();
                            });
  // The subclass builds its block here, after its factory has filled the fields. Required hugging
  // and compression resistance keep the block at its content's height, neither stretched nor
  // squeezed to suit the text view.
  abstractView_ = makeAbstractView();
  abstractView_->setContentHuggingPriority(UILayoutPriorityRequired, UILayoutConstraintAxisVertical);
  abstractView_->setContentCompressionResistancePriority(UILayoutPriorityRequired, UILayoutConstraintAxisVertical);
  setAccessoryView(abstractView_);
  // Activated only after setAccessoryView, because Auto Layout needs both views under a common
  // ancestor. A text view 300 points tall allows a block of up to 150.
  zk_setActive(zk_heightAnchor(*abstractView_)->constraintLessThanOrEqualToAnchor(zk_heightAnchor(*textView()), 0.5),
               true);
  // An empty comment may be sent, so the button starts enabled without waiting for typing.
  submitButton()->setEnabled(true);
}

void LXShareLinkSheet::didClickConfirmationButton() {
  // Both answers are taken once here, so the token check and the later request agree on the
  // target.
  const bool toHalvik = shouldShareToHalvik();
  const bool toWeibo = shouldShareToWeibo();
  if (toWeibo && LXTeleportSharedServices().weiboToken().empty()) {
    // Without a token the post would quietly go nowhere: nothing is sent.
    LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("Sign in to Weibo first"), hudThemeStyle());
    return;
  }
  const std::string text = message();
  Weak<LXShareLinkSheet> weak = weakSelfAs<LXShareLinkSheet>();
  lx_post(
      [weak, text, toHalvik, toWeibo](const PostReply& reply) {
        // The sheet is needed for send, so nothing is posted when it is gone by then.
        if (auto self = weak.lock()) self->send(text, toHalvik, toWeibo, reply);
      },
      [weak] {
        Ref<LXShareLinkSheet> self = weak.lock();
        if (!self) return;
        // Dismissed through the presenter; a sheet without one stays as it is.
        if (Ref<UIViewController> presenting = self->presentingViewController())
          presenting->dismissViewControllerAnimated(true);
      });
}

void LXShareLinkSheet::didClickCancellationButton() {
  Ref<UIViewController> presenting = presentingViewController();
  if (message().empty()) {
    if (presenting) presenting->dismissViewControllerAnimated(true);
    return;
  }
  // The keyboard goes away before the alert comes up; the alert's cancel action brings it back
  // with becomeFirstResponder.
  textView()->resignFirstResponder();
  // With the chapter sheet's prefix the title's key becomes
  // share-composite-chapter-view-controller.cancelled-with-unsaved-contents-alert.title. A new
  // prefix needs strings for the title, the message and both buttons.
  const std::string prefix = alertKeyPrefix() + ".cancelled-with-unsaved-contents-alert.";
  Ref<UIAlertController> alert =
      UIAlertController::alertControllerWithTitle(lx_localizedString(prefix + "title"),
                                                  lx_localizedString(prefix + "message"), UIAlertControllerStyleAlert);
  Weak<LXShareLinkSheet> weak = weakSelfAs<LXShareLinkSheet>();
  alert->addAction(UIAlertAction::actionWithTitle(lx_localizedString(prefix + "delete-button.title"),
                                                  UIAlertActionStyleDefault, [weak](UIAlertAction&) {
                                                    Ref<LXShareLinkSheet> self = weak.lock();
                                                    if (!self) return;
                                                    if (auto from = self->presentingViewController())
                                                      from->dismissViewControllerAnimated(true);
                                                  }));
  alert->addAction(UIAlertAction::actionWithTitle(lx_localizedString(prefix + "cancel-button.title"),
                                                  UIAlertActionStyleCancel, [weak](UIAlertAction&) {
                                                    if (auto self = weak.lock()) self->textView()->becomeFirstResponder();
                                                  }));
  // Kept weakly: the presentation holds the alert, and unsavedContentsAlert gives nullptr once it
  // is released.
  alert_ = alert;
  presentViewController(alert, true);
}

// --- Link sheet

Ref<LXShareURLViewController> LXShareURLViewController::initWithActivity(const Ref<ZKActivity>& activity,
                                                                        const std::string& URL,
                                                                        const std::string& URLTitle) {
  Ref<NSURL> parsed = NSURL::URLWithString(URL);
  std::string scheme = parsed ? parsed->scheme() : "";
  // Schemes ignore case, so "HTTPS" has to pass like "https". The unsigned char parameter matters,
  // as std::tolower is undefined for most negative values.
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  // A string that did not parse leaves the scheme empty, so the first test already refuses it and
  // parsed is not dereferenced for its host.
  if ((scheme != "http" && scheme != "https") || parsed->host().empty()) {
    HVKLogger::sharedLogger()->logWithLevel(2, "--- LXShareURLViewController: no sheet for the address %s",
                                            URL.substr(0, 200).c_str());
    return nullptr;
  }
  auto sheet = std::make_shared<LXShareURLViewController>();
  sheet->setActivity(activity);
  sheet->url_ = parsed->absoluteString();
  sheet->urlTitle_ = URLTitle;
  return sheet;
}

// The box takes its height from the label, which is pinned top and bottom with an inset each: a
// 17-point line with an inset of 16 makes 49. The icon is centred in that height, and the label
// takes the remaining width, cutting a long title at the tail.
Ref<UIView> LXShareURLViewController::makeAbstractView() {
  const Ref<LXLayoutConstants> constants = lx_linkSheetConstants();
  const double inset = constants->pageInset();
  Ref<UIView> box = UIView::create(CGRectZero);
  Ref<UIImage> iconImage = lx_linkSheetIcon();
  Ref<UIImageView> icon = UIImageView::create(zk_tintedImageUsingColor(iconImage, zk_blueColor()));
  icon->setTranslatesAutoresizingMaskIntoConstraints(false);
  icon->setContentHuggingPriority(UILayoutPriorityRequired, UILayoutConstraintAxisHorizontal);
  icon->setContentCompressionResistancePriority(UILayoutPriorityRequired, UILayoutConstraintAxisHorizontal);
  box->addSubview(icon);
  linkLabel_ = UILabel::create();
  linkLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
  linkLabel_->setFont(zk_systemFontOfSize(constants->infoTextSize()));
  linkLabel_->setLineBreakMode(NSLineBreakByTruncatingTail);
  linkLabel_->setNumberOfLines(1);
  linkLabel_->setTextAlignment(NSTextAlignmentLeft);
  linkLabel_->setText(urlTitle_.empty() ? url_ : urlTitle_);
  linkLabel_->setTextColor(lx_linkSheetTextColor(themeStyle()));
  box->addSubview(linkLabel_);
  zk_activateConstraints({
      zk_centerYAnchor(*icon)->constraintEqualToAnchor(zk_centerYAnchor(*box)),
      zk_widthAnchor(*icon)->constraintEqualToConstant(iconImage->size().width),
      zk_heightAnchor(*icon)->constraintEqualToConstant(iconImage->size().height),
      zk_leadingAnchor(*icon)->constraintEqualToAnchor(zk_leadingAnchor(*box), inset),
      zk_topAnchor(*linkLabel_)->constraintEqualToAnchor(zk_topAnchor(*box), inset),
      zk_bottomAnchor(*linkLabel_)->constraintEqualToAnchor(zk_bottomAnchor(*box), -inset),
      zk_leadingAnchor(*linkLabel_)->constraintEqualToAnchor(zk_trailingAnchor(*icon), zk_deviceClassValue(5, 7)),
      zk_trailingAnchor(*linkLabel_)->constraintEqualToAnchor(zk_trailingAnchor(*box), -inset),
  });
  return box;
}

void LXShareURLViewController::send(const std::string& text, bool toHalvik, bool toWeibo, PostReply reply) {
  Teleport::shareURL(LXAppContext::sharedContext()->apiSession(), url_, text, toHalvik, toWeibo,
                       lx_linkSheetSucceeded(reply), lx_linkSheetFailed(reply));
}

// --- Chapter sheet

Ref<LXShareCompositeChapterViewController> LXShareCompositeChapterViewController::initWithActivity(
    const Ref<ZKActivity>& activity, uint64_t chapterID, const std::string& chapterTitle,
    const std::string& chapterAuthor, const std::string& chapterAbstract) {
  auto sheet = std::make_shared<LXShareCompositeChapterViewController>();
  sheet->setActivity(activity);
  sheet->chapterID_ = chapterID;
  sheet->chapterTitle_ = chapterTitle;
  sheet->chapterAuthor_ = chapterAuthor;
  sheet->chapterAbstract_ = chapterAbstract;
  return sheet;
}

// Font, colour and line height are baked into the string, so a theme change needs a new one; see
// themeStyleDidChange. The newline after the title puts the author on the next line, even when the
// title is empty.
Ref<NSAttributedString> LXShareCompositeChapterViewController::attributedAbstractText() const {
  // A mutable copy, since the default paragraph style is shared and must not be changed.
  Ref<NSParagraphStyle> paragraph = NSParagraphStyle::defaultParagraphStyle()->mutableCopy();
  paragraph->alignment = NSTextAlignmentLeft;
  paragraph->lineBreakMode = NSLineBreakByTruncatingTail;
  paragraph->minimumLineHeight = zk_deviceClassValue(18, 20);
  const double size = zk_deviceClassValue(13, 14);
  const Ref<NSObject> color = lx_linkSheetTextColor(themeStyle());
  Ref<NSMutableAttributedString> text = NSMutableAttributedString::create(
      chapterTitle_ + "\n", {{NSFontAttributeName, Ref<NSObject>(zk_boldSystemFontOfSize(size))},
                             {NSForegroundColorAttributeName, color},
                             {NSParagraphStyleAttributeName, Ref<NSObject>(paragraph)}});
  text->appendAttributedString(*NSAttributedString::create(
      chapterAuthor_, {{NSFontAttributeName, Ref<NSObject>(zk_systemFontOfSize(size))},
                       {NSForegroundColorAttributeName, color},
                       {NSParagraphStyleAttributeName, Ref<NSObject>(paragraph)}}));
  return text;
}

Ref<UIView> LXShareCompositeChapterViewController::makeAbstractView() {
  const double inset = lx_linkSheetConstants()->pageInset();
  Ref<UIView> box = UIView::create(CGRectZero);
  abstractLabel_ = UILabel::create();
  abstractLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
  // Zero means no limit on lines, so a long title wraps and the box grows with it.
  abstractLabel_->setNumberOfLines(0);
  abstractLabel_->setAttributedText(attributedAbstractText());
  box->addSubview(abstractLabel_);
  zk_activateConstraints({
      zk_topAnchor(*abstractLabel_)->constraintEqualToAnchor(zk_topAnchor(*box), inset),
      zk_leadingAnchor(*abstractLabel_)->constraintEqualToAnchor(zk_leadingAnchor(*box), inset),
      zk_trailingAnchor(*abstractLabel_)->constraintEqualToAnchor(zk_trailingAnchor(*box), -inset),
      zk_bottomAnchor(*abstractLabel_)->constraintEqualToAnchor(zk_bottomAnchor(*box), -inset),
  });
  return box;
}

void LXShareCompositeChapterViewController::themeStyleDidChange() {
  LXShareLinkSheet::themeStyleDidChange();
  // The theme can change before the view is loaded, when there is no label; makeAbstractView then
  // picks up the current colour.
  if (abstractLabel_) abstractLabel_->setAttributedText(attributedAbstractText());
}

void LXShareCompositeChapterViewController::send(const std::string& text, bool toHalvik, bool toWeibo,
                                                 PostReply reply) {
  // The chapter is named by its id alone; title and author are for display.
  Teleport::shareCompositeChapterWithID(LXAppContext::sharedContext()->apiSession(), chapterID_, text, toHalvik,
                                          toWeibo, lx_linkSheetSucceeded(reply), lx_linkSheetFailed(reply));
}
