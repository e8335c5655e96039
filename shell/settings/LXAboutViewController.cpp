/*
 * Builds the about screen once, when its view loads: views and labels are made first, then added
 * to the root, and only then constrained. A long press is filtered to the area around the user id
 * line, makes the controller first responder and shows a menu whose single item copies the id. The
 * acknowledgements page and the template version come from neighbour classes that the web layer
 * can register, with plain defaults behind them. The template line appears only when a
 * number-aware string comparison puts its version above "0", and layout adapts to its absence.
 */
#include "shell/settings/LXAboutViewController.h"

#include <cctype>
#include <cmath>
#include <map>
#include <utility>

#include "app/LXAppContext.h"
#include "foundation/ZKDeviceSpecificAsset.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIMenuController.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIScreen.h"
#include "shell/app/LXShellNeighbours.h"
#include "shell/root/LXCurrentLayoutConstants.h"
#include "shell/root/LXDisplayVersionString.h"
#include "ui/LXLocalizedString.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"

namespace {

constexpr double kLogoCornerRadius = 12;
constexpr double kLogoShadowPixels = 3;
constexpr double kGoBackTop = 24;
constexpr double kRatingCornerRadius = 20;
constexpr double kMinimumTouchLength = 44;
constexpr const char* kCopyAction = "_copyUserID:";

struct FontSizes {
  double title;
  double small;
};

// The table is made once; the entry follows the running profile.
FontSizes fontSizes() {
  static const std::map<std::string, FontSizes> table{
        {"block@2x", {25, 12}},     {"block-568h@2x", {25, 12}}, {"block-667h@2x", {26, 13}},
        {"block@3x", {26, 13}},     {"block~ipad", {45, 13}},    {"block~ipad@2x", {45, 13}},
  };
  // A profile without an entry gets 25 and 12, the same sizes as the block@2x row, so the labels
  // have fonts either way.
  const FontSizes* found = zk_deviceSpecificObjectForKey(table, std::string("block"));
  return found ? *found : FontSizes{25, 12};
}

// Autoresizing is off because addConstraints places the label; the caller still has to set the
// text and add it to a view.
Ref<UILabel> centredLabel(const Ref<UIFont>& font, const Ref<UIColor>& color) {
  auto label = UILabel::create();
  label->setFont(font);
  label->setTextColor(color);
  label->setTextAlignment(NSTextAlignmentCenter);
  label->setTranslatesAutoresizingMaskIntoConstraints(false);
  return label;
}

}  // namespace

// Walks both strings together, comparing whole runs where both have a digit and single bytes
// elsewhere. For "1.10" against "1.9" the 1 and the dot match, then a two-digit run meets a
// one-digit run, so the result is true. Runs are never converted to integers, so a long one cannot
// overflow.
bool lx_numericallyGreater(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  // The cast matters: a negative char passed to std::isdigit is undefined behaviour.
  auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      // Leading zeros do not count; then the longer run is the larger number.
      while (i < a.size() && a[i] == '0') ++i;
      while (j < b.size() && b[j] == '0') ++j;
      // A run made only of zeros is empty from here on, so "0" and "00" count as equal.
      size_t ei = i, ej = j;
      while (ei < a.size() && isDigit(a[ei])) ++ei;
      while (ej < b.size() && isDigit(b[ej])) ++ej;
      if (ei - i != ej - j) return ei - i > ej - j;
      // Runs of equal length without leading zeros have the same order as text and as numbers.
      int order = a.compare(i, ei - i, b, j, ej - j);
      if (order != 0) return order > 0;
      i = ei;
      j = ej;
      continue;
    }
    // A digit facing a non-digit also ends up here and is ordered by byte value.
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) > static_cast<unsigned char>(b[j]);
    ++i;
    ++j;
  }
  // What was compared is equal, so `a` is greater only with text left over: "1.0.1" beats "1.0",
  // while "1.0" against "1.00" gives false.
  return i < a.size() && j >= b.size();
}

void LXAboutViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  UIView& root = *view();
  root.setBackgroundColor(zk_lightBackgroundColor());
  const double scale = UIScreen::mainScreen()->scale();

  logoImageView_ = UIImageView::create(zk_roundedImageUsingCornerRadius(UIImage::imageNamed("ic_logo_about"),
                                                                        kLogoCornerRadius));
  CALayer& logoLayer = *logoImageView_->layer();
  logoLayer.setShadowColor(CGColor{2.0 / 3, 2.0 / 3, 2.0 / 3, 1});
  logoLayer.setShadowOpacity(1);
  logoLayer.setShadowOffset({1, 1});
  // Converts pixels to points: 3 pixels are a radius of 1.5 at scale 2 and of 1 at scale 3.
  logoLayer.setShadowRadius(kLogoShadowPixels / scale);
  // The shadow falls outside the layer's bounds and masking would cut it off; the corners are
  // already rounded in the image, so no clipping is needed.
  logoLayer.setMasksToBounds(false);
  logoImageView_->setContentMode(UIViewContentModeScaleAspectFit);
  for (UILayoutConstraintAxis axis : {UILayoutConstraintAxisHorizontal, UILayoutConstraintAxisVertical}) {
    // Required priority in both directions holds the logo at its image's own size, leaving spare
    // height to the acknowledgements view, which has no fixed height.
    logoImageView_->setContentHuggingPriority(1000, axis);
    logoImageView_->setContentCompressionResistancePriority(1000, axis);
  }
  logoImageView_->setTranslatesAutoresizingMaskIntoConstraints(false);

  acknowledgementsView_ = LXFileWebView::make();
  acknowledgementsView_->setOpaque(false);
  acknowledgementsView_->setBackgroundColor(UIColor::clearColor());
  acknowledgementsView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  std::string page = LXWebTemplatesManagerNeighbour::sharedManager()->URLForResource("acknowledgements", "html");
  // Without a page the view stays blank but keeps its place in the layout.
  if (!page.empty()) acknowledgementsView_->loadFileURL(page);

  // The controller owns the buttons and the recognizer that hold these closures, so a strong
  // capture would form a cycle and keep the screen alive after it is popped.
  Weak<LXAboutViewController> weak = weakSelfAs<LXAboutViewController>();
  ratingButton_ = LXPrimaryButton::create();
  ratingButton_->setTitle(lx_localizedString("Rating"), UIControlStateNormal);
  ratingButton_->addTarget(selfAs<UIResponder>(), "lx_rateApp", UIControlEventTouchUpInside,
                           [weak](UIResponder&, NSObject*, UIEvent*) {
                             if (auto self = weak.lock()) self->lx_rateApp();
                           });
  ratingButton_->setCornerRadius(kRatingCornerRadius);
  ratingButton_->setClipsToBounds(false);
  ratingButton_->setTranslatesAutoresizingMaskIntoConstraints(false);

  const LXLayoutConstants& constants = lx_currentLayoutConstants();
  const double length = constants.buttonLengthLarge();
  // Placed by its frame alone, which is why addConstraints does not mention this button.
  goBackButton_ = LXGoBackButton::goBackButtonWithFrame({{constants.pageInset(), kGoBackTop}, {length, length}});
  goBackButton_->addTarget(selfAs<UIResponder>(), "lx_goBack", UIControlEventTouchUpInside,
                           [weak](UIResponder&, NSObject*, UIEvent*) {
                             if (auto self = weak.lock()) self->lx_goBack();
                           });

  // Has to run before the subview list below, which copies the label references as they are at
  // that moment.
  buildLabels();

  separator_ = UIView::create();
  separator_->setBackgroundColor(zk_lightGrayColor());
  separator_->setTranslatesAutoresizingMaskIntoConstraints(false);

  for (const Ref<UIView>& subview :
       std::initializer_list<Ref<UIView>>{logoImageView_, acknowledgementsView_, ratingButton_, goBackButton_,
                                          titleLabel_, versionLabel_, webTemplatesVersionLabel_, userIDLabel_,
                                          separator_}) {
    // The template label is null when there is no version to show.
    if (subview) root.addSubview(subview);
  }
  // Comes after the subviews are added, because a constraint can only be installed on a common
  // ancestor of the views it names.
  addConstraints();

  longPressGestureRecognizer_ = std::make_shared<UILongPressGestureRecognizer>();
  longPressGestureRecognizer_->addTarget(selfAs<NSObject>(), "_handleLongPressGestureRecognizer:",
                                         [weak](UIGestureRecognizer&) {
                                           if (auto self = weak.lock()) self->handleLongPressGestureRecognizer();
                                         });
  // A recognized press does not cancel the touch for the view under it.
  longPressGestureRecognizer_->setCancelsTouchesInView(false);
  // Makes shouldReceiveTouch decide which touches this recognizer sees.
  longPressGestureRecognizer_->setDelegate(std::static_pointer_cast<UIGestureRecognizerDelegate>(
      selfAs<LXAboutViewController>()));
  root.addGestureRecognizer(longPressGestureRecognizer_);
}

void LXAboutViewController::buildLabels() {
  const FontSizes sizes = fontSizes();
  Value name = NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleDisplayName");
  titleLabel_ = centredLabel(zk_boldSystemFontOfSize(sizes.title), zk_blueColor());
  // A missing or non-string bundle name leaves the title blank instead of failing.
  titleLabel_->setText(name.isString() ? name.string() : std::string());
  versionLabel_ = centredLabel(zk_systemFontOfSize(sizes.small), zk_grayColor());
  versionLabel_->setText(lx_displayVersionString(*NSBundle::mainBundle()).value_or(""));

  std::optional<std::string> templates = LXWebTemplatesManagerNeighbour::sharedManager()->version();
  // A version of "0" or "00" makes no label and the member stays null; "0.1" passes, since text is
  // left over after the equal zeros.
  if (templates && lx_numericallyGreater(*templates, "0")) {
    webTemplatesVersionLabel_ = centredLabel(zk_systemFontOfSize(sizes.small), zk_grayColor());
    webTemplatesVersionLabel_->setLineBreakMode(NSLineBreakByTruncatingMiddle);
    std::string text = lx_localizedString("about-view-controller.web-templates-version-label.text[version=%@]");
    // Only the first placeholder is replaced, and a translation without one is shown unchanged.
    if (auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, *templates);
    webTemplatesVersionLabel_->setText(text);
  }

  userIDLabel_ = centredLabel(zk_systemFontOfSize(sizes.small), zk_grayColor());
  userIDLabel_->setLineBreakMode(NSLineBreakByTruncatingMiddle);
  userIDLabel_->setText(lx_localizedString("about-view-controller.user-id-label.text-prefix") +
                        std::to_string(LXAppContext::sharedContext()->userID()));
}

// Stacks everything but the back button in one vertical chain, then settles the widths. The choice
// of chain and the margins are fixed at load; a later change of the root's height does not update
// them.
void LXAboutViewController::addConstraints() {
  UIView& root = *view();
  const double height = root.bounds().size.height;
  const bool pad = UI_USER_INTERFACE_IDIOM() == UIUserInterfaceIdiomPad;
  // The separator is one device pixel thick, 0.5 points at scale 2. The margins are shares of the
  // root's height: at 800 points marginS is 120 and marginL is 160.
  NSLayoutConstraint::Metrics metrics{{"separatorHeight", 1 / UIScreen::mainScreen()->scale()},
                                      {"marginS", height * 0.15},
                                      {"marginL", height * 0.20}};
  NSLayoutConstraint::Views views{{"logoImageView", logoImageView_}, {"titleLabel", titleLabel_},
                                  {"versionLabel", versionLabel_},  {"userIDLabel", userIDLabel_},
                                  {"ratingButton", ratingButton_},  {"separator", separator_},
                                  {"acknowledgementsView", acknowledgementsView_}};
  // Stays empty without the label, so the version and user id lines join directly; a format naming
  // a view that is not in `views` would be invalid.
  std::string templates;
  if (webTemplatesVersionLabel_) {
    views["webTemplatesVersionLabel"] = webTemplatesVersionLabel_;
    templates = "-2-[webTemplatesVersionLabel]";
  }
  std::string chain =
      pad ? "V:|-(<=marginL)-[logoImageView]-45-[titleLabel]-5-[versionLabel]" + templates +
                "-2-[userIDLabel]-50-[ratingButton(40)]-30-[separator(separatorHeight)]-[acknowledgementsView]-|"
          : "V:|-(<=marginS)-[logoImageView]-22-[titleLabel]-5-[versionLabel]" + templates +
                "-2-[userIDLabel]-50-[ratingButton(40)]-20-[separator(separatorHeight)]-[acknowledgementsView]-|";
  auto add = [&](const std::string& format, uint64_t options = 0) {
    root.addConstraints(NSLayoutConstraint::constraintsWithVisualFormat(format, options, metrics, views));
  };
  // Ties the chain to one vertical centre line. The full-width title puts that line in the middle
  // of the root, which centres the logo and the button too.
  add(chain, NSLayoutFormatAlignAllCenterX);
  add("H:|-(>=0)-[logoImageView]-(>=0)-|");
  add("H:|[titleLabel]|");
  add("H:|[separator]|");
  add("H:|[acknowledgementsView]|");
  // Pinned at the left only: with its centre in the middle of the root, that already gives full
  // width. In a 320-point root the centre is 160, so the label runs from 0 to 320.
  add("H:|[versionLabel]");
  if (webTemplatesVersionLabel_) add("H:|[webTemplatesVersionLabel]");
  add("H:|[userIDLabel]");
  add("H:|-(>=0)-[ratingButton(240)]-(>=0)-|");
}

// Goes through the shared opener and passes this class's name along as the controller the request
// comes from.
void LXAboutViewController::lx_rateApp() {
  LXURLOpener::sharedOpener()->zk_openURL("qor://app_store",
                                          Value::dictionary({{"LXOpenURLFromViewControllerKey", std::string(kClassName)}}));
}

void LXAboutViewController::lx_goBack() {
  // Does nothing when the controller is not in a navigation stack.
  if (UINavigationController* navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void LXAboutViewController::handleLongPressGestureRecognizer() {
  // Must precede showing the menu, which looks for its actions from the first responder;
  // canPerformAction then admits the copy item.
  becomeFirstResponder();
  Weak<LXAboutViewController> weak = weakSelfAs<LXAboutViewController>();
  auto menu = UIMenuController::sharedMenuController();
  menu->setMenuItems({UIMenuItem::create(lx_localizedString("about-view-controller.copy-user-id-menu-item.title"),
                                         kCopyAction, [weak](UIResponder&, NSObject*, UIEvent*) {
                                           if (auto self = weak.lock()) self->copyUserID();
                                         })});
  // The label's frame is in its superview's coordinates, while the menu expects the rectangle in
  // those of the view passed with it.
  CGRect target = userIDLabel_->superview()->convertRectToView(userIDLabel_->frame(), view().get());
  menu->setTargetRect(target, view().get());
  menu->setMenuVisible(true, true);
}

// Reads the id from the context again instead of from the label, so the localized prefix stays out
// of the copied text.
void LXAboutViewController::copyUserID() {
  UIPasteboard::generalPasteboard()->setValue(std::to_string(LXAppContext::sharedContext()->userID()),
                                              kUTTypeUTF8PlainText);
}

// Being true for the copy action alone keeps the platform's standard editing items out of the
// menu.
bool LXAboutViewController::canPerformAction(const std::string& action, NSObject*) const { return action == kCopyAction; }

// Limits the long press to the user id line and leaves other recognizers unrestricted.
bool LXAboutViewController::shouldReceiveTouch(UIGestureRecognizer& recognizer, UITouch& touch) {
  if (&recognizer != longPressGestureRecognizer_.get()) return true;
  Ref<UIView> parent = userIDLabel_ ? userIDLabel_->superview() : nullptr;
  // A label takes no touches by default, so a press on it lands on its superview; one that starts
  // on a button or on the web page is turned away here.
  if (!parent || touch.view() != parent.get()) return false;
  CGRect area = userIDLabel_->frame();
  // Grown to a fingertip where the line is thinner than one.
  if (area.size.width < kMinimumTouchLength) {
    double grow = std::ceil((kMinimumTouchLength - area.size.width) / 2);
    area = CGRectInset(area, -grow, 0);
  }
  if (area.size.height < kMinimumTouchLength) {
    double grow = std::ceil((kMinimumTouchLength - area.size.height) / 2);
    area = CGRectInset(area, 0, -grow);
  }
  return CGRectContainsPoint(area, touch.locationInView(parent.get()));
}

// The default is registered before each lookup, so the about screen can ask for a manager even if
// the web layer has registered none.
Ref<LXWebTemplatesManagerNeighbour> LXWebTemplatesManagerNeighbour::sharedManager() {
  LXNeighbours::registerStandIn(kClassName, [] { return std::make_shared<LXWebTemplatesManagerNeighbour>(); });
  return LXNeighbours::shared<LXWebTemplatesManagerNeighbour>(kClassName);
}

// Asks for a registered class first and otherwise notes that the default answered and returns it.
// The result is therefore never null, and viewDidLoad uses it unchecked.
Ref<LXFileWebView> LXFileWebView::make() {
  if (auto view = LXNeighbours::make<LXFileWebView>(kClassName)) return view;
  LXNeighbours::noteStandInAnswered(kClassName);
  return std::make_shared<LXFileWebView>();
}
