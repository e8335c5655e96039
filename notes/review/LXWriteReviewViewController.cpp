/*
 * Lets the user rate works with stars, add a text and post both, with two toggles for sharing the
 * review elsewhere as well. setParams stores works and theme, may turn the route's rating into a
 * preset review, and asks for the works profile, whose review can supply stars while none is
 * chosen. viewDidLoad builds the star header and the toggle row, then fills in the preset.
 * lx_submit reads the controls, posts their values and dismisses the sheet on success. Ratings are
 * whole stars in routes and requests but fractions of one in the rating view, so they are
 * converted both ways.
 */
#include "notes/review/LXWriteReviewViewController.h"

#include <cmath>
#include <limits>

#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "app/LXNeighbours.h"
#include "app/LXUser.h"
#include "data/LXJSONWorks.h"
#include "notes/LXNotesViewController.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScreen.h"
#include "shell/root/LXRootViewController.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/LXLayoutConstants.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Below it no star is chosen.
constexpr float kReviewNoStars = std::numeric_limits<float>::epsilon();
constexpr uint64_t kReviewerAccountType = 1;
constexpr double kReviewToggleSide = 30;
constexpr const char* kReviewSignInPromptClassName = "LXSignInOrRegisterPromptViewController";

// Five stars fill the rating view's range from 0 to 1: a rating of 3 gives 0.6, and lx_submit
// multiplies by 5 to get 3 back.
float valueOfRating(uint64_t rating) { return static_cast<float>(rating) * 0.2f; }

void setToggleSelected(UIButton& toggle, bool selected) {
  toggle.setSelected(selected);
  toggle.setAlpha(selected ? 1.0 : 0.5);
}

}  // namespace

void LXWriteReviewViewController::setParams(const Ref<LXRouteQueryDictionary>& params) {
  if (!params) return;
  const Value values = params->dictionaryByRemovingMultipleValues();
  worksID_ = lx_notesRouteUnsigned(values.find("worksID")).value_or(0);
  setThemeStyle(lx_notesRouteUnsigned(values.find("theme")) == 1u ? ZKThemeStyleDark : ZKThemeStyleLight);
  // The reader's ending page sends the stars it was given.
  const std::optional<uint64_t> rating = lx_notesRouteUnsigned(values.find("rating"));
  // A rating of 0 or above 5 is taken as none, so the user has to choose. A preset that exists
  // already is kept, its text included.
  if (rating && *rating >= 1 && *rating <= 5 && !presetReview_) {
    presetReview_ = std::make_shared<LXRemoteReview>();
    presetReview_->rating = *rating;
  }
  // Comes last because the request is made for the worksID_ set above, and its reply is checked
  // against it.
  lx_loadWorksProfile();
}

// A convenience that may fail quietly: without a session, or when the request fails, the stars
// stay as they are and no message appears.
void LXWriteReviewViewController::lx_loadWorksProfile() {
  auto session = LXAppContext::sharedContext()->apiSession();
  if (!session) return;
  Weak<LXWriteReviewViewController> weak = weakSelfAs<LXWriteReviewViewController>();
  const uint64_t worksID = worksID_;
  Teleport::getWorksProfileWithID(
      session, worksID,
      [weak, worksID](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        auto self = weak.lock();
        // A profile of works the route has since replaced is not this sheet's.
        if (!self || self->worksID_ != worksID) return;
        Ref<LXJSONWorks> works = LXJSONWorks::initWithDictionary(reply);
        if (!works || !works->review) return;
        // The reply can come before the sheet's view has loaded, and ratingView_ is null until
        // viewDidLoad makes it.
        self->loadViewIfNeeded();
        // Only the stars are taken over, and only while none is chosen.
        if (self->ratingView_->value() < kReviewNoStars) self->ratingView_->setValue(valueOfRating(works->review->rating));
      },
      nullptr);
}

// The image's name doubles as the action's name at the target; what a tap does is decided by the
// member pointer `action`, called through a weak reference.
Ref<UIButton> LXWriteReviewViewController::makeToggle(const char* imageName, UIEdgeInsets insets,
                                                      void (LXWriteReviewViewController::*action)()) {
  Ref<UIButton> toggle = UIButton::create();
  toggle->setTranslatesAutoresizingMaskIntoConstraints(false);
  toggle->setImage(UIImage::imageNamed(imageName), UIControlStateNormal);
  toggle->setContentMode(UIViewContentModeScaleAspectFit);
  toggle->setImageEdgeInsets(insets);
  toggle->setAlpha(0.5);
  const Ref<CALayer>& layer = toggle->layer();
  layer->setCornerRadius(8);
  // One device pixel whatever the screen: at a scale of 2 that is half a point, at 3 a third.
  layer->setBorderWidth(1 / UIScreen::mainScreen()->scale());
  layer->setBorderColor(UIColor::lightGrayColor()->CGColor());
  layer->setBackgroundColor(zk_whiteColor()->CGColor());
  toggle->setClipsToBounds(true);
  Weak<LXWriteReviewViewController> weak = weakSelfAs<LXWriteReviewViewController>();
  toggle->addTarget(selfAs<UIResponder>(), imageName, UIControlEventTouchUpInside,
                    [weak, action](UIResponder&, NSObject*, UIEvent*) {
                      if (auto self = weak.lock()) ((*self).*action)();
                    });
  return toggle;
}

void LXWriteReviewViewController::viewDidLoad() {
  LXComposeViewController::viewDidLoad();
  Weak<LXWriteReviewViewController> weak = weakSelfAs<LXWriteReviewViewController>();
  cancelButton()->addTarget(selfAs<UIResponder>(), "lx_dismiss", UIControlEventTouchUpInside,
                            [weak](UIResponder&, NSObject*, UIEvent*) {
                              if (auto self = weak.lock()) self->lx_dismiss();
                            });
  submitButton()->addTarget(selfAs<UIResponder>(), "lx_submit", UIControlEventTouchUpInside,
                            [weak](UIResponder&, NSObject*, UIEvent*) {
                              if (auto self = weak.lock()) self->lx_submit();
                            });
  const Ref<LXLayoutConstants> constants = LXLayoutConstants::constantsForProfile(DeviceProfile::current());

  Ref<UIView> header = UIView::create(CGRectZero);
  ratingView_ = std::make_shared<LXReaderRatingView>();
  ratingView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  ratingView_->setStyle(themeStyle() == ZKThemeStyleDark ? 1 : 0);
  header->addSubview(ratingView_);
  // The stars keep their own size as fixed width and height. Pinned at top and bottom, they also
  // give the header its height: that of the stars plus the small inset below them.
  const CGSize stars = ratingView_->intrinsicContentSize();
  zk_activateConstraints({
      zk_topAnchor(*ratingView_)->constraintEqualToAnchor(zk_topAnchor(*header)),
      zk_leadingAnchor(*ratingView_)->constraintEqualToAnchor(zk_leadingAnchor(*header), constants->pageInset()),
      zk_bottomAnchor(*ratingView_)->constraintEqualToAnchor(zk_bottomAnchor(*header), -constants->smallContentInset()),
      zk_widthAnchor(*ratingView_)->constraintEqualToConstant(stars.width),
      zk_heightAnchor(*ratingView_)->constraintEqualToConstant(stars.height),
  });
  setHeaderView(header);

  Ref<UIView> accessory = UIView::create(CGRectZero);
  shareToLabel_ = UILabel::create();
  shareToLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
  shareToLabel_->setText(lx_localizedString("Meanwhile, share to: "));
  shareToLabel_->setTextColor(zk_grayColor());
  shareToLabel_->setFont(UIFont::systemFontOfSize(constants->infoTextSize()));
  accessory->addSubview(shareToLabel_);
  halvikButton_ = makeToggle("ic_halvik_broadcast", UIEdgeInsetsMake(6, 6, 6, 6),
                             &LXWriteReviewViewController::lx_toggleHalvikButton);
  weiboButton_ = makeToggle("ic_sina_weibo", UIEdgeInsetsMake(6, 4, 6, 4),
                            &LXWriteReviewViewController::lx_toggleWeiboButton);
  weiboButton_->setTintColor(UIColor::blackColor());
  accessory->addSubview(halvikButton_);
  accessory->addSubview(weiboButton_);
  // The label sets the row's height: 5 above, 30 for itself and 5 below make 40. The toggles, as
  // tall as the label, hang from its top edge.
  zk_activateConstraints({
      zk_leadingAnchor(*shareToLabel_)->constraintEqualToAnchor(zk_leadingAnchor(*accessory), 15),
      zk_topAnchor(*shareToLabel_)->constraintEqualToAnchor(zk_topAnchor(*accessory), 5),
      zk_heightAnchor(*shareToLabel_)->constraintEqualToConstant(kReviewToggleSide),
      zk_bottomAnchor(*shareToLabel_)->constraintEqualToAnchor(zk_bottomAnchor(*accessory), -5),
      zk_leadingAnchor(*halvikButton_)->constraintEqualToAnchor(zk_trailingAnchor(*shareToLabel_)),
      zk_topAnchor(*halvikButton_)->constraintEqualToAnchor(zk_topAnchor(*shareToLabel_)),
      zk_widthAnchor(*halvikButton_)->constraintEqualToConstant(kReviewToggleSide),
      zk_heightAnchor(*halvikButton_)->constraintEqualToConstant(kReviewToggleSide),
      zk_leadingAnchor(*weiboButton_)->constraintEqualToAnchor(zk_trailingAnchor(*halvikButton_), 6),
      zk_topAnchor(*weiboButton_)->constraintEqualToAnchor(zk_topAnchor(*shareToLabel_)),
      zk_widthAnchor(*weiboButton_)->constraintEqualToConstant(kReviewToggleSide),
      zk_heightAnchor(*weiboButton_)->constraintEqualToConstant(kReviewToggleSide),
  });
  setAccessoryView(accessory);

  // The preset waits until the rating view exists. One made by setParams has had nothing but its
  // rating set, so the text view gets whatever content a new review starts with.
  if (presetReview_) {
    textView()->setText(presetReview_->content);
    ratingView_->setValue(valueOfRating(presetReview_->rating));
  }
}

void LXWriteReviewViewController::themeStyleDidChange() {
  LXComposeViewController::themeStyleDidChange();
  // The theme can change before the view loads, as setParams sets it; the rating view is then
  // still null and gets its style in viewDidLoad.
  if (ratingView_) ratingView_->setStyle(themeStyle() == ZKThemeStyleDark ? 1 : 0);
}

void LXWriteReviewViewController::lx_submit() {
  if (!isViewLoaded() || isPosting()) return;
  // A star is required, while the text is not checked here, so a review may be posted with stars
  // alone.
  if (ratingView_->value() < kReviewNoStars) {
    LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("Please rating the work"), hudThemeStyle());
    return;
  }
  const std::string comment = message();
  const uint64_t worksID = worksID_;
  // Rounded rather than cut off, because float products are inexact: a value that comes out a hair
  // below 4 must still be sent as 4 stars, not 3.
  const auto rating = static_cast<uint64_t>(std::lround(ratingView_->value() * 5));
  // Read now and captured by value, so that the request does not depend on what happens to the
  // toggles while it is under way.
  const bool toHalvik = halvikButton_->isSelected(), toWeibo = weiboButton_->isSelected();
  Weak<LXWriteReviewViewController> weak = weakSelfAs<LXWriteReviewViewController>();
  lx_post(
      [=](const PostReply& reply) {
        Teleport::writeReviewWithComment(
            LXAppContext::sharedContext()->apiSession(), comment, worksID, rating, toHalvik, toWeibo,
            [reply](const auto&, const auto&, const Value&) { reply(true); },
            [reply](const auto&, const auto&, const auto&, const Value&) { reply(false); });
      },
      [weak] {
        // If the sheet has gone by the time the post succeeds, there is nothing left to dismiss
        // and no message is shown.
        Ref<LXWriteReviewViewController> self = weak.lock();
        if (!self) return;
        const ZKThemeStyle style = self->hudThemeStyle();
        // The success message appears after the dismissal and uses the copied style, so it does
        // not reach back into the sheet.
        self->lx_dismissWithCompletion([style] {
          LXSimpleProgressHUD::showSuccessWithStatus(lx_localizedString("Post review succeeded"), style);
        });
      },
      "Post review failed");
}

void LXWriteReviewViewController::lx_dismissWithCompletion(std::function<void()> completion) {
  popOrDismiss(*this, std::move(completion));
}

// The toggle flips just for a signed-in user of the one account type that is accepted; anybody
// else is offered to sign in and the toggle stays as it is. Signing in does not select it here:
// that takes another tap.
void LXWriteReviewViewController::lx_toggleHalvikButton() {
  Ref<LXUser> user = LXAppContext::sharedContext()->user();
  if (user && user->type() == kReviewerAccountType) {
    setToggleSelected(*halvikButton_, !halvikButton_->isSelected());
    return;
  }
  Ref<UIAlertController> alert = UIAlertController::alertControllerWithTitle(
      lx_localizedString("Sign in"), lx_localizedString("Would you like to sign in first"), UIAlertControllerStyleAlert);
  Weak<LXWriteReviewViewController> weak = weakSelfAs<LXWriteReviewViewController>();
  alert->addAction(
      UIAlertAction::actionWithTitle(lx_localizedString("Sign in"), UIAlertActionStyleDefault, [weak](UIAlertAction&) {
        auto self = weak.lock();
        if (!self) return;
        // The prompt is made by its class name and may come back null, in which case the tap on
        // "Sign in" does nothing more.
        Ref<UIViewController> prompt = LXNeighbours::make<UIViewController>(kReviewSignInPromptClassName);
        if (!prompt) return;
        zk_setThemeStyle(*prompt->view(), self->hudThemeStyle());
        // The root controller presents the prompt if there is one; otherwise this sheet does so
        // itself.
        if (Ref<LXRootViewController> root = lx_rootViewController(*self))
          root->lx_presentViewController(prompt, true);
        else
          self->presentViewController(prompt, true);
      }));
  alert->addAction(UIAlertAction::actionWithTitle(lx_localizedString("Cancel"), UIAlertActionStyleCancel, nullptr));
  presentViewController(alert, true);
}

// The token is looked up at each tap, so an account bound or unbound while the sheet is open
// counts from the next tap on.
void LXWriteReviewViewController::lx_toggleWeiboButton() {
  if (!LXWeiboShareManager::sharedManager()->token().empty()) {
    setToggleSelected(*weiboButton_, !weiboButton_->isSelected());
    return;
  }
  // The keyboard goes away before the alert comes; choosing "Cancel" gives the text view its focus
  // back.
  textView()->endEditing(true);
  Ref<UIAlertController> alert = UIAlertController::alertControllerWithTitle(
      lx_localizedString("You have not binded a Weibo account"), lx_localizedString("Do you want to bind now?"),
      UIAlertControllerStyleAlert);
  Weak<LXWriteReviewViewController> weak = weakSelfAs<LXWriteReviewViewController>();
  alert->addAction(
      UIAlertAction::actionWithTitle(lx_localizedString("Bind"), UIAlertActionStyleDefault, [weak](UIAlertAction&) {
        // Binding ends at some later time, so its completion holds the sheet weakly as well. A
        // failed binding shows no message from here.
        LXWeiboShareManager::sharedManager()->requestForAccessTokenWithCompletion([weak](bool succeeded) {
          auto self = weak.lock();
          // Bound, the toggle still waits for its own tap.
          if (self && succeeded)
            LXSimpleProgressHUD::showSuccessWithStatus(lx_localizedString("Bind succesfully"), self->hudThemeStyle());
        });
      }));
  alert->addAction(
      UIAlertAction::actionWithTitle(lx_localizedString("Cancel"), UIAlertActionStyleCancel, [weak](UIAlertAction&) {
        if (auto self = weak.lock()) self->textView()->becomeFirstResponder();
      }));
  presentViewController(alert, true);
}
