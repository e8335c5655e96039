/*
 * Puts a strip with a spinner below a scroll view's content and calls a handler when the user
 * nears the end. The strip finds its scroll view through its superview: on attaching it adds
 * bottom inset and observes scrolling, and on leaving it undoes both. Scroll changes move it
 * between stopped, triggered and loading; it stays in loading until stopAnimating is called or it
 * is disabled.
 */
#include "platform/uikit/UIInfiniteScrolling.h"

#include <algorithm>

#include "platform/uikit/MainThreadGuard.h"

Ref<UIInfiniteScrollingView> UIInfiniteScrollingView::create() { return std::make_shared<UIInfiniteScrollingView>(); }

UIInfiniteScrollingView::UIInfiniteScrollingView() : UIView({{0, 0}, {320, kHeight}}) {
  setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
  // It sits over whatever ends the content; taps go to the rows.
  setUserInteractionEnabled(false);
  spinner_ = UIActivityIndicatorView::create(UIActivityIndicatorViewStyleGray);
  spinner_->setAlpha(0);  // shown while loading
  addSubview(spinner_);
}

UIInfiniteScrollingView::~UIInfiniteScrollingView() = default;

UIScrollView* UIInfiniteScrollingView::scrollView() const { return dynamic_cast<UIScrollView*>(superview().get()); }

void UIInfiniteScrollingView::willMoveToSuperview(UIView* newSuperview) {
  UIView::willMoveToSuperview(newSuperview);
  // The superview is still the old one here, the last moment at which its inset can be taken back.
  // The observer goes first, so that the inset change no longer reaches this view.
  if (UIScrollView* old = scrollView()) {
    old->removeScrollObserver(this);
    setInsetShown(false);
  }
}

void UIInfiniteScrollingView::didMoveToSuperview() {
  UIView::didMoveToSuperview();
  UIScrollView* view = scrollView();
  if (!view) return;
  setFrame({{0, view->contentSize().height}, {view->bounds().size.width, kHeight}});
  setInsetShown(enabled_);
  // Weak so that the scroll view's observer does not keep this view alive; the lock below does so
  // just for the length of one call, even if the handler detaches the view.
  Weak<UIInfiniteScrollingView> weak = selfAs<UIInfiniteScrollingView>();
  view->addScrollObserver(this, [weak](UIScrollView& scrollView) {
    if (auto self = weak.lock()) self->scrollViewChanged(scrollView);
  });
}

void UIInfiniteScrollingView::setInsetShown(bool shown) {
  UIScrollView* view = scrollView();
  if (!view) return;
  double wanted = shown ? kHeight : 0;
  if (wanted == insetAdded_) return;
  UIEdgeInsets inset = view->contentInset();
  // Only the difference to this view's own share is applied, so inset set by others survives: a
  // bottom of 10 becomes 10 + kHeight when shown and 10 again when hidden.
  inset.bottom += wanted - insetAdded_;
  // Recorded before the inset is set, so that a scroll change reported from within that call
  // already sees matching values.
  insetAdded_ = wanted;
  view->setContentInset(inset);
}

void UIInfiniteScrollingView::setEnabled(bool enabled) {
  requireMainThread("UIInfiniteScrollingView::setEnabled");
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  setHidden(!enabled);
  // Ends a running load, so that enabling the view again starts from the stopped state.
  if (!enabled) setState(UIInfiniteScrollingStateStopped);
  setInsetShown(enabled);
}

void UIInfiniteScrollingView::setState(UIInfiniteScrollingState state) {
  // Repeated calls with the same state leave the spinner's animation alone.
  if (state_ == state) return;
  state_ = state;
  const bool loading = state == UIInfiniteScrollingStateLoading;
  spinner_->setAlpha(loading ? 1 : 0);
  if (loading)
    spinner_->startAnimating();
  else
    spinner_->stopAnimating();
}

void UIInfiniteScrollingView::startAnimating() { setState(UIInfiniteScrollingStateLoading); }

void UIInfiniteScrollingView::stopAnimating() { setState(UIInfiniteScrollingStateStopped); }

void UIInfiniteScrollingView::scrollViewChanged(UIScrollView& view) {
  requireMainThread("UIInfiniteScrollingView::scrollViewChanged");
  const CGSize content = view.contentSize();
  const CGRect bounds = view.bounds();
  // Moves the strip along as rows are added or the width changes.
  setFrame({{0, content.height}, {bounds.size.width, kHeight}});
  spinner_->setCenter({bounds.size.width / 2, kHeight / 2});
  if (!enabled_ || state_ == UIInfiniteScrollingStateLoading || content.height <= 0) return;
  // Near the end: the content's last kHeight points are in view.
  const double end = content.height + view.contentInset().bottom - insetAdded_;
  const bool nearBottom = bounds.origin.y + bounds.size.height >= end - kHeight;
  if (view.isDragging()) {
    // While the finger is down the state only arms or disarms; loading waits for the first change
    // after the drag.
    setState(nearBottom ? UIInfiniteScrollingStateTriggered : UIInfiniteScrollingStateStopped);
    return;
  }
  // A drag that ended armed loads even if the content has since moved away from the bottom.
  if (!nearBottom && state_ != UIInfiniteScrollingStateTriggered) return;
  // Set before the handler runs: scroll changes it causes by adding rows then return early, and a
  // handler that finishes at once can call stopAnimating.
  setState(UIInfiniteScrollingStateLoading);
  // The handler may stop or detach the view; it runs from a copy.
  if (std::function<void()> handler = actionHandler_) handler();
}

// Looks at direct subviews only and returns the first match, or null.
UIInfiniteScrollingView* infiniteScrollingView(const UIScrollView& scrollView) {
  for (const Ref<UIView>& subview : scrollView.subviews()) {
    if (auto* found = dynamic_cast<UIInfiniteScrollingView*>(subview.get())) return found;
  }
  return nullptr;
}

void addInfiniteScrollingWithActionHandler(UIScrollView& scrollView, std::function<void()> handler) {
  requireMainThread("addInfiniteScrollingWithActionHandler");
  UIInfiniteScrollingView* view = infiniteScrollingView(scrollView);
  if (!view) {
    auto made = UIInfiniteScrollingView::create();
    scrollView.addSubview(made);
    // Stays valid after `made` goes, because the scroll view holds its subviews.
    view = made.get();
  }
  // A view already there keeps its state and whether it is enabled; only its handler is replaced.
  view->setActionHandler(std::move(handler));
}

bool showsInfiniteScrolling(const UIScrollView& scrollView) {
  UIInfiniteScrollingView* view = infiniteScrollingView(scrollView);
  return view && view->isEnabled();
}

// Does nothing until a handler has been added, since it never creates the view.
void setShowsInfiniteScrolling(UIScrollView& scrollView, bool shows) {
  if (UIInfiniteScrollingView* view = infiniteScrollingView(scrollView)) view->setEnabled(shows);
}
