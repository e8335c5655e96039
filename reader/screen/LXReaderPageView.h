#pragma once

#include <string>

#include "platform/uikit/UIReusePool.h"
#include "platform/uikit/UIView.h"

class LXReaderView;
struct NSIndexPath;

// The base of every page view of the paging view. Made only with a reuse
// identifier (empty: never pooled). Its own background never takes a touch, so
// a touch there reaches the paging view's scrolling and gestures.
class LXReaderPageView : public UIView {
 public:
  static constexpr const char* kClassName = "LXReaderPageView";

  explicit LXReaderPageView(std::string reuseIdentifier);

  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  // Called when the view is taken from a pool; the base does nothing.
  virtual void prepareForReuse() {}

  UIView* hitTest(CGPoint point, UIEvent* event) override;
  std::string className() const override { return kClassName; }

  // --- PageInteraction: what the paging view asks a page (page points) ---
  virtual bool isPageInteractionEnabled() const { return false; }
  virtual bool isContentSelectionEnabled() const { return false; }
  virtual bool canHandleTapAtPoint(CGPoint /*point*/) { return false; }
  virtual void handleTapAtPoint(CGPoint /*point*/) {}
  virtual bool shouldBeginContentSelectionAtPoint(CGPoint /*point*/) { return true; }
  virtual void beginContentSelectionAtPoint(CGPoint /*point*/) {}
  virtual void continueContentSelectionAtPoint(CGPoint /*point*/) {}
  virtual void endContentSelectionAtPoint(CGPoint /*point*/) {}
  virtual void cancelContentSelection() {}

  // The paging view's dequeue for the class T (its kClassName as the identifier).
  template <class T>
  static Ref<T> dequeueReusableViewInReaderView(LXReaderView& readerView, const NSIndexPath& indexPath);

 private:
  friend class UIReusePool<LXReaderPageView>;
  // The pool names the views it makes; ours already carry the identifier.
  void setReuseIdentifier(const std::string& identifier) { reuseIdentifier_ = identifier; }

  std::string reuseIdentifier_;
};
