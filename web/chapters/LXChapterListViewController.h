#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIViewController.h"
#include "platform/web/UIWebView.h"
#include "ui/controls/LXReaderActivityIndicatorView.h"
#include "ui/look/ZKThemeStyle.h"
#include "web/base/LXScreenTitleBar.h"

// The close button of the chapter list: the bar button look with "ic_close".
class _LXChapterListViewController_CancellationButton : public UIButton, public ZKThemeStyleObserving {
 public:
  static Ref<_LXChapterListViewController_CancellationButton> create();
  using UIButton::UIButton;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_LXChapterListViewController_CancellationButton"; }
};

// The modal list of a works' chapters: the template "chapter-list" in a plain
// web view under a bar with the title and a close button. The page is given
// the table of contents the profile received; a chapter it opens, and every
// other address, goes to the app's URL opener.
class LXChapterListViewController : public UIViewController, public UIWebViewDelegate {
 public:
  static constexpr const char* kClassName = "LXChapterListViewController";
  static constexpr const char* kInitializer =
      "initWithPublicationID:publicationAdditionalIdentities:publicationTitle:tableOfContents:";

  static Ref<LXChapterListViewController> initWithPublicationID(uint64_t publicationID,
                                                                uint64_t publicationAdditionalIdentities,
                                                                std::string publicationTitle, Value tableOfContents);
  // Registers the maker the profile and the routes find by class and initialiser.
  static void registerScreen();

  uint64_t publicationID() const { return publicationID_; }
  uint64_t publicationAdditionalIdentities() const { return identities_; }
  const std::string& publicationTitle() const { return publicationTitle_; }
  const Value& tableOfContents() const { return tableOfContents_; }
  bool isPublicationSerial() const { return (identities_ & 0x88) == 0x88; }

  ZKThemeStyle themeStyle() const { return themeStyle_; }
  void setThemeStyle(ZKThemeStyle style);
  // Light content on the dark look.
  UIStatusBarStyle preferredStatusBarStyle() const override {
    return themeStyle_ == ZKThemeStyleDark ? UIStatusBarStyleLightContent : UIStatusBarStyleDefault;
  }

  const Ref<UIWebView>& webView() const { return webView_; }
  const Ref<UILabel>& titleLabel() const { return titleBar_->titleLabel(); }
  const Ref<_LXChapterListViewController_CancellationButton>& cancellationButton() const { return cancellationButton_; }
  // The script that hands the page its chapters.
  std::string renderScript() const;

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillAppear(bool animated) override;
  std::string className() const override { return kClassName; }

  bool shouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request, UIWebViewNavigationType type) override;
  void webViewDidStartLoad(UIWebView& webView) override;
  void webViewDidFinishLoad(UIWebView& webView) override;

  LXChapterListViewController(uint64_t publicationID, uint64_t identities, std::string title, Value toc);

 private:
  void themeStyleDidChange();
  Ref<NSURL> templateURL() const;

  uint64_t publicationID_;
  uint64_t identities_;
  std::string publicationTitle_;
  Value tableOfContents_;
  ZKThemeStyle themeStyle_ = 0;
  Ref<LXScreenTitleBar> titleBar_;
  Ref<_LXChapterListViewController_CancellationButton> cancellationButton_;
  Ref<UIWebView> webView_;
  Ref<LXReaderActivityIndicatorView> activityIndicatorView_;
};
