#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "app/LXNeighbours.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIViewController.h"

// Services of later subsystems that the program entry and the app delegate
// call, as LXNeighbours with recording defaults; the owning layer registers
// the real one under the same class name.

// The app's URL opener: runs a URL from anywhere (another app, a push, a page).
class LXURLOpener : public NSObject {
 public:
  static constexpr const char* kClassName = "LXURLOpener";
  static Ref<LXURLOpener> sharedOpener();

  struct Request {
    std::string url;
    Value options;
  };
  // Whether the URL was handled. The default records it and gives `answer()`.
  virtual bool zk_openURL(const std::string& url, const Value& options);
  // The same from a screen (alerts come from it, its root container opens
  // screens). The default forgets the screen.
  virtual bool zk_openURL(const std::string& url, const Value& options, const Ref<UIViewController>& from) {
    (void)from;
    return zk_openURL(url, options);
  }
  std::vector<Request> requests() const;
  bool answer() const { return answer_; }
  void setAnswer(bool answer) { answer_ = answer; }

 private:
  mutable std::mutex mutex_;
  std::vector<Request> requests_;
  bool answer_ = false;
};

// The coupon give-away popup. The default shows the image centred over a
// dimmed backdrop; a tap dismisses it.
class LXCouponGiveAwayViewController : public UIViewController {
 public:
  static constexpr const char* kClassName = "LXCouponGiveAwayViewController";
  // A new popup of the registered class for the image.
  static Ref<LXCouponGiveAwayViewController> create(const Ref<UIImage>& image);

  const Ref<UIImage>& image() const { return image_; }
  virtual void initWithImage(const Ref<UIImage>& image) { image_ = image; }
  void viewDidLoad() override;
  void viewWillLayoutSubviews() override;

 private:
  Ref<UIImage> image_;
  Ref<UIView> imageView_;
};

// Registers the shell's neighbours (the analytics facade among them) and the
// recording defaults above. The program entry calls it before the shared app
// context is made.
void LXShellRegisterNeighbours();
