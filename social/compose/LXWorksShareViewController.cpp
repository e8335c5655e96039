/*
 * Shares a works with a comment, showing its cover, title and author. The sheet starts with only
 * an id and placeholders; each appearance calls loadProfile, which fetches the profile unless a
 * request is running or has already succeeded. A usable profile fills works_ and sets
 * preparedToSubmit_, which canSubmit requires, while a failed request clears the task for another
 * try. lx_submit then sends the id taken from the profile. The request callbacks hold the sheet
 * weakly, so a late answer to a closed sheet is dropped.
 */
#include "social/compose/LXWorksShareViewController.h"

#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/imageloading/UIImageViewImageLoading.h"
#include "platform/net/NSURL.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/LXLayoutConstants.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Points between the title's bottom edge and the author's top edge.
constexpr double kWorksShareAuthorGap = 8;

// The profile as the mapper reads it; a reply it refuses for a missing field
// still gives what the sheet shows, as long as it names the works.
std::optional<LXJSONWorks> lx_worksShareProfile(const Value& reply) {
  if (Ref<LXJSONWorks> mapped = LXJSONWorks::initWithDictionary(reply)) return *mapped;
  // When the mapper refuses a reply that has only the id 7 and a title, the result is still a
  // works with that id and title; fields of the wrong type are left unset. Without a numeric id
  // there is nothing to post, so the result is empty.
  if (!reply.isDictionary() || !reply["id"].isNumber()) return std::nullopt;
  LXJSONWorks works;
  works.ID = reply["id"].asUInt64();
  if (reply["title"].isString()) works.title = reply["title"].string();
  if (reply["author"].isString()) works.author = reply["author"].string();
  if (reply["cover_url"].isString()) works.coverURL = reply["cover_url"].string();
  return works;
}

}  // namespace

Ref<UIImage> lx_defaultSmallCoverImage() {
  // "cover_default_30" is drawn here rather than shipped: a grey board with a spine and two title lines.
  if (Ref<UIImage> shipped = UIImage::imageNamed("cover_default_30")) return shipped;
  // Drawn once and reused. Later fills cover earlier ones, so the board comes first, then the
  // 3-point spine, then the title lines from x 7 to 25 and 7 to 19 on the 30-point width.
  static const Ref<UIImage> drawn = zk_imageWithSize({30, 45}, [](CGContext& context, CGRect rect) {
    context.setFillColor(UIColor::colorWithWhite(0.87, 1)->CGColor());
    context.fillRect(rect);
    context.setFillColor(UIColor::colorWithWhite(0.78, 1)->CGColor());
    context.fillRect({0, 0, 3, rect.size.height});
    context.setFillColor(UIColor::colorWithWhite(0.66, 1)->CGColor());
    context.fillRect({7, 10, 18, 2});
    context.fillRect({7, 15, 12, 2});
  });
  return drawn;
}

Ref<LXWorksShareViewController> LXWorksShareViewController::initWithActivity(const Ref<ZKActivity>& activity,
                                                                              uint64_t worksID) {
  auto sheet = std::make_shared<LXWorksShareViewController>();
  sheet->setActivity(activity);
  sheet->worksID_ = worksID;
  return sheet;
}

void LXWorksShareViewController::viewDidLoad() {
  LXShareComposeSheet::viewDidLoad();
  const Ref<LXLayoutConstants> constants = LXLayoutConstants::constantsForProfile(DeviceProfile::current());
  const double small = constants->smallContentInset();
  const double inset = constants->pageInset();
  Ref<UIView> accessory = UIView::create(CGRectZero);

  coverView_ = UIImageView::create(lx_defaultSmallCoverImage());
  coverView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  coverView_->layer()->setShadowColor(UIColor::blackColor()->CGColor());
  coverView_->layer()->setShadowOffset({2, 2});
  coverView_->layer()->setShadowOpacity(0.2);
  coverView_->layer()->setShadowRadius(1);
  accessory->addSubview(coverView_);

  const Ref<UIFont> font = zk_systemFontOfSize(constants->subInfoTextSize());
  sectionTitleLabel_ = UILabel::create();
  authorLabel_ = UILabel::create();
  for (const Ref<UILabel>& label : {sectionTitleLabel_, authorLabel_}) {
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setTextColor(zk_grayColor());
    label->setFont(font);
    accessory->addSubview(label);
  }
  // Stands in for the title until the profile arrives.
  sectionTitleLabel_->setText("…");

  activityIndicatorView_ = LXReaderActivityIndicatorView::create();
  activityIndicatorView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  activityIndicatorView_->setStyle(themeStyle() == ZKThemeStyleDark ? 1 : 0);
  accessory->addSubview(activityIndicatorView_);

  UIView& box = *accessory;
  // The cover alone gives the block its height, its own plus small above and below; the labels
  // hang from its top edge without a bottom constraint. With small at 10 and a cover 45 tall the
  // block is 65.
  zk_activateConstraints({
      zk_topAnchor(*coverView_)->constraintEqualToAnchor(zk_topAnchor(box), small),
      zk_leadingAnchor(*coverView_)->constraintEqualToAnchor(zk_leadingAnchor(box), inset),
      zk_widthAnchor(*coverView_)->constraintEqualToConstant(constants->coverWidthSmall()),
      zk_heightAnchor(*coverView_)->constraintEqualToConstant(constants->coverHeightSmall()),
      zk_bottomAnchor(*coverView_)->constraintEqualToAnchor(zk_bottomAnchor(box), -small),
      zk_topAnchor(*sectionTitleLabel_)->constraintEqualToAnchor(zk_topAnchor(*coverView_)),
      zk_leadingAnchor(*sectionTitleLabel_)->constraintEqualToAnchor(zk_trailingAnchor(*coverView_), small),
      zk_trailingAnchor(*sectionTitleLabel_)->constraintEqualToAnchor(zk_trailingAnchor(box), -inset),
      zk_topAnchor(*authorLabel_)->constraintEqualToAnchor(zk_bottomAnchor(*sectionTitleLabel_), kWorksShareAuthorGap),
      zk_leadingAnchor(*authorLabel_)->constraintEqualToAnchor(zk_leadingAnchor(*sectionTitleLabel_)),
      zk_trailingAnchor(*authorLabel_)->constraintEqualToAnchor(zk_trailingAnchor(*sectionTitleLabel_)),
      zk_centerXAnchor(*activityIndicatorView_)->constraintEqualToAnchor(zk_centerXAnchor(box)),
      zk_centerYAnchor(*activityIndicatorView_)->constraintEqualToAnchor(zk_centerYAnchor(*coverView_)),
  });
  setAccessoryView(accessory);
  // False at this point, since no profile has been loaded; loadProfile enables the button later.
  submitButton()->setEnabled(canSubmit());
}

void LXWorksShareViewController::viewDidAppear(bool animated) {
  LXShareComposeSheet::viewDidAppear(animated);
  loadProfile();
}

void LXWorksShareViewController::loadProfile() {
  // Called at every appearance, so it must be harmless to repeat: a running request, a loaded
  // profile or a missing view ends it here.
  if (task_ || preparedToSubmit_ || !isViewLoaded()) return;
  if (!LXAppContext::sharedContext()->apiSession()) {
    LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("Network failure"), hudThemeStyle());
    return;
  }
  activityIndicatorView_->startAnimating();
  Weak<LXWorksShareViewController> weak = weakSelfAs<LXWorksShareViewController>();
  task_ = Teleport::getWorksProfileWithID(
      LXAppContext::sharedContext()->apiSession(), worksID_,
      [weak](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        Ref<LXWorksShareViewController> self = weak.lock();
        if (!self) return;
        // Cleared before the reply is judged, so an unusable one also allows another request at
        // the next appearance.
        self->task_ = nullptr;
        self->activityIndicatorView_->stopAnimating();
        std::optional<LXJSONWorks> works = lx_worksShareProfile(reply);
        if (!works) {
          LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("Network failure"), self->hudThemeStyle());
          return;
        }
        self->works_ = *works;
        // Set before canSubmit is asked, as it reads this flag; the other order would leave the
        // button disabled.
        self->preparedToSubmit_ = true;
        self->submitButton()->setEnabled(self->canSubmit());
        self->sectionTitleLabel_->setText(works->title);
        Ref<NSURL> cover = works->coverURL ? NSURL::URLWithString(*works->coverURL) : nullptr;
        const std::string scheme = cover ? cover->scheme() : "";
        // Any other address, or none, leaves the placeholder cover in the view.
        if (scheme == "http" || scheme == "https")
          setImageWithURL(*self->coverView_, cover, lx_defaultSmallCoverImage(),
                          ImageDownloadRetryFailed | ImageDownloadRefreshCached | ImageDownloadHandleCookies);
        self->authorLabel_->setText(lx_localizedFormat("author:%@", works->author.value_or("")));
        // The new texts change the labels' sizes; layoutIfNeeded applies that now instead of in
        // the next layout pass.
        self->view()->setNeedsLayout();
        self->view()->layoutIfNeeded();
      },
      [weak](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        Ref<LXWorksShareViewController> self = weak.lock();
        if (!self) return;
        // Forgotten, so the next appearance asks again.
        self->task_ = nullptr;
        self->activityIndicatorView_->stopAnimating();
        LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("Network failure"), self->hudThemeStyle());
      });
}

bool LXWorksShareViewController::canSubmit() { return LXShareComposeSheet::canSubmit() && preparedToSubmit_; }

void LXWorksShareViewController::lx_submit() {
  // works_ is set together with preparedToSubmit_, so a direct call before the profile has arrived
  // sends nothing.
  if (!works_) return;
  const uint64_t worksID = works_->ID;
  // Text and destination are read now, so the request carries what was chosen at the tap and does
  // not touch the sheet later.
  const std::string text = message();
  const uint64_t to = destination();
  postShare([=](const PostReply& reply) {
    Teleport::tweetWorks(
        LXAppContext::sharedContext()->apiSession(), worksID, text, to,
        [reply](const auto&, const auto&, const Value&) { reply(true); },
        [reply](const auto&, const auto&, const auto&, const Value&) { reply(false); });
  });
}
