#pragma once

#include "platform/uikit/UIResponder.h"
#include "platform/uikit/UIView.h"

// Manages one view: made on first use, told of appearance and layout.
class UIViewController : public UIResponder {
 public:
  UIViewController() = default;
  ~UIViewController() override;

  // The view, loaded on first use.
  const Ref<UIView>& view();
  bool isViewLoaded() const { return view_ != nullptr; }
  void loadViewIfNeeded() { view(); }
  void setView(Ref<UIView> view);
  // Makes the view; the base makes a plain view of the screen's size.
  virtual void loadView();
  virtual void viewDidLoad() {}

  virtual void viewWillLayoutSubviews() {}
  virtual void viewDidLayoutSubviews() {}

  UIResponder* nextResponder() const override;

 private:
  Ref<UIView> view_;
};
