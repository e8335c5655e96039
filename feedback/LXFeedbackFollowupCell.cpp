/*
 * Builds and fills the rows of a thread. create() makes the object and then runs build(), which
 * lays out the views once; after that, each setFeedbackFollowup() refills the same views through
 * reloadModel(). The attachment row reuses the plain layout and hangs the thumbnail strip under
 * the text. Cells flagged as templates get only the text, since they serve to measure heights. A
 * tap on a thumbnail travels from the strip through the cell to its delegate, with the full-size
 * URLs.
 */
#include "feedback/LXFeedbackFollowupCell.h"

#include "app/LXAppContext.h"
#include "app/LXUser.h"
#include "feedback/LXFeedbackImageLoading.h"
#include "feedback/LXFeedbackScreenParts.h"
#include "platform/uikit/NSLayoutAnchor.h"
#include "ui/LXLocalizedString.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/widgets/ZKDeviceClassValue.h"

namespace {

// The initializer in shared() is positional: its values follow the order of the fields declared
// here, so moving a field means moving its pair as well. With the first value of each pair, a
// plain row with one line of text is 17 + 30 + 15 + 24 + 17 = 103 points tall, and a row with
// images 17 + 30 + 15 + 24 + 10 + 80 + 17 = 193.
struct FollowupCellMetrics {
  double avatarSide, avatarTop, avatarInset, avatarToName, nameToDate, dateInset, avatarToText, textBottom, sideInset;
  double nameFontSize, dateFontSize, textFontSize, textToStrip, stripBottom;
  static const FollowupCellMetrics& shared() {
    static const FollowupCellMetrics m{
        zk_deviceClassValue(30, 32), zk_deviceClassValue(17, 19), zk_deviceClassValue(15, 17),
        zk_deviceClassValue(5, 7),   zk_deviceClassValue(10, 12), zk_deviceClassValue(15, 17),
        zk_deviceClassValue(15, 17), zk_deviceClassValue(17, 19), zk_deviceClassValue(15, 17),
        zk_deviceClassValue(15, 16), zk_deviceClassValue(13, 14), zk_deviceClassValue(15, 16),
        zk_deviceClassValue(10, 12), zk_deviceClassValue(17, 19),
    };
    return m;
  }
};

constexpr double kFollowupTextLineHeight = 24;
constexpr double kFollowupStripHeight = 80;

Ref<UIColor> followupDarkNameColor() { return UIColor::colorWithRed(149 / 255.0, 149 / 255.0, 149 / 255.0, 1); }
Ref<UIColor> followupDarkDateColor() { return UIColor::colorWithRed(102 / 255.0, 102 / 255.0, 102 / 255.0, 1); }

}  // namespace

bool LXFeedbackFollowupCell::isHelpDeskMessage(const LXFeedbackFollowup& followup) {
  // The author id is a signed 32-bit number, widened with its sign.
  const int64_t author = followup.user() ? followup.user()->id : 0;
  // The cast keeps the extended sign: an author of -1 becomes 2^64 - 1 and equals a userID() with
  // the same bits. An absent author counts as 0.
  return static_cast<uint64_t>(author) != LXAppContext::sharedContext()->userID();
}

bool LXFeedbackFollowupCell::isAnonymousUsersMessage(const LXFeedbackFollowup& followup) {
  // The author is checked first, because the account type below describes only the signed-in user:
  // a help desk message keeps its author's name even while that user is anonymous.
  if (isHelpDeskMessage(followup)) return false;
  const Ref<LXUser>& user = LXAppContext::sharedContext()->user();
  return user && user->type() == 0;
}

Ref<LXFeedbackFollowupCell> LXFeedbackFollowupCell::create() {
  // build() is kept out of the constructor: a virtual call there would not reach a derived
  // build(), and selfAs() needs an object already owned by a Ref.
  auto cell = std::make_shared<LXFeedbackFollowupCell>();
  cell->build();
  return cell;
}

Ref<LXAttachmentFeedbackFollowupCell> LXAttachmentFeedbackFollowupCell::create() {
  auto cell = std::make_shared<LXAttachmentFeedbackFollowupCell>();
  // Replaces the identifier set by the base constructor, so the row goes back to the reuse queue
  // of its own class.
  cell->setReuseIdentifier(kReuseIdentifier);
  cell->build();
  return cell;
}

LXFeedbackFollowupCell::LXFeedbackFollowupCell() { setReuseIdentifier(kReuseIdentifier); }

LXFeedbackFollowupCell::~LXFeedbackFollowupCell() {
  if (avatarLoad_) avatarLoad_->cancel();
}

void LXFeedbackFollowupCell::build() {
  const FollowupCellMetrics& m = FollowupCellMetrics::shared();
  UIView& content = *contentView();
  avatarView_ = UIImageView::create();
  avatarView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  avatarView_->setContentMode(UIViewContentModeScaleAspectFill);
  avatarView_->setClipsToBounds(true);
  avatarView_->layer()->setCornerRadius(m.avatarSide / 2);
  content.addSubview(avatarView_);
  usernameLabel_ = UILabel::create();
  usernameLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
  content.addSubview(usernameLabel_);
  dateLabel_ = UILabel::create();
  dateLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
  // 249 and 751 lie one step from the platform's usual 250 and 750: the date label takes up the
  // spare width, and a long name is cut short before the date is.
  dateLabel_->setContentHuggingPriority(249, UILayoutConstraintAxisHorizontal);
  dateLabel_->setContentCompressionResistancePriority(751, UILayoutConstraintAxisHorizontal);
  content.addSubview(dateLabel_);
  contentLabel_ = UILabel::create();
  contentLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
  contentLabel_->setNumberOfLines(0);
  content.addSubview(contentLabel_);
  separatorView_ = ZKSeparatorView::create();
  separatorView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  separatorView_->setSeparatorAxis(0);
  separatorView_->setSeparatorSizeClass(1);
  separatorView_->setSeparatorColors({zk_lightGrayColor()});
  content.addSubview(separatorView_);

  // Created for plain rows too, although only the attachment row adds it to the content view;
  // reloadModel() can therefore fill it without asking which row it is.
  attachments_ = LXFeedbackAttachmentContainerView::create();
  attachments_->setTranslatesAutoresizingMaskIntoConstraints(false);
  attachments_->setImageMaximumHeight(kFollowupStripHeight);
  attachments_->setImageAspectRatio(0.5625);
  attachments_->setHorizontalSpacing(5);

  contentLabelBottomConstraint_ = contentLabel_->bottomAnchor()->constraintEqualToAnchor(content.bottomAnchor(), -m.textBottom);
  NSLayoutConstraint::activateConstraints({
      avatarView_->widthAnchor()->constraintEqualToConstant(m.avatarSide),
      avatarView_->heightAnchor()->constraintEqualToConstant(m.avatarSide),
      avatarView_->topAnchor()->constraintEqualToAnchor(content.topAnchor(), m.avatarTop),
      avatarView_->leftAnchor()->constraintEqualToAnchor(content.leftAnchor(), m.avatarInset),
      usernameLabel_->leadingAnchor()->constraintEqualToAnchor(avatarView_->trailingAnchor(), m.avatarToName),
      usernameLabel_->centerYAnchor()->constraintEqualToAnchor(avatarView_->centerYAnchor()),
      dateLabel_->leadingAnchor()->constraintEqualToAnchor(usernameLabel_->trailingAnchor(), m.nameToDate),
      dateLabel_->trailingAnchor()->constraintEqualToAnchor(content.trailingAnchor(), -m.dateInset),
      dateLabel_->centerYAnchor()->constraintEqualToAnchor(usernameLabel_->centerYAnchor()),
      contentLabel_->topAnchor()->constraintEqualToAnchor(avatarView_->bottomAnchor(), m.avatarToText),
      contentLabel_->leadingAnchor()->constraintEqualToAnchor(avatarView_->leadingAnchor()),
      contentLabel_->trailingAnchor()->constraintEqualToAnchor(dateLabel_->trailingAnchor()),
      contentLabelBottomConstraint_,
      separatorView_->leadingAnchor()->constraintEqualToAnchor(content.leadingAnchor()),
      separatorView_->trailingAnchor()->constraintEqualToAnchor(content.trailingAnchor()),
      separatorView_->bottomAnchor()->constraintEqualToAnchor(content.bottomAnchor()),
  });
}

void LXAttachmentFeedbackFollowupCell::build() {
  LXFeedbackFollowupCell::build();
  const FollowupCellMetrics& m = FollowupCellMetrics::shared();
  UIView& content = *contentView();
  attachments_->setDelegate(std::static_pointer_cast<LXFeedbackAttachmentContainerViewDelegate>(
      selfAs<LXAttachmentFeedbackFollowupCell>()));
  // The strip must be in the content view before its constraints are activated. The text's own
  // bottom constraint has to go first: it would hold the text 17 points above the bottom, while
  // the strip needs 10 + 80 + 17 = 107.
  content.addSubview(attachments_);
  contentLabelBottomConstraint_->setActive(false);
  NSLayoutConstraint::activateConstraints({
      attachments_->topAnchor()->constraintEqualToAnchor(contentLabel_->bottomAnchor(), m.textToStrip),
      attachments_->bottomAnchor()->constraintEqualToAnchor(content.bottomAnchor(), -m.stripBottom),
      attachments_->leadingAnchor()->constraintEqualToAnchor(contentLabel_->leadingAnchor()),
      attachments_->trailingAnchor()->constraintEqualToAnchor(contentLabel_->trailingAnchor()),
      attachments_->heightAnchor()->constraintEqualToConstant(kFollowupStripHeight),
  });
}

void LXFeedbackFollowupCell::setFeedbackFollowup(const Ref<LXFeedbackFollowup>& followup) {
  followup_ = followup;
  reloadModel();
}

void LXFeedbackFollowupCell::setContentViewWidth(double width) {
  // Tells the label where to wrap while a height is measured: at 290 points for a width of 320 and
  // insets of 15. It has to agree with the label's side constraints, or text near a line break is
  // measured wrongly.
  contentLabel_->setPreferredMaxLayoutWidth(width - 2 * FollowupCellMetrics::shared().sideInset);
}

void LXFeedbackFollowupCell::reloadModel() {
  const FollowupCellMetrics& m = FollowupCellMetrics::shared();
  const bool dark = zk_themeStyle(*this) == ZKThemeStyleDark;
  if (!followup_) return;
  // A template row skips all but the text. Name and date are centred on the avatar, whose size is
  // fixed, so they cannot change the height, and no avatar is downloaded for a mere measurement.
  if (!templateLayoutCell_) {
    const bool anonymous = isAnonymousUsersMessage(*followup_);
    const Ref<LXRemoteUser>& user = followup_->user();
    usernameLabel_->setText(
        anonymous ? lx_localizedString("feedback-followup-view-controller.feedback-followup-cell.anonymous-user-name")
                  : (user ? user->name : ""));
    usernameLabel_->setFont(zk_boldSystemFontOfSize(m.nameFontSize));
    usernameLabel_->setTextColor(dark ? followupDarkNameColor() : zk_blackColor());
    dateLabel_->setText(lx_feedbackDateString(followup_->createTime()));
    dateLabel_->setFont(zk_systemFontOfSize(m.dateFontSize));
    dateLabel_->setTextColor(dark ? followupDarkDateColor() : zk_grayColor());

    std::vector<LXFeedbackImageSource> thumbnails;
    for (const auto& attachment : followup_->imageAttachments()) thumbnails.emplace_back(attachment->thumbnailURL());
    attachments_->setImageSources(std::move(thumbnails));

    // A reused row may still be loading the previous author's avatar; without the cancel that
    // picture could land on this message.
    if (avatarLoad_) avatarLoad_->cancel();
    avatarLoad_.reset();
    // No user, an empty or unparsable address and the anonymous user's own message all lead to the
    // tinted icon.
    Ref<NSURL> avatar = (!user || user->avatar.empty() || anonymous) ? nullptr : NSURL::URLWithString(user->avatar);
    if (!avatar) {
      avatarView_->setImage(zk_tintedImageUsingColor(UIImage::imageNamed("ic_anonymous"), zk_greenColor()));
    } else {
      avatarView_->setImage(nullptr);
      Weak<UIImageView> weakAvatar = avatarView_;
      avatarLoad_ = LXFeedbackLoadImage(avatar, [weakAvatar](const Ref<UIImage>& image, const Ref<NSError>&,
                                                             ImageCacheType, bool, const Ref<NSURL>&) {
        if (Ref<UIImageView> view = weakAvatar.lock(); view && image) view->setImage(image);
      });
    }
    updateBackground();
  }
  Ref<NSParagraphStyle> paragraph = NSParagraphStyle::defaultParagraphStyle()->mutableCopy();
  paragraph->minimumLineHeight = kFollowupTextLineHeight;
  // Runs for template rows as well, with the same font and paragraph style, so a measured height
  // fits the row on screen.
  contentLabel_->setAttributedText(NSAttributedString::create(
      followup_->text(), {{NSFontAttributeName, Ref<NSObject>(zk_systemFontOfSize(m.textFontSize))},
                          {NSForegroundColorAttributeName, Ref<NSObject>(dark ? followupDarkNameColor() : zk_blackColor())},
                          {NSParagraphStyleAttributeName, Ref<NSObject>(paragraph)}}));
}

void LXFeedbackFollowupCell::updateBackground() {
  const bool dark = zk_themeStyle(*this) == ZKThemeStyleDark;
  const bool helpDesk = followup_ && isHelpDeskMessage(*followup_);
  Ref<UIColor> color = helpDesk ? (dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor())
                                : (dark ? UIColor::blackColor() : zk_whiteColor());
  setBackgroundColor(color);
  contentView()->setBackgroundColor(color);
}

void LXFeedbackFollowupCell::attachmentContainerViewDidTapImageAtIndex(LXFeedbackAttachmentContainerView&,
                                                                       uint64_t index) {
  if (!followup_) return;
  std::vector<LXFeedbackImageSource> sources;
  // This list and the thumbnails both come from imageAttachments(), so the strip's index picks the
  // same picture here.
  for (const auto& attachment : followup_->imageAttachments()) sources.emplace_back(attachment->URL());
  if (LXFeedbackFollowupCellDelegate* d = delegate()) d->feedbackFollowupCellDidTapImageAtIndex(*this, index, sources);
}

void LXFeedbackFollowupCell::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  separatorView_->setSeparatorColors({zk_lightGrayColor()});
  // Colours do not alter a height, so a template row need not be refilled.
  if (!templateLayoutCell_) reloadModel();
}
