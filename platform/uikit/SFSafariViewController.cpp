/*
 * Builds a navigation controller whose single root screen prints the address it was given, with a
 * Done button in its bar. The button and finish() share one path: dismiss with animation, then
 * tell the delegate, if one is still alive, once the dismissal completes.
 */
#include "platform/uikit/SFSafariViewController.h"

#include "platform/uikit/UIFont.h"

namespace {

// The page's place: the address, where the page would be drawn.
class AddressScreen : public UIViewController {
 public:
  Ref<NSBundle> classBundle() const override { return nullptr; }
  explicit AddressScreen(std::string url) : url_(std::move(url)) {}
  void viewDidLoad() override {
    view()->setBackgroundColor(UIColor::whiteColor());
    Ref<UILabel> label = UILabel::create(CGRectMake(16, 16, view()->bounds().size.width - 32, 40));
    label->setFont(UIFont::systemFontOfSize(13));
    label->setTextColor(UIColor::colorWithWhite(0.4, 1));
    label->setText(url_);
    label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    view()->addSubview(label);
  }

 private:
  std::string url_;
};

}  // namespace

Ref<SFSafariViewController> SFSafariViewController::createWithURL(std::string url) {
  auto safari = std::make_shared<SFSafariViewController>();
  safari->url_ = std::move(url);
  auto screen = std::make_shared<AddressScreen>(safari->url_);
  // The controller owns the screen, which owns the button and its handler, so a strong capture
  // here would be a cycle that keeps all of them alive. Once the controller is gone, a tap does
  // nothing.
  Weak<SFSafariViewController> weak = safari;
  screen->navigationItem()->setLeftBarButtonItem(
      UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItemDone, [weak](UIBarButtonItem&) {
        if (Ref<SFSafariViewController> s = weak.lock()) s->finish();
      }));
  safari->setViewControllers({screen}, false);
  return safari;
}

void SFSafariViewController::finish() {
  Ref<SFSafariViewController> keep = selfAs<SFSafariViewController>();
  // Kept until the delegate heard, even if the presenter lets it go first.
  dismissViewControllerAnimated(true, [keep] {
    if (Ref<SFSafariViewControllerDelegate> delegate = keep->delegate_.lock()) delegate->safariViewControllerDidFinish(*keep);
  });
}
