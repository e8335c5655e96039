#pragma once

#include <optional>
#include <string>

#include "platform/uikit/UIView.h"
#include "ui/layout/ZKLayoutAnchor.h"

class _ZKLayoutGuideView;
class UIViewController;

// An invisible rectangle for spacing and aligning views, standing on a hidden,
// empty backing view added to the owning view: constraints to a guide are
// constraints to that view. Added to a view with zk_addLayoutGuide. Main thread only.
class ZKLayoutGuide : public NSObject {
 protected:
  struct Token {
    explicit Token() = default;
  };

 public:
  // A guide with its backing view, owned by no view yet.
  static Ref<ZKLayoutGuide> create() { return make<ZKLayoutGuide>(); }
  explicit ZKLayoutGuide(Token) {}
  ~ZKLayoutGuide() override;

  Ref<UIView> owningView() const { return owningView_.lock(); }
  // Moves the backing view to `view` (on top of its subviews); for
  // zk_addLayoutGuide and zk_removeLayoutGuide, not for screens.
  void setOwningView(const Ref<UIView>& view);
  const std::optional<std::string>& identifier() const { return identifier_; }
  void setIdentifier(std::optional<std::string> identifier) { identifier_ = std::move(identifier); }
  // The backing view's frame in the owning view; zero (logged) without an
  // owner. Observable as "layoutFrame".
  CGRect layoutFrame() const;

  Ref<ZKLayoutXAxisAnchor> leftAnchor() const;
  Ref<ZKLayoutXAxisAnchor> rightAnchor() const;
  Ref<ZKLayoutXAxisAnchor> leadingAnchor() const;
  Ref<ZKLayoutXAxisAnchor> trailingAnchor() const;
  Ref<ZKLayoutXAxisAnchor> centerXAnchor() const;
  Ref<ZKLayoutYAxisAnchor> topAnchor() const;
  Ref<ZKLayoutYAxisAnchor> bottomAnchor() const;
  Ref<ZKLayoutYAxisAnchor> centerYAnchor() const;
  Ref<ZKLayoutDimension> widthAnchor() const;
  Ref<ZKLayoutDimension> heightAnchor() const;

  virtual std::string className() const { return "ZKLayoutGuide"; }
  // "<ZKLayoutGuide: 0x…; layoutFrame = <N/A>; owningView = nil; identifier = nil>"
  std::string description() const;
  const Ref<_ZKLayoutGuideView>& underlyingView() const { return underlyingView_; }

  Ref<NSObject> objectValueForKey(const std::string& key) const override;
  std::vector<std::string> keyPathsForValuesAffectingValueForKey(const std::string& key) const override;

 protected:
  template <class G>
  static Ref<G> make() {
    Ref<G> guide = std::make_shared<G>(Token{});
    guide->attachUnderlyingView();
    return guide;
  }

 private:
  void attachUnderlyingView();

  Ref<_ZKLayoutGuideView> underlyingView_;
  Weak<UIView> owningView_;
  std::optional<std::string> identifier_;
};

// The hidden backing view of a guide: a transform-only layer, no autoresizing
// constraints, never any subviews (adding one stops the process).
class _ZKLayoutGuideView : public UIView {
 public:
  static Ref<_ZKLayoutGuideView> initWithLayoutGuide(const Ref<ZKLayoutGuide>& guide);
  _ZKLayoutGuideView(const Ref<ZKLayoutGuide>& guide);

  Ref<ZKLayoutGuide> layoutGuide() const { return layoutGuide_.lock(); }
  std::string className() const override { return "_ZKLayoutGuideView"; }

  void setFrame(CGRect frame) override;
  void didAddSubview(UIView* subview) override;

 private:
  Weak<ZKLayoutGuide> layoutGuide_;
};

// A guide that follows a controller's top or bottom layout guide vertically.
class ZKLayoutSupport {
 public:
  virtual ~ZKLayoutSupport() = default;
  virtual double length() const = 0;
  virtual Ref<ZKLayoutYAxisAnchor> topAnchor() const = 0;
  virtual Ref<ZKLayoutYAxisAnchor> bottomAnchor() const = 0;
  virtual Ref<ZKLayoutDimension> heightAnchor() const = 0;
};

class _ZKLayoutSupport : public ZKLayoutGuide, public ZKLayoutSupport {
 public:
  static Ref<_ZKLayoutSupport> create() { return make<_ZKLayoutSupport>(); }
  using ZKLayoutGuide::ZKLayoutGuide;

  // The height of the layout frame, 0 without an owner.
  double length() const override { return layoutFrame().size.height; }
  Ref<ZKLayoutYAxisAnchor> topAnchor() const override { return ZKLayoutGuide::topAnchor(); }
  Ref<ZKLayoutYAxisAnchor> bottomAnchor() const override { return ZKLayoutGuide::bottomAnchor(); }
  Ref<ZKLayoutDimension> heightAnchor() const override { return ZKLayoutGuide::heightAnchor(); }
  std::string className() const override { return "_ZKLayoutSupport"; }
};

// The controller's layout-support guides, made once (loading its view) and
// kept with the controller.
Ref<_ZKLayoutSupport> zk_topLayoutGuide(UIViewController& controller);
Ref<_ZKLayoutSupport> zk_bottomLayoutGuide(UIViewController& controller);
