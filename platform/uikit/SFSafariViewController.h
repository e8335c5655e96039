#pragma once

#include <string>

#include "platform/uikit/UINavigationController.h"

class SFSafariViewController;

class SFSafariViewControllerDelegate {
 public:
  virtual ~SFSafariViewControllerDelegate() = default;
  // The user tapped Done.
  virtual void safariViewControllerDidFinish(SFSafariViewController& /*controller*/) {}
};

// The system's in-app browser, a recording stand-in: it keeps the address it
// was made with and shows it under a bar with a Done button; Done (or a
// test's finish) dismisses it and tells the delegate. Nothing is loaded.
class SFSafariViewController : public UINavigationController {
 public:
  static Ref<SFSafariViewController> createWithURL(std::string url);

  const std::string& URL() const { return url_; }
  Ref<SFSafariViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const Ref<SFSafariViewControllerDelegate>& delegate) { delegate_ = delegate; }

  void finish();

 private:
  std::string url_;
  Weak<SFSafariViewControllerDelegate> delegate_;
};
