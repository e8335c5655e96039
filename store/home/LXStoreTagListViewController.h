#pragma once

#include <string>
#include <vector>

#include "web/base/LXWebErrorView.h"
#include "web/base/LXWebViewController.h"

// A store section page ("page_meta" by name) on the "tag-list" template; the
// Column and Orvane screens differ only in their name and title. Route
// parameters are ignored. The error view's refresh button asks again.
class LXStoreTagListViewController : public LXWebViewController, public LXWebErrorViewDelegate {
 public:
  LXStoreTagListViewController(std::string pageName, const std::string& title);

  const std::string& pageName() const { return pageName_; }
  // A new screen with its go-back button, which holds the screen weakly.
  template <class T>
  static Ref<T> made(Ref<T> screen) {
    screen->setLeftItem(LXBarViewControllerLeftItemPlainGoBack);
    return screen;
  }
  bool implementsReloadData() const override { return true; }
  void reloadData() override;
  void loadView() override;

  bool respondsToRefreshButton() const override { return true; }
  void webErrorViewDidSelectRefreshButton(LXWebErrorView&) override;

  // Every script handed to the page, oldest first.
  const std::vector<std::string>& evaluatedScripts() const { return evaluatedScripts_; }

 private:
  std::string pageName_;
  std::vector<std::string> evaluatedScripts_;
};

// The "Column" section ("/column/").
class LXStoreColumnHomeViewController : public LXStoreTagListViewController {
 public:
  static constexpr const char* kClassName = "LXStoreColumnHomeViewController";
  static Ref<LXStoreColumnHomeViewController> create() { return made(std::make_shared<LXStoreColumnHomeViewController>()); }
  LXStoreColumnHomeViewController() : LXStoreTagListViewController("column", "Column") {}
  std::string className() const override { return kClassName; }
};

// The "Orvane" section ("/orvane/").
class LXStoreOrvaneHomeViewController : public LXStoreTagListViewController {
 public:
  static constexpr const char* kClassName = "LXStoreOrvaneHomeViewController";
  static Ref<LXStoreOrvaneHomeViewController> create() { return made(std::make_shared<LXStoreOrvaneHomeViewController>()); }
  LXStoreOrvaneHomeViewController() : LXStoreTagListViewController("orvane", "Orvane") {}
  std::string className() const override { return kClassName; }
};
