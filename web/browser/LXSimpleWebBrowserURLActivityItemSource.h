#pragma once

#include <optional>
#include <string>

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIViewController.h"
#include "ui/share/LXActivityItemSource.h"

// The share item of a page of the in-app browser: the publisher's network and
// Weibo get the address's compose screen, WeChat a message of the page, the
// copy its address.
class _LXSimpleWebBrowserURLActivityItemSource : public LXActivityItemSource {
 public:
  _LXSimpleWebBrowserURLActivityItemSource(std::string URL, std::optional<std::string> URLTitle,
                                           std::optional<std::string> URLDescription, Ref<UIImage> URLImage)
      : URL_(std::move(URL)),
        URLTitle_(std::move(URLTitle)),
        URLDescription_(std::move(URLDescription)),
        URLImage_(std::move(URLImage)) {}

  const std::string& URL() const { return URL_; }
  const std::optional<std::string>& URLTitle() const { return URLTitle_; }
  const std::optional<std::string>& URLDescription() const { return URLDescription_; }
  const Ref<UIImage>& URLImage() const { return URLImage_; }

  // The registered "LXShareURLViewController" made with
  // "initWithActivity:URL:URLTitle:", else a placeholder of it, for the two
  // posting activities; the base's answer otherwise.
  Ref<UIViewController> activityViewControllerForActivity(ZKActivity& activity) override;
  void performActivity(ZKActivity& activity) override;

 private:
  std::string URL_;
  std::optional<std::string> URLTitle_;
  std::optional<std::string> URLDescription_;
  Ref<UIImage> URLImage_;
};
