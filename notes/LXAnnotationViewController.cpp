/*
 * Shows one annotation as a panel that slides in from the right over a dimmed background, with a
 * web page for the text. The annotation, theme and user become a script that runs once the
 * template page has loaded; the page answers with qor links, which the navigation callback catches
 * and hands to the delegate. Neighbours for paging come from a weakly held data source. The card
 * is its own transitioning delegate: the animator moves the panel by swapping one constraint, and
 * a drag drives the dismissal through an object listening to the same pan recognizer.
 */
#include "notes/LXAnnotationViewController.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>

#include "app/LXAppContext.h"
#include "app/LXNeighbours.h"
#include "app/LXUser.h"
#include "foundation/HVKLogger.h"
#include "foundation/ZKFatal.h"
#include "foundation/ZKISO8601DateFormatting.h"
#include "net/shared/HVKJSONSerialization.h"
#include "notes/LXBaseNoteCell.h"
#include "notes/LXNotesViewController.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/CGPath.h"
#include "platform/sqlite/DBDatabase.h"
#include "platform/uikit/NSLayoutAnchor.h"
#include "platform/uikit/UIAccessibility.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIImage.h"
#include "reader/screen/LXReaderDeviceTable.h"
#include "shell/root/LXRootViewController.h"
#include "shell/url/LXOpenURL.h"
#include "ui/LXLocalizedString.h"
#include "ui/ZKActionsInhibitor.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKThemeStyle.h"
#include "ui/look/ZKUIInterface.h"
#include "web/base/LXWebTemplatesManager.h"
#include "web/base/LXWebViewController.h"

namespace {

constexpr const char* kAnnotationTemplateName = "annotation";
constexpr const char* kAnnotationCountKey = "annotation-view-controller.number-of-annotations-%lu";
constexpr const char* kSignInPromptClassName = "LXSignInOrRegisterPromptViewController";
constexpr const char* kSignInAlertTitle = "write-annotation-view-controller.halvik-not-signed-in-alert.title";
constexpr const char* kSignInAlertMessage = "write-annotation-view-controller.halvik-not-signed-in-alert.message";
constexpr const char* kSignInAlertSignIn = "write-annotation-view-controller.halvik-not-signed-in-alert.sign-in-button.title";
constexpr const char* kSignInAlertCancel = "write-annotation-view-controller.halvik-not-signed-in-alert.cancel-button.title";
constexpr uint64_t kSignedInAccountType = 1;

// The share of the screen's width the panel takes. Like the sizes below, it is worked out on the
// first call and then kept for the life of the process.
double panelWidthFraction() {
  static const double value = LXReaderDeviceValue({0.85, 0.85, 0.8, 0.75, 0.5, 0.5});
  return value;
}
double titleBarHeight() {
  static const double value = LXReaderDeviceValue({44, 44, 46, 46, 46, 46});
  return value;
}
double titleFontSize() {
  static const double value = LXReaderDeviceValue({16, 16, 17, 17, 17, 17});
  return value;
}
double shareButtonInset() {
  static const double value = LXReaderDeviceValue({13, 13, 15, 15, 15, 15});
  return value;
}
double pagingBarHeight() {
  static const double value = LXReaderDeviceValue({50, 50, 52, 52, 52, 52});
  return value;
}
double pagingFontSize() {
  static const double value = LXReaderDeviceValue({15, 15, 16, 16, 16, 16});
  return value;
}
double pagingImageInset() {
  static const double value = LXReaderDeviceValue({6, 6, 8, 8, 8, 8});
  return value;
}

std::string lowercased(std::string text) {
  // The parameter is unsigned char because std::tolower is undefined for negative values, which
  // the bytes of non-ASCII text can be where char is signed.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

Ref<UIColor> grey(double white) { return UIColor::colorWithRed(white, white, white, 1); }

// No user at all counts as not signed in, the same as a user of another type.
bool isSignedInAccount() {
  Ref<LXUser> user = LXAppContext::sharedContext()->user();
  return user && user->type() == kSignedInAccountType;
}

// Only an https address may name the avatar the page loads.
bool isHTTPSAddress(const std::string& url) {
  return lowercased(url.substr(0, 8)) == "https://" && url.size() > 8 &&
         url.find_first_of(" \t\r\n\"'<>\\") == std::string::npos;
}

// The picture is built into the address itself, so the page needs no further file for it. Without
// the icon the result is "".
std::string anonymousAvatarDataURL() {
  Ref<UIImage> icon = UIImage::imageNamed("ic_anonymous");
  if (!icon) return "";
  Data png = UIImagePNGRepresentation(zk_tintedImageUsingColor(icon, zk_greenColor()));
  return "data:image/png;base64," + base64EncodedString(png);
}

}  // namespace

// --- Paging button

Ref<_LXAnnotationViewController_PreviousOrNextAnnotationButton>
_LXAnnotationViewController_PreviousOrNextAnnotationButton::create() {
  return std::make_shared<_LXAnnotationViewController_PreviousOrNextAnnotationButton>();
}

// With the image on the right, title and image trade places inside the area the base class gives
// them. If the base puts the image at 40 to 50 and the title at 50 to 110, the title moves to 40
// to 100 and the image to 100 to 110. Both overrides ask UIButton's own versions for the
// rectangles; calling each other instead would start from positions already swapped.
CGRect _LXAnnotationViewController_PreviousOrNextAnnotationButton::titleRectForContentRect(CGRect contentRect) const {
  CGRect title = UIButton::titleRectForContentRect(contentRect);
  if (!imageOnTheRight_) return title;
  title.origin.x = CGRectGetMinX(UIButton::imageRectForContentRect(contentRect));
  return title;
}

CGRect _LXAnnotationViewController_PreviousOrNextAnnotationButton::imageRectForContentRect(CGRect contentRect) const {
  CGRect image = UIButton::imageRectForContentRect(contentRect);
  if (!imageOnTheRight_) return image;
  image.origin.x = CGRectGetMaxX(UIButton::titleRectForContentRect(contentRect)) - image.size.width;
  return image;
}

// --- Card

Ref<LXAnnotationViewController> LXAnnotationViewController::initWithAnnotation(const Ref<LXAnnotation>& annotation) {
  auto card = std::make_shared<LXAnnotationViewController>();
  // The card answers for its own transitions, which the custom presentation style makes UIKit ask
  // for. This setup needs the shared pointer, so it is done here and not in the constructor; make
  // cards through this function.
  card->setTransitioningDelegate(card);
  card->setModalPresentationStyle(UIModalPresentationCustom);
  card->annotation_ = annotation;
  // The notification centre gets only a weak reference, so the observer does not keep the card
  // alive. The raw pointer given beside it is the key by which the destructor removes the
  // observer.
  Weak<LXAnnotationViewController> weak = card;
  NSNotificationCenter::defaultCenter()->addObserver(
      card.get(),
      [weak](const Ref<NSNotification>& note) {
        if (auto self = weak.lock()) self->appContextDidChangeAPISession(note);
      },
      LXAppContextDidChangeAPISessionNotification, LXAppContext::sharedContext().get());
  return card;
}

LXAnnotationViewController::LXAnnotationViewController() = default;

LXAnnotationViewController::~LXAnnotationViewController() {
  NSNotificationCenter::defaultCenter()->removeObserver(this);
}

// Takes the theme and the annotation from a route. The theme is applied first and stands even when
// no annotation is found: 1 means dark, while a missing or different value means light. An empty,
// unknown or unfitting uuid leaves the present annotation as it was.
void LXAnnotationViewController::setParams(const Ref<LXRouteQueryDictionary>& params) {
  Value first = params ? params->dictionaryByRemovingMultipleValues() : Value();
  auto find = [&](const char* key) { return first.isDictionary() ? first.find(key) : nullptr; };
  std::optional<uint64_t> theme = lx_notesRouteUnsigned(find("theme"));
  setThemeStyleType(theme && *theme == 1 ? 1 : 0);
  const Value* uuid = find("uuid");
  const std::string* text = uuid ? uuid->stringIf() : nullptr;
  if (!text || text->empty()) return;
  std::string upper = *text;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  Ref<LXAnnotation> stored = DBDatabase::shared().find<LXAnnotation>(Value(*text));
  // The identifier is looked up as written and then in upper case, so a route carrying "ab-1" also
  // finds a row stored as "AB-1".
  if (!stored) stored = DBDatabase::shared().find<LXAnnotation>(Value(upper));
  // Without a worksID in the route the works is not checked.
  std::optional<uint64_t> worksID = lx_notesRouteUnsigned(find("worksID"));
  // Only a live annotation of the named works is shown.
  if (!stored || stored->isDeleted() || stored->type() != LXAnnotationTypeAnnotation ||
      (worksID && stored->worksID() != *worksID))
    return;
  annotation_ = stored;
}

void LXAnnotationViewController::setDataSource(const Ref<LXAnnotationViewControllerDataSource>& dataSource) {
  // Setting the source already held does nothing. Before the view is loaded a new one is only
  // remembered, since viewDidLoad asks for the neighbours itself.
  if (hasDataSource_ && dataSource_.lock() == dataSource) return;
  dataSource_ = dataSource;
  hasDataSource_ = dataSource != nullptr;
  if (isViewLoaded()) reloadNeighbours();
}

void LXAnnotationViewController::setThemeStyleType(uint64_t type) {
  // An unchanged theme costs nothing. A change before the view exists is only stored: applyTheme
  // returns early then, and viewDidLoad calls it again.
  if (type == themeStyleType_) return;
  themeStyleType_ = type;
  applyTheme();
}

bool LXAnnotationViewController::isShowing(const Ref<LXAnnotation>& annotation) const {
  if (!annotation_ || !annotation) return false;
  // Two objects count as the same annotation when their UUIDs match, so a copy read again from the
  // database is recognised. An empty UUID matches nothing but the very same object; otherwise two
  // annotations without one would pass for each other.
  return annotation_ == annotation || (!annotation->UUID().empty() && annotation_->UUID() == annotation->UUID());
}

// --- Building

void LXAnnotationViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  const Ref<UIView>& root = view();
  root->setBackgroundColor(UIColor::clearColor());

  backgroundView_ = UIView::create();
  backgroundView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  // The dimmed area lets touches through to the root view. The tap that closes the card depends on
  // this, because shouldReceiveTouch accepts only touches that hit the root itself.
  backgroundView_->setUserInteractionEnabled(false);
  root->addSubview(backgroundView_);

  contentView_ = UIView::create();
  contentView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  contentView_->layer()->setShadowOpacity(1);
  // The panel sits at the right edge, so its shadow falls to the left, over the dimmed area.
  contentView_->layer()->setShadowOffset({-3, 0});
  contentView_->layer()->setShadowRadius(2);
  root->addSubview(contentView_);
  // This constraint alone decides whether the panel is on or off screen. It is kept in a member so
  // that replaceContentViewHorizontalConstraint can take it out again, and it takes effect with
  // the others added to the root below.
  contentViewHorizontalConstraint_ = contentView_->trailingAnchor()->constraintEqualToAnchor(root->trailingAnchor());

  webView_ = UIWebView::create();
  webView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  webView_->setDelegate(Weak<UIWebViewDelegate>(selfAs<LXAnnotationViewController>()));
  // The web view is see-through, so the panel's themed background shows behind the page and while
  // it loads.
  webView_->setOpaque(false);
  webView_->setBackgroundColor(UIColor::clearColor());
  webView_->scrollView()->setBackgroundColor(webView_->backgroundColor());
  webView_->scrollView()->setDecelerationRate(UIScrollViewDecelerationRateNormal);
  contentView_->addSubview(webView_);

  titleLabel_ = UILabel::create();
  titleLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
  titleLabel_->setText(lx_localizedString("annotation-view-controller.title-label.text"));
  titleLabel_->setFont(zk_boldSystemFontOfSize(titleFontSize()));
  titleLabel_->setTextAlignment(NSTextAlignmentCenter);
  titleLabel_->setLineBreakMode(NSLineBreakByTruncatingTail);
  contentView_->addSubview(titleLabel_);

  // The handlers below are held by views and recognizers that the card itself owns. A strong
  // reference in them would form a cycle, and the card would never be freed.
  Weak<LXAnnotationViewController> weak = selfAs<LXAnnotationViewController>();
  shareButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
  shareButton_->setTranslatesAutoresizingMaskIntoConstraints(false);
  shareButton_->setContentEdgeInsets({0, shareButtonInset(), 0, shareButtonInset()});
  shareButton_->setContentHuggingPriority(750, UILayoutConstraintAxisHorizontal);
  shareButton_->setContentCompressionResistancePriority(750, UILayoutConstraintAxisHorizontal);
  // Only an icon shows: scripts and assistive tools need a name.
  UIAccessibilitySetLabel(*shareButton_, "Share");
  shareButton_->addTarget(selfAs<UIResponder>(), "_didClickShareButton:withEvent:", UIControlEventTouchUpInside,
                          [weak](UIResponder&, NSObject*, UIEvent*) {
                            if (auto self = weak.lock()) self->didClickShareButton();
                          });
  contentView_->addSubview(shareButton_);

  titleBarSeparatorView_ = ZKSeparatorView::create();
  titleBarSeparatorView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  titleBarSeparatorView_->setSeparatorAxis(0);
  titleBarSeparatorView_->setSeparatorSizeClass(1);
  contentView_->addSubview(titleBarSeparatorView_);

  // The builder captures by reference, which holds because it is used only inside this method. The
  // tap handler within it outlives the method and therefore copies what it needs, the weak
  // reference and the direction.
  auto makePagingButton = [&](const char* titleKey, bool imageOnTheRight, const char* action, bool next) {
    auto button = _LXAnnotationViewController_PreviousOrNextAnnotationButton::create();
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    button->setTitle(lx_localizedString(titleKey), UIControlStateNormal);
    button->titleLabel()->setFont(zk_systemFontOfSize(pagingFontSize()));
    button->setImageOnTheRight(imageOnTheRight);
    button->setImageEdgeInsets({0, 0, 0, pagingImageInset()});
    button->addTarget(selfAs<UIResponder>(), action, UIControlEventTouchUpInside,
                      [weak, next](UIResponder&, NSObject*, UIEvent*) {
                        auto self = weak.lock();
                        if (!self) return;
                        if (next)
                          self->transitionToNextAnnotation();
                        else
                          self->transitionToPreviousAnnotation();
                      });
    contentView_->addSubview(button);
    return button;
  };
  previousAnnotationButton_ = makePagingButton("annotation-view-controller.previous-annotation-button.title", false,
                                               "_didClickPreviousAnnotationButton:", false);
  nextAnnotationButton_ = makePagingButton("annotation-view-controller.next-annotation-button.title", true,
                                           "_didClickNextAnnotationButton:", true);

  pagingButtonsHorizontalSeparatorView_ = ZKSeparatorView::create();
  pagingButtonsHorizontalSeparatorView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  pagingButtonsHorizontalSeparatorView_->setSeparatorAxis(0);
  pagingButtonsHorizontalSeparatorView_->setSeparatorSizeClass(1);
  contentView_->addSubview(pagingButtonsHorizontalSeparatorView_);
  pagingButtonsVerticalSeparatorView_ = ZKSeparatorView::create();
  pagingButtonsVerticalSeparatorView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  pagingButtonsVerticalSeparatorView_->setSeparatorAxis(1);
  pagingButtonsVerticalSeparatorView_->setSeparatorSizeClass(1);
  contentView_->addSubview(pagingButtonsVerticalSeparatorView_);

  const Ref<UIView>& panel = contentView_;
  // The panel's width is a fraction of the root's: at 0.85 and a root 400 wide it takes 340 and
  // leaves 60 on the left, where a tap closes the card. These constraints go on the root because
  // it is the common ancestor of the views they join.
  root->addConstraints({
      backgroundView_->leadingAnchor()->constraintEqualToAnchor(root->leadingAnchor()),
      backgroundView_->trailingAnchor()->constraintEqualToAnchor(root->trailingAnchor()),
      backgroundView_->topAnchor()->constraintEqualToAnchor(root->topAnchor()),
      backgroundView_->bottomAnchor()->constraintEqualToAnchor(root->bottomAnchor()),
      panel->widthAnchor()->constraintEqualToAnchor(root->widthAnchor(), panelWidthFraction(), 0),
      panel->topAnchor()->constraintEqualToAnchor(root->topAnchor()),
      panel->bottomAnchor()->constraintEqualToAnchor(root->bottomAnchor()),
      contentViewHorizontalConstraint_,
  });
  // The web view fills what the two bars leave: with a panel 600 high and bars of 44 and 50 it
  // gets 506. The title is centred on the panel, not on the space beside the share button, and is
  // kept from running under that button. The separators get no thickness here; it is left to the
  // separator views.
  panel->addConstraints({
      webView_->leadingAnchor()->constraintEqualToAnchor(panel->leadingAnchor()),
      webView_->trailingAnchor()->constraintEqualToAnchor(panel->trailingAnchor()),
      webView_->topAnchor()->constraintEqualToAnchor(panel->topAnchor(), titleBarHeight()),
      webView_->bottomAnchor()->constraintEqualToAnchor(panel->bottomAnchor(), -pagingBarHeight()),
      titleLabel_->leadingAnchor()->constraintGreaterThanOrEqualToAnchor(panel->leadingAnchor()),
      titleLabel_->trailingAnchor()->constraintLessThanOrEqualToAnchor(shareButton_->leadingAnchor()),
      titleLabel_->centerXAnchor()->constraintEqualToAnchor(panel->centerXAnchor()),
      titleLabel_->topAnchor()->constraintEqualToAnchor(panel->topAnchor()),
      titleLabel_->heightAnchor()->constraintEqualToConstant(titleBarHeight()),
      shareButton_->trailingAnchor()->constraintEqualToAnchor(panel->trailingAnchor()),
      shareButton_->topAnchor()->constraintEqualToAnchor(panel->topAnchor()),
      shareButton_->bottomAnchor()->constraintEqualToAnchor(titleLabel_->bottomAnchor()),
      titleBarSeparatorView_->leadingAnchor()->constraintEqualToAnchor(panel->leadingAnchor()),
      titleBarSeparatorView_->trailingAnchor()->constraintEqualToAnchor(panel->trailingAnchor()),
      titleBarSeparatorView_->bottomAnchor()->constraintEqualToAnchor(titleLabel_->bottomAnchor()),
      previousAnnotationButton_->leadingAnchor()->constraintEqualToAnchor(panel->leadingAnchor()),
      previousAnnotationButton_->widthAnchor()->constraintEqualToAnchor(panel->widthAnchor(), 0.5, 0),
      previousAnnotationButton_->bottomAnchor()->constraintEqualToAnchor(panel->bottomAnchor()),
      previousAnnotationButton_->heightAnchor()->constraintEqualToConstant(pagingBarHeight()),
      nextAnnotationButton_->trailingAnchor()->constraintEqualToAnchor(panel->trailingAnchor()),
      nextAnnotationButton_->widthAnchor()->constraintEqualToAnchor(panel->widthAnchor(), 0.5, 0),
      nextAnnotationButton_->bottomAnchor()->constraintEqualToAnchor(panel->bottomAnchor()),
      nextAnnotationButton_->heightAnchor()->constraintEqualToConstant(pagingBarHeight()),
      pagingButtonsHorizontalSeparatorView_->leadingAnchor()->constraintEqualToAnchor(panel->leadingAnchor()),
      pagingButtonsHorizontalSeparatorView_->trailingAnchor()->constraintEqualToAnchor(panel->trailingAnchor()),
      pagingButtonsHorizontalSeparatorView_->topAnchor()->constraintEqualToAnchor(
          pagingButtonsVerticalSeparatorView_->topAnchor()),
      pagingButtonsVerticalSeparatorView_->centerXAnchor()->constraintEqualToAnchor(panel->centerXAnchor()),
      pagingButtonsVerticalSeparatorView_->bottomAnchor()->constraintEqualToAnchor(panel->bottomAnchor()),
      pagingButtonsVerticalSeparatorView_->heightAnchor()->constraintEqualToConstant(pagingBarHeight()),
  });

  Ref<UIGestureRecognizerDelegate> recognizerDelegate = selfAs<LXAnnotationViewController>();
  tapGestureRecognizer_ = std::make_shared<UITapGestureRecognizer>();
  tapGestureRecognizer_->setDelegate(recognizerDelegate);
  // Touches still reach the views beneath, so recognizing a gesture does not take them away from
  // the page or the buttons.
  tapGestureRecognizer_->setCancelsTouchesInView(false);
  tapGestureRecognizer_->addTarget("_handleTapGestureRecognizer:", [weak](UIGestureRecognizer& recognizer) {
    auto self = weak.lock();
    if (self && recognizer.state() == UIGestureRecognizerStateEnded) popOrDismiss(*self);
  });
  root->addGestureRecognizer(tapGestureRecognizer_);
  panGestureRecognizer_ = std::make_shared<UIPanGestureRecognizer>();
  panGestureRecognizer_->setDelegate(recognizerDelegate);
  panGestureRecognizer_->setCancelsTouchesInView(false);
  // This target only starts the dismissal. The interactive transitioning object made during it
  // adds a second target to the same recognizer and follows the drag from there.
  panGestureRecognizer_->addTarget("_handlePanGestureRecognizer:", [weak](UIGestureRecognizer& recognizer) {
    auto self = weak.lock();
    // The began state makes the dismissal interactive (interactionControllerForDismissal).
    if (self && recognizer.state() == UIGestureRecognizerStateBegan) popOrDismiss(*self);
  });
  root->addGestureRecognizer(panGestureRecognizer_);

  // The order matters: theme and neighbours need the views built above, and the page is loaded
  // last. The render that applyTheme asks for does nothing yet; webViewDidFinishLoad does the
  // first real one.
  applyTheme();
  reloadNeighbours();
  updateShareButtonVisibility();
  loadPage();
}

void LXAnnotationViewController::viewDidLayoutSubviews() {
  UIViewController::viewDidLayoutSubviews();
  if (!contentView_) return;
  // The shadow path is rebuilt after layout because it must match the panel's present size. With a
  // path given, Core Animation need not work out the shadow's shape from the layer's contents.
  // Layout can come before the panel exists, hence the check above.
  CGPath path;
  path.addRect(contentView_->layer()->bounds());
  zk_actionsInhibitor(*contentView_->layer())->perform([&](CALayer& layer) { layer.setShadowPath(path); });
}

// Colours the native views and then renders the page again, since the page carries the theme too.
// It can be called at any time: until viewDidLoad has made the panel it does nothing.
void LXAnnotationViewController::applyTheme() {
  if (!isViewLoaded() || !contentView_) return;
  const bool dark = themeStyleType_ == 1;
  backgroundView_->setBackgroundColor(UIColor::blackColor()->colorWithAlphaComponent(0.5));
  const ::CGColor shadow = dark ? UIColor::colorWithRed(0, 0, 0, 0.2)->CGColor()
                                : UIColor::colorWithRed(0.4, 0.4, 0.4, 0.2)->CGColor();
  zk_actionsInhibitor(*contentView_->layer())->perform([shadow](CALayer& layer) { layer.setShadowColor(shadow); });
  contentView_->setBackgroundColor(dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor());
  titleLabel_->setTextColor(dark ? grey(149.0 / 255) : zk_blackColor());
  if (dark)
    titleBarSeparatorView_->setSeparatorColors(
        {grey(23.0 / 255), UIColor::colorWithRed(52.0 / 255, 53.0 / 255, 53.0 / 255, 1)});
  else
    titleBarSeparatorView_->setSeparatorColors({zk_lightGrayColor(), zk_whiteColor()});
  Ref<UIColor> pagingSeparator = dark ? grey(23.0 / 255) : zk_lightGrayColor();
  pagingButtonsHorizontalSeparatorView_->setSeparatorColors({pagingSeparator});
  pagingButtonsVerticalSeparatorView_->setSeparatorColors({pagingSeparator});

  const Ref<UIColor> blue = zk_blueColor();
  // The colour arrays and the states share one index: 0 normal, 1 highlighted, 2 disabled. Keep
  // them in the same order, since the loop below pairs them by position. Only the paging buttons
  // have a separate disabled colour in the dark theme.
  const Ref<UIColor> titleColors[3] = {blue, zk_highlightedColor(blue), dark ? grey(0.4) : zk_desaturatedColor(blue)};
  const uint64_t states[3] = {UIControlStateNormal, UIControlStateHighlighted, UIControlStateDisabled};
  Ref<UIImage> share = UIImage::imageNamed("ic_share");
  Ref<UIImage> previous = UIImage::imageNamed("ic_previous");
  Ref<UIImage> next = UIImage::imageNamed("ic_next");
  const Ref<UIColor> shareColors[3] = {blue, zk_highlightedColor(blue), zk_desaturatedColor(blue)};
  for (int i = 0; i < 3; ++i) {
    if (share) shareButton_->setImage(zk_tintedImageUsingColor(share, shareColors[i]), states[i]);
    for (const auto& button : {previousAnnotationButton_, nextAnnotationButton_}) {
      button->layer()->setBackgroundColor((dark ? zk_darkBackgroundColor() : zk_whiteColor())->CGColor());
      button->setTitleColor(titleColors[i], states[i]);
      // The arrow takes the title's colour for the same state, so both fade together when there is
      // no neighbour. A missing image is skipped and the title is still coloured.
      Ref<UIImage> icon = button == previousAnnotationButton_ ? previous : next;
      if (icon) button->setImage(zk_tintedImageUsingColor(icon, titleColors[i]), states[i]);
    }
  }
  renderPage();
}

// Asks the source for both neighbours and enables the buttons to match. Without a source, or
// without an annotation, both neighbours become null and both buttons are disabled. The buttons
// are checked because they exist only once the view is loaded.
void LXAnnotationViewController::reloadNeighbours() {
  Ref<LXAnnotationViewControllerDataSource> source = dataSource_.lock();
  previousAnnotation_ = source && annotation_ ? source->annotationBeforeAnnotation(*this, annotation_) : nullptr;
  nextAnnotation_ = source && annotation_ ? source->annotationAfterAnnotation(*this, annotation_) : nullptr;
  if (previousAnnotationButton_) previousAnnotationButton_->setEnabled(previousAnnotation_ != nullptr);
  if (nextAnnotationButton_) nextAnnotationButton_->setEnabled(nextAnnotation_ != nullptr);
}

void LXAnnotationViewController::updateShareButtonVisibility() {
  // Privacy 1 is the value renderPage reports to the page as public; with any other value the
  // share button stays hidden.
  if (shareButton_) shareButton_->setHidden(!annotation_ || annotation_->privacy() != 1);
}

// --- Paging

bool LXAnnotationViewController::transitionToNextAnnotation() {
  if (!nextAnnotation_) return false;
  // The copy keeps the incoming annotation at hand while the members are shifted along. The
  // delegate hears of the move before any of them changes, and again once buttons and page show
  // the new state.
  Ref<LXAnnotation> incoming = nextAnnotation_;
  if (auto d = delegate_.lock()) d->annotationViewControllerWillTransitionToAnnotation(*this, incoming);
  previousAnnotation_ = annotation_;
  annotation_ = incoming;
  Ref<LXAnnotationViewControllerDataSource> source = dataSource_.lock();
  nextAnnotation_ = source ? source->annotationAfterAnnotation(*this, annotation_) : nullptr;
  if (nextAnnotationButton_) nextAnnotationButton_->setEnabled(nextAnnotation_ != nullptr);
  if (previousAnnotationButton_) previousAnnotationButton_->setEnabled(previousAnnotation_ != nullptr);
  updateShareButtonVisibility();
  renderPage();
  // The weak delegate is locked anew, since it may have gone away since the first call.
  if (auto d = delegate_.lock()) d->annotationViewControllerDidTransitionToAnnotation(*this, annotation_);
  return true;
}

bool LXAnnotationViewController::transitionToPreviousAnnotation() {
  if (!previousAnnotation_) return false;
  Ref<LXAnnotation> incoming = previousAnnotation_;
  if (auto d = delegate_.lock()) d->annotationViewControllerWillTransitionToAnnotation(*this, incoming);
  // The mirror of the step forward. Going from B back to A makes B the next one, and when the
  // source has nothing before A the previous button is disabled. The annotation being left must be
  // saved here before the next line replaces it.
  nextAnnotation_ = annotation_;
  annotation_ = incoming;
  Ref<LXAnnotationViewControllerDataSource> source = dataSource_.lock();
  previousAnnotation_ = source ? source->annotationBeforeAnnotation(*this, annotation_) : nullptr;
  if (previousAnnotationButton_) previousAnnotationButton_->setEnabled(previousAnnotation_ != nullptr);
  if (nextAnnotationButton_) nextAnnotationButton_->setEnabled(nextAnnotation_ != nullptr);
  updateShareButtonVisibility();
  renderPage();
  if (auto d = delegate_.lock()) d->annotationViewControllerDidTransitionToAnnotation(*this, annotation_);
  return true;
}

// --- Page

Ref<NSURL> LXAnnotationViewController::templateURL() const {
  Ref<LXWebTemplatesManager> manager = LXWebTemplatesManager::sharedManager();
  // With an error code, a failing file check gives false and does not throw, so the search goes on
  // to the built-in template.
  std::error_code error;
  if (manager && std::filesystem::is_regular_file(manager->pathForResource(kAnnotationTemplateName, "html"), error))
    return manager->URLForResource(kAnnotationTemplateName, "html");
  // A package from before the card falls back on the built-in template.
  const std::string builtIn = manager ? manager->bundlePath() + "/" + kAnnotationTemplateName + ".html" : "";
  if (!builtIn.empty() && std::filesystem::is_regular_file(builtIn, error)) {
    HVKLogger::sharedLogger()->logWithLevel(3, "%s: the template package has no annotation page, the built-in one serves.",
                                            kClassName);
    return LXWebTemplatesManager::fileURLForPath(builtIn);
  }
  // No return follows, so this call must not come back. It is reached when neither the package nor
  // the bundle has the page.
  ZKFatal("%s: Failed to load template.", kClassName);
}

void LXAnnotationViewController::loadPage() {
  // Until the new page has finished loading, renders are held back; a script run earlier would
  // find no renderAnnotation.
  webViewLoaded_ = false;
  Ref<NSURL> url = templateURL();
  // Confinement and the tap rule are set before the request below, so they already hold for the
  // first load.
  if (Ref<LXWebTemplatesManager> manager = LXWebTemplatesManager::sharedManager())
    manager->confineTemplatePages(*webView_);
  // Outside links and the card's actions act only on a tap in the page itself.
  webView_->setMainFrameTapRequired([](const std::string& address) {
    // True means the address needs a tap. Local files, data addresses and about:blank load without
    // one, in whatever case they are written, while qor and web addresses do not. Calling rfind
    // from position 0 tests for a prefix only.
    std::string lower = lowercased(address);
    return lower.rfind("file:", 0) != 0 && lower.rfind("data:", 0) != 0 && lower != "about:blank";
  });
  webView_->loadRequest(NSURLRequest(url));
}

// Sends the whole present state to the page in one script, so callers can repeat it after any
// change. A call that comes too early is dropped without loss, because webViewDidFinishLoad calls
// it again and reads the members as they are then.
void LXAnnotationViewController::renderPage() {
  if (!webViewLoaded_ || !annotation_ || !webView_) return;
  std::string name;
  std::string avatar;
  Ref<LXUser> user = LXAppContext::sharedContext()->user();
  if (user && user->type() == kSignedInAccountType) {
    name = user->name();
    avatar = user->avatarURL();
  } else {
    name = lx_localizedString("annotation-view-controller.anonymous-username");
  }
  // An anonymous user's avatar is still empty here, so that case and an unacceptable address both
  // end with the built-in picture.
  if (!isHTTPSAddress(avatar)) avatar = anonymousAvatarDataURL();
  Ref<LXAnnotationViewControllerDataSource> source = dataSource_.lock();
  // Without a source the count is unknown and the largest value stands for it. In that case
  // anno_num_text is left out below, so no text is made from that number.
  const uint64_t count = source ? source->numberOfAnnotationsInAnnotationViewController(*this)
                                : std::numeric_limits<uint64_t>::max();
  Value::Dictionary author{{"name", Value(name)},
                           {"avatar", Value(avatar)},
                           {"anno_num", Value(static_cast<unsigned long long>(count))}};
  // The page shows the date as the notes list does and the count in the
  // reader's language; the raw values stay beside them.
  if (source) author["anno_num_text"] = Value(lx_localizedQuantity(kAnnotationCountKey, count));
  Value json = Value::dictionary({
      {"content", Value(annotation_->note().value_or(""))},
      {"quote", Value(annotation_->content())},
      {"is_public", Value(int64_t{annotation_->privacy() == 1 ? 1 : 0})},
      {"create_time", Value(zk_ISO8601Representation(annotation_->createTime()))},
      {"create_time_text", Value(LXBaseNoteCell::formattedTime(annotation_->createTime()))},
      {"user", Value(std::move(author))},
  });
  // The JSON ends up between single quotes in the script, so it is escaped a second time for that.
  // JSON leaves an apostrophe as it is, and one in a note such as "it's" would otherwise end the
  // literal early.
  const std::string argument = stringAsJSONParameter(hvk_JSONString(json).value_or("{}"));
  const std::string theme = themeStyleType_ == 0 ? "light" : "dark";
  // The action addresses and the theme are set before renderAnnotation runs, so the page can use
  // them while drawing. The addresses must match the host checked in shouldStartLoadWithRequest
  // and the paths in performAction.
  evaluate(std::string("window.edit_uri='qor://annotation_view_controller/edit';") +
           "window.delete_uri='qor://annotation_view_controller/delete';" +
           "window.privacy_uri='qor://annotation_view_controller/privacy';" +
           "window.avatar_uri='qor://annotation_view_controller/avatar';" + "window.theme='" + theme + "';" +
           "renderAnnotation('" + argument + "');");
}

void LXAnnotationViewController::evaluate(const std::string& script) {
  // The script is recorded whether or not there is a web view to run it.
  evaluatedScripts_.push_back(script);
  if (webView_) webView_->evaluateJavaScript(script, nullptr);
}

// Decides what the web view may load, where true lets it go on. The template itself passes; an
// action link is carried out and not loaded; other addresses load only in the about scheme unless
// the user followed a link.
bool LXAnnotationViewController::shouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request,
                                                            UIWebViewNavigationType type) {
  const Ref<NSURL>& url = request.URL();
  if (!url) return false;
  Ref<NSURL> templ = templateURL();
  if (templ && url->absoluteString() == templ->absoluteString()) return true;
  if (lowercased(url->scheme()) != "qor" || lowercased(url->host()) != kActionHost) {
    // Another page's links go to the opener only when the user followed one.
    if (type != UIWebViewNavigationType::LinkClicked) return lowercased(url->scheme()) == "about";
    // The opener's answer is turned round: when it has taken the address, the view must not load
    // it as well.
    return !zk_promptAndOpenURL(*UIApplication::sharedApplication(), url->absoluteString(),
                                selfAs<UIViewController>());
  }
  // The card's actions come only from its own template shown in the view.
  const auto& shown = webView.request();
  if (!shown || !shown->URL() || !templ || shown->URL()->absoluteString() != templ->absoluteString()) return false;
  return !performAction(url->path());
}

bool LXAnnotationViewController::performAction(const std::string& rawPath) {
  const std::string path = lowercased(rawPath);
  Weak<LXAnnotationViewController> weak = selfAs<LXAnnotationViewController>();
  // The delegate may answer much later, when the user has paged on or closed the card. The
  // annotation meant is therefore captured now, and the card only weakly. The path was lowercased
  // above, so "/Edit" and "/edit" do the same.
  Ref<LXAnnotation> shown = annotation_;
  if (path == "/edit") {
    if (auto d = delegate_.lock())
      d->annotationViewControllerDidEditAnnotation(*this, shown, [weak, shown](bool success) {
        auto self = weak.lock();
        // An answer about A that arrives when B is already shown changes nothing on screen. The
        // deletion below has the same guard, or it would close the card over the wrong annotation.
        if (self && success && self->isShowing(shown)) self->renderPage();
      });
    return true;
  }
  if (path == "/delete") {
    if (auto d = delegate_.lock())
      d->annotationViewControllerDidDeleteAnnotation(*this, shown, [weak, shown](bool success) {
        auto self = weak.lock();
        if (self && success && self->isShowing(shown)) popOrDismiss(*self);
      });
    return true;
  }
  if (path == "/privacy") {
    if (!isSignedInAccount()) {
      showSignInAlert();
      // The page is told of the refusal too, so its privacy control is not left waiting for an
      // answer.
      evaluate("privacyFail();");
      return true;
    }
    if (auto d = delegate_.lock())
      d->annotationViewControllerDidTogglePrivacyOfAnnotation(*this, shown, [weak, shown](bool success) {
        auto self = weak.lock();
        if (!self || !self->isShowing(shown)) return;
        // The button is set from the annotation's own privacy, not from success, so it is right
        // for either outcome.
        self->updateShareButtonVisibility();
        self->evaluate(success ? "privacyDone();" : "privacyFail();");
      });
    return true;
  }
  if (path == "/avatar") {
    // The avatar does something only for someone not signed in. The action counts as handled in
    // both cases, so the link is not loaded.
    if (!isSignedInAccount()) showSignInAlert();
    return true;
  }
  return false;
}

// A new load makes the old page's scripts unusable, so rendering stops until the load has
// finished.
void LXAnnotationViewController::webViewDidStartLoad(UIWebView&) { webViewLoaded_ = false; }

void LXAnnotationViewController::webViewDidFinishLoad(UIWebView&) {
  webViewLoaded_ = true;
  renderPage();
}

void LXAnnotationViewController::didFailLoadWithError(UIWebView&, const Ref<NSError>& error) {
  HVKLogger::sharedLogger()->logWithLevel(3, "%s: %s", "webView:didFailLoadWithError:",
                                          error ? error->localizedDescription().c_str() : "");
}

// Name and avatar on the page come from the user, who may be another one after the session
// changes.
void LXAnnotationViewController::appContextDidChangeAPISession(const Ref<NSNotification>&) { renderPage(); }

void LXAnnotationViewController::showSignInAlert() {
  Ref<UIAlertController> alert = UIAlertController::alertControllerWithTitle(
      lx_localizedString(kSignInAlertTitle), lx_localizedString(kSignInAlertMessage), UIAlertControllerStyleAlert);
  Weak<LXAnnotationViewController> weak = selfAs<LXAnnotationViewController>();
  alert->addAction(UIAlertAction::actionWithTitle(
      lx_localizedString(kSignInAlertSignIn), UIAlertActionStyleDefault, [weak](UIAlertAction&) {
        // The alert can outlive the card, so the action does nothing once the card is gone. It
        // also gives up quietly when the prompt cannot be made or there is no root controller to
        // present it.
        auto self = weak.lock();
        if (!self) return;
        Ref<UIViewController> prompt = LXNeighbours::make<UIViewController>(kSignInPromptClassName);
        if (!prompt) return;
        zk_setThemeStyle(*prompt->view(), self->themeStyleType() == 1 ? ZKThemeStyleDark : ZKThemeStyleLight);
        if (Ref<LXRootViewController> root = lx_rootViewController(*self))
          root->lx_presentViewController(prompt, true);
      }));
  alert->addAction(UIAlertAction::actionWithTitle(lx_localizedString(kSignInAlertCancel), UIAlertActionStyleCancel,
                                                  nullptr));
  presentViewController(alert, true);
}

void LXAnnotationViewController::didClickShareButton() {
  auto d = delegate_.lock();
  if (!d || !annotation_) return;
  // The button's frame is in the coordinates of its superview, the panel, while the delegate gets
  // the rectangle in the card's view. With the panel starting at 60, a button at 280 in it is
  // reported at 340.
  const CGRect rect = view()->convertRectFromView(shareButton_->frame(), shareButton_->superview().get());
  d->annotationViewControllerDidShareAnnotation(*this, annotation_, rect);
}

// --- Gestures and transitions

bool LXAnnotationViewController::shouldReceiveTouch(UIGestureRecognizer& recognizer, UITouch& touch) {
  // Only a touch on the root itself may close the card by tap. A touch on the panel lands on the
  // panel or a view inside it and is refused here.
  if (&recognizer == tapGestureRecognizer_.get()) return touch.view() == view().get();
  return true;
}

bool LXAnnotationViewController::shouldRecognizeSimultaneouslyWithGestureRecognizer(UIGestureRecognizer& recognizer,
                                                                                     UIGestureRecognizer&) {
  // The page's own scrolling must not keep a drag from closing the card.
  return &recognizer == panGestureRecognizer_.get();
}

Ref<UIViewControllerAnimatedTransitioning> LXAnnotationViewController::animationControllerForPresentedController(
    UIViewController&, UIViewController&, UIViewController&) {
  return ZKAnimatedTransitioning::forwardTransitioning<_LXAnnotationViewControllerAnimatedTransitioning>();
}

Ref<UIViewControllerAnimatedTransitioning> LXAnnotationViewController::animationControllerForDismissedController(
    UIViewController&) {
  return ZKAnimatedTransitioning::inverseTransitioning<_LXAnnotationViewControllerAnimatedTransitioning>();
}

// Makes the dismissal interactive only when a drag has just started it: the pan's handler calls
// popOrDismiss while the recognizer is still in the began state. A tap or a finished deletion
// finds it in another state, gets null and runs the plain animation.
Ref<UIViewControllerInteractiveTransitioning> LXAnnotationViewController::interactionControllerForDismissal(
    UIViewControllerAnimatedTransitioning& animator) {
  if (!panGestureRecognizer_ || panGestureRecognizer_->state() != UIGestureRecognizerStateBegan) return nullptr;
  auto* animated = dynamic_cast<ZKAnimatedTransitioning*>(&animator);
  if (!animated) return nullptr;
  return _LXAnnotationViewControllerInteractiveTransitioning::initWithAnimatedTransitioning(
      animated->selfAs<ZKAnimatedTransitioning>(), panGestureRecognizer_);
}

// On screen, the panel's right edge meets the root's right edge; off screen, its left edge does.
// With a root 400 wide and a panel of 340, it starts at 60 or at 400. The edges a constraint joins
// are fixed once it is made, so a new one is needed. The old one is removed first, since the two
// together cannot be met.
void LXAnnotationViewController::replaceContentViewHorizontalConstraint(bool onScreen) {
  const Ref<UIView>& root = view();
  if (contentViewHorizontalConstraint_) root->removeConstraint(contentViewHorizontalConstraint_);
  contentViewHorizontalConstraint_ = onScreen
                                         ? contentView_->trailingAnchor()->constraintEqualToAnchor(root->trailingAnchor())
                                         : contentView_->leadingAnchor()->constraintEqualToAnchor(root->trailingAnchor());
  root->addConstraint(contentViewHorizontalConstraint_);
}

// Puts the card back as it was before a dismissal that was cancelled, without animating.
void LXAnnotationViewController::restorePresentedState() {
  backgroundView_->setAlpha(1);
  contentView_->layer()->setShadowOpacity(1);
  replaceContentViewHorizontalConstraint(true);
  view()->layoutIfNeeded();
}

namespace {

// The card's look at either end of the slide.
void placeAnnotationCard(LXAnnotationViewController& card, bool shown) {
  card.backgroundView()->setAlpha(shown ? 1 : 0);
  card.contentView()->layer()->setShadowOpacity(shown ? 1 : 0);
  card.replaceContentViewHorizontalConstraint(shown);
  // Laying out at once is what makes the slide visible: inside an animation block the new
  // positions are animated, while a layout left for later would make the panel jump.
  card.view()->layoutIfNeeded();
}

}  // namespace

void _LXAnnotationViewControllerAnimatedTransitioning::animate() {
  const bool forward = mode() == ZKAnimatedTransitioningModeForward;
  auto card = std::dynamic_pointer_cast<LXAnnotationViewController>(forward ? toViewController() : fromViewController());
  // With another controller, or a card whose view was never built, there is nothing to animate.
  // The transition must still be completed, or UIKit would go on waiting for it.
  if (!card || !card->contentView()) {
    completeTransition();
    return;
  }
  Ref<UIView> cardView = card->view();
  if (forward) {
    containerView()->addSubview(cardView);
    // The start of the slide is laid out before the animation begins, so the panel comes from
    // beyond the right edge.
    placeAnnotationCard(*card, false);
  }
  Weak<_LXAnnotationViewControllerAnimatedTransitioning> weakSelf =
      weakSelfAs<_LXAnnotationViewControllerAnimatedTransitioning>();
  // A drag needs a linear curve: only then does the panel's place match the fraction of the
  // finger's way. Otherwise the slide eases in and out.
  const bool interactive = isInitiallyInteractive();
  UIView::animateWithDuration(
      duration(), 0, interactive ? UIViewAnimationOptionCurveLinear : UIViewAnimationOptionCurveEaseInOut,
      [weakSelf, card, forward] {
        if (weakSelf.lock()) placeAnnotationCard(*card, forward);
      },
      [weakSelf, cardView, forward, interactive](bool) {
        auto self = weakSelf.lock();
        if (!self) return;
        const bool cancelled = self->isTransitionCancelled();
        // Settles where the view ends up. A cancelled presentation or a finished dismissal removes
        // it, and a cancelled dismissal puts the card back. Cancelled interactive runs are skipped
        // because interactiveAnimationDidStop has that part.
        if (forward) {
          if (cancelled && !interactive) cardView->removeFromSuperview();
        } else if (!cancelled) {
          cardView->removeFromSuperview();
        } else if (!interactive) {
          if (auto card = std::dynamic_pointer_cast<LXAnnotationViewController>(self->fromViewController()))
            card->restorePresentedState();
        }
        self->completeOnce();
      });
}

// Both the animation's completion and interactiveAnimationDidStop can arrive here for one
// dismissal. The flag lets the first through, so the transition is not reported complete twice.
void _LXAnnotationViewControllerAnimatedTransitioning::completeOnce() {
  if (completed_) return;
  completed_ = true;
  completeTransition();
}

void _LXAnnotationViewControllerAnimatedTransitioning::interactiveAnimationDidStop(bool finished) {
  ZKAnimatedTransitioning::interactiveAnimationDidStop(finished);
  if (finished) {
    // The clock runs on from where the finger left the panel; the view goes now.
    if (mode() == ZKAnimatedTransitioningModeInverse) {
      // The animation's completion may remove the view once more later; that does nothing when it
      // has no superview. A finished presentation is not handled here and is completed by that
      // block.
      if (Ref<UIView> from = fromView()) from->removeFromSuperview();
      completeOnce();
    }
    return;
  }
  // From here on the drag was cancelled. A presentation takes the incoming view away again; a
  // dismissal returns the card to its place.
  if (mode() == ZKAnimatedTransitioningModeForward) {
    if (Ref<UIView> to = toView()) to->removeFromSuperview();
    return;
  }
  if (auto card = std::dynamic_pointer_cast<LXAnnotationViewController>(fromViewController()))
    card->restorePresentedState();
}

Ref<_LXAnnotationViewControllerInteractiveTransitioning>
_LXAnnotationViewControllerInteractiveTransitioning::initWithAnimatedTransitioning(
    const Ref<ZKAnimatedTransitioning>& animatedTransitioning, const Ref<UIPanGestureRecognizer>& pan) {
  auto transitioning = std::make_shared<_LXAnnotationViewControllerInteractiveTransitioning>(animatedTransitioning, pan);
  // The recognizer belongs to the card and can outlive this transition, so its handler holds the
  // object weakly and the destructor takes the target off again.
  Weak<_LXAnnotationViewControllerInteractiveTransitioning> weak = transitioning;
  if (pan)
    pan->addTarget(transitioning, "_handlePanGestureRecognizer:", [weak](UIGestureRecognizer& recognizer) {
      auto self = weak.lock();
      auto* panRecognizer = dynamic_cast<UIPanGestureRecognizer*>(&recognizer);
      if (self && panRecognizer) self->handlePanGestureRecognizer(*panRecognizer);
    });
  return transitioning;
}

_LXAnnotationViewControllerInteractiveTransitioning::_LXAnnotationViewControllerInteractiveTransitioning(
    const Ref<ZKAnimatedTransitioning>& animatedTransitioning, const Ref<UIPanGestureRecognizer>& pan)
    : ZKPercentDrivenInteractiveTransitioning(animatedTransitioning), panGestureRecognizer_(pan) {}

_LXAnnotationViewControllerInteractiveTransitioning::~_LXAnnotationViewControllerInteractiveTransitioning() {
  if (panGestureRecognizer_) panGestureRecognizer_->removeTarget(this, "_handlePanGestureRecognizer:");
}

// Turns a drag into progress between 0 and 1: 85 over a width of 340 gives 0.25, a drag to the
// left gives 0, and one beyond the width gives 1. Zero over zero is not a number and is caught
// before the clamp, which would pass it through.
double _LXAnnotationViewControllerInteractiveTransitioning::fractionOfTranslation(double translation, double width) {
  const double fraction = translation / width;
  if (std::isnan(fraction)) return 0;
  return std::clamp(fraction, 0.0, 1.0);
}

void _LXAnnotationViewControllerInteractiveTransitioning::handlePanGestureRecognizer(UIPanGestureRecognizer& pan) {
  switch (pan.state()) {
    case UIGestureRecognizerStateBegan:
      // A drag that ends before any movement has been measured counts as one to complete.
      shouldCompleteTransition_ = true;
      break;
    case UIGestureRecognizerStateChanged: {
      Ref<ZKAnimatedTransitioning> animated = animatedTransitioning();
      if (!animated) return;
      // The card is the controller leaving in a dismissal and the one arriving in a presentation.
      auto card = std::dynamic_pointer_cast<LXAnnotationViewController>(
          animated->mode() != ZKAnimatedTransitioningModeForward ? fromViewController() : toViewController());
      if (!card || !card->contentView()) return;
      Ref<UIView> superview = card->contentView()->superview();
      // The panel travels exactly its own width to leave the screen, so dividing by that width
      // keeps it under the finger. The distance is taken in the superview, which stays still while
      // the panel moves.
      const double fraction = fractionOfTranslation(pan.translationInView(superview.get()).x,
                                                    card->contentView()->frame().size.width);
      // More than half is needed: 170 of 340 is exactly 0.5 and springs back, while 171 completes.
      // The last movement decides, so dragging back before letting go cancels.
      shouldCompleteTransition_ = fraction > 0.5;
      updateInteractiveTransition(fraction);
      break;
    }
    case UIGestureRecognizerStateEnded:
      if (shouldCompleteTransition_)
        finishInteractiveTransition();
      else
        cancelInteractiveTransition();
      break;
    case UIGestureRecognizerStateCancelled:
      // When the system takes the gesture away the card stays, however far it had been dragged.
      cancelInteractiveTransition();
      break;
    default:
      break;
  }
}
