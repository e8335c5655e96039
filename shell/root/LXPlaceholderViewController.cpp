#include "shell/root/LXPlaceholderViewController.h"

#include <algorithm>
#include <cctype>

#include "app/LXNeighbours.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UINavigationController.h"
#include "ui/controls/LXDismissButton.h"
#include "ui/controls/LXGoBackButton.h"

namespace {

// Where the way back stands: below the status bar, a kit button's length.
constexpr double kPlaceholderButtonTop = 24;
constexpr double kPlaceholderButtonInset = 13;
constexpr double kPlaceholderButtonLength = 40;

}  // namespace

std::string lx_placeholderTitle(const std::string& className) {
  std::string words = className;
  if (words.starts_with("LX")) words.erase(0, 2);
  // The longer suffix is tried first; the other order would cut "HomeViewController" to
  // "HomeView". The size test keeps a name that is nothing but a suffix from ending up empty.
  for (const char* suffix : {"ViewController", "Controller"})
    if (words.size() > std::string_view(suffix).size() && words.ends_with(suffix)) {
      words.resize(words.size() - std::string_view(suffix).size());
      break;
    }
  std::string title;
  for (size_t i = 0; i < words.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(words[i]);
    // A space goes before a capital only when the character before it is no capital, so
    // "MyURLList" reads "My URLList".
    if (i > 0 && std::isupper(c) && !std::isupper(static_cast<unsigned char>(words[i - 1]))) title += ' ';
    title += static_cast<char>(c);
  }
  return title;
}

LXPlaceholderViewController::LXPlaceholderViewController(std::string className) : className_(std::move(className)) {
  setTitle(lx_placeholderTitle(className_));
  LXNeighbours::noteStandInAnswered(className_);
}

void LXPlaceholderViewController::viewDidLoad() {
  view()->setBackgroundColor(UIColor::colorWithWhite(1, 1));
  titleLabel_ = UILabel::create(view()->bounds());
  titleLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  titleLabel_->setTextAlignment(NSTextAlignmentCenter);
  titleLabel_->setNumberOfLines(0);
  titleLabel_->setFont(UIFont::systemFontOfSize(17));
  titleLabel_->setText(title());
  view()->addSubview(titleLabel_);

  // The screen owns the buttons, so their handlers hold it weakly.
  Weak<LXPlaceholderViewController> weak = weakSelfAs<LXPlaceholderViewController>();
  const CGRect frame{{kPlaceholderButtonInset, kPlaceholderButtonTop}, {kPlaceholderButtonLength, kPlaceholderButtonLength}};
  backButton_ = LXGoBackButton::goBackButtonWithFrame(frame);
  closeButton_ = LXDismissButton::dismissButtonWithFrame(frame);
  for (const Ref<UIButton>& button : {backButton_, closeButton_}) {
    button->addTarget(selfAs<UIResponder>(), "lx_leave", UIControlEventTouchUpInside,
                      [weak](UIResponder&, NSObject*, UIEvent*) {
                        if (auto self = weak.lock()) self->leave();
                      });
    button->setHidden(true);
    view()->addSubview(button);
  }
}

// False while other screens lie beneath this one in its stack, even if that whole stack was
// presented: the way out is then a pop.
bool LXPlaceholderViewController::isPresentedAlone() const {
  UINavigationController* navigation = navigationController();
  if (navigation && navigation->viewControllers().size() > 1 && navigation->viewControllers().front().get() != this)
    return false;
  return presentingViewController() != nullptr;
}

void LXPlaceholderViewController::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  // The view may be asked to appear before anybody looked at it.
  if (!backButton_) view();
  if (!backButton_) return;
  UINavigationController* navigation = navigationController();
  const bool pushed =
      navigation && navigation->viewControllers().size() > 1 && navigation->viewControllers().front().get() != this;
  // Being pushed is tested before being presented, so a pushed screen inside a presented stack
  // gets the back button. With neither, leaveButton_ is null and both buttons stay hidden.
  leaveButton_ = pushed ? backButton_ : isPresentedAlone() ? closeButton_ : nullptr;
  backButton_->setHidden(leaveButton_ != backButton_);
  closeButton_->setHidden(leaveButton_ != closeButton_);
}

void LXPlaceholderViewController::leave() {
  UINavigationController* navigation = navigationController();
  if (navigation && navigation->viewControllers().size() > 1 && navigation->viewControllers().front().get() != this) {
    navigation->popViewControllerAnimated(true);
    return;
  }
  if (presentingViewController()) dismissViewControllerAnimated(true);
}

Ref<UIViewController> lx_makeScreen(const std::string& className) {
  if (auto screen = LXNeighbours::make<UIViewController>(className)) return screen;
  return std::make_shared<LXPlaceholderViewController>(className);
}
