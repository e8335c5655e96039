#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"
#include "vxkit/VXTextSelection.h"

// The selection aids of the reader screen (the selection menu, the footnote
// popover, the loupe and the expanded image viewer) live in the navigation
// library, which links after the screen. The screen reaches them through the
// interfaces below; that library registers its shared instances at start, and
// until it does, stand-ins keep the state the screen sets (and show nothing).

class LXReaderContext;

// A link, an e-mail link or a term found in a selection (types 0, 1, 2).
struct LXReaderScreenMenuAuxiliaryItem {
  uint64_t itemType = 0;
  std::string textualRepresentation;
  bool operator==(const LXReaderScreenMenuAuxiliaryItem&) const = default;
};
using LXReaderScreenMenuAuxiliaryItems = std::vector<LXReaderScreenMenuAuxiliaryItem>;

// What the screen hears of the selection menu's buttons.
class LXReaderSelectionMenuListener {
 public:
  virtual ~LXReaderSelectionMenuListener() = default;
  // Types 0 Underline, 1 Cancel Underline, 2 Annotate, 3 Recommend, 4 Copy, 5 Erratum.
  virtual void selectionMenuDidSelectItemWithType(uint64_t type) = 0;
  virtual void selectionMenuDidSelectAuxiliaryItem(const LXReaderScreenMenuAuxiliaryItem& item) = 0;
};

// The shared menu over a selection; it never closes itself.
class LXReaderSelectionMenuInterface {
 public:
  virtual ~LXReaderSelectionMenuInterface() = default;
  virtual bool isVisible() const = 0;
  // 0 Underline leads, 1 Cancel Underline.
  virtual uint64_t mode() const = 0;
  virtual void setMode(uint64_t mode) = 0;
  virtual std::shared_ptr<VXTextSelectionStorage> textSelectionStorage() const = 0;
  virtual void setTextSelectionStorage(std::shared_ptr<VXTextSelectionStorage> storage) = 0;
  virtual void setAuxiliaryItems(std::optional<LXReaderScreenMenuAuxiliaryItems> items) = 0;
  // Held weakly.
  virtual void setListener(const Ref<LXReaderSelectionMenuListener>& listener) = 0;
  virtual void setLayoutMargins(UIEdgeInsets margins) = 0;
  // The rectangle it was last presented from, in that view's points.
  virtual CGRect sourceRect() const = 0;
  virtual void presentFromRect(CGRect rect, const Ref<UIView>& view, bool animated) = 0;
  virtual void dismissAnimated(bool animated) = 0;
};

// The shared popover of a footnote, typeset by the context it is given.
class LXReaderFootnotePopoverInterface {
 public:
  virtual ~LXReaderFootnotePopoverInterface() = default;
  virtual bool isVisible() const = 0;
  virtual Ref<LXReaderContext> context() const = 0;
  virtual void setContext(const Ref<LXReaderContext>& context) = 0;
  virtual uint64_t footnoteID() const = 0;
  virtual void setFootnoteID(uint64_t footnoteID) = 0;
  virtual uint64_t chapterIndex() const = 0;
  virtual void setChapterIndex(uint64_t chapterIndex) = 0;
  virtual void presentFromRect(CGRect rect, const Ref<UIView>& view, bool animated) = 0;
  virtual void dismissAnimated(bool animated) = 0;
  // Lets go of the context when it is the one held: the popover leaves the
  // screen at once, without a fade. The shared popover outlives every screen.
  virtual void releaseContext(const Ref<LXReaderContext>& context) = 0;
};

// The shared loupe over the finger while a selection is dragged; points are
// in the target's coordinates.
class LXReaderMagnifierInterface {
 public:
  virtual ~LXReaderMagnifierInterface() = default;
  virtual void beginMagnifyingTarget(const Ref<UIView>& target, CGPoint point, bool animated) = 0;
  virtual void continueMagnifyingTarget(const Ref<UIView>& target, CGPoint point) = 0;
  virtual void endMagnifying(bool animated) = 0;
};

// What the expanded image viewer tells the screen, with the image it shows then.
struct LXReaderExpandedImageViewerAnswers {
  // `changed`: another image than the one it opened with.
  std::function<void(uint64_t imageBlockID, uint64_t chapterIndex, bool animated, bool changed)> willDismiss;
  // The point is the touch's, in the button.
  std::function<void(uint64_t imageBlockID, uint64_t chapterIndex, UIView& button, CGPoint point)> recommend;
};

namespace LXReaderScreenNeighbours {

void registerSelectionMenu(Ref<LXReaderSelectionMenuInterface> menu);
void registerFootnotePopover(Ref<LXReaderFootnotePopoverInterface> popover);
void registerMagnifier(Ref<LXReaderMagnifierInterface> magnifier);
using ExpandedImageViewerFactory = std::function<Ref<UIViewController>(
    const Ref<LXReaderContext>& context, uint64_t imageBlockID, uint64_t chapterIndex,
    LXReaderExpandedImageViewerAnswers answers)>;
void registerExpandedImageViewerClass(ExpandedImageViewerFactory factory);

// The registered shared instances, else the stand-ins (one each per process).
Ref<LXReaderSelectionMenuInterface> selectionMenu();
Ref<LXReaderFootnotePopoverInterface> footnotePopover();
Ref<LXReaderMagnifierInterface> magnifier();
// The viewer to present; nullptr while none is registered.
Ref<UIViewController> makeExpandedImageViewer(const Ref<LXReaderContext>& context, uint64_t imageBlockID,
                                              uint64_t chapterIndex, LXReaderExpandedImageViewerAnswers answers);
// Puts fresh stand-ins back (tests); part of reset().
void resetSelectionAids();

}  // namespace LXReaderScreenNeighbours

// --- The stand-ins, public so that tests can read and drive them.

class LXReaderStandInSelectionMenu : public LXReaderSelectionMenuInterface {
 public:
  bool isVisible() const override { return visible_; }
  uint64_t mode() const override { return mode_; }
  void setMode(uint64_t mode) override { mode_ = mode; }
  std::shared_ptr<VXTextSelectionStorage> textSelectionStorage() const override { return storage_; }
  void setTextSelectionStorage(std::shared_ptr<VXTextSelectionStorage> storage) override {
    storage_ = std::move(storage);
  }
  const std::optional<LXReaderScreenMenuAuxiliaryItems>& auxiliaryItems() const { return auxiliaryItems_; }
  void setAuxiliaryItems(std::optional<LXReaderScreenMenuAuxiliaryItems> items) override {
    auxiliaryItems_ = std::move(items);
  }
  Ref<LXReaderSelectionMenuListener> listener() const { return listener_.lock(); }
  void setListener(const Ref<LXReaderSelectionMenuListener>& listener) override { listener_ = listener; }
  UIEdgeInsets layoutMargins() const { return layoutMargins_; }
  void setLayoutMargins(UIEdgeInsets margins) override { layoutMargins_ = margins; }
  CGRect sourceRect() const override { return sourceRect_; }
  Ref<UIView> sourceView() const { return sourceView_.lock(); }
  void presentFromRect(CGRect rect, const Ref<UIView>& view, bool animated) override;
  void dismissAnimated(bool) override { visible_ = false; }
  int presentations() const { return presentations_; }
  // As a tap on a button would.
  void selectItem(uint64_t type);
  void selectAuxiliaryItem(size_t index);

 private:
  bool visible_ = false;
  uint64_t mode_ = 0;
  std::shared_ptr<VXTextSelectionStorage> storage_;
  std::optional<LXReaderScreenMenuAuxiliaryItems> auxiliaryItems_;
  Weak<LXReaderSelectionMenuListener> listener_;
  UIEdgeInsets layoutMargins_{};
  CGRect sourceRect_{};
  Weak<UIView> sourceView_;
  int presentations_ = 0;
};

class LXReaderStandInFootnotePopover : public LXReaderFootnotePopoverInterface {
 public:
  bool isVisible() const override { return visible_; }
  Ref<LXReaderContext> context() const override { return context_; }
  void setContext(const Ref<LXReaderContext>& context) override { context_ = context; }
  uint64_t footnoteID() const override { return footnoteID_; }
  void setFootnoteID(uint64_t footnoteID) override { footnoteID_ = footnoteID; }
  uint64_t chapterIndex() const override { return chapterIndex_; }
  void setChapterIndex(uint64_t chapterIndex) override { chapterIndex_ = chapterIndex; }
  void presentFromRect(CGRect rect, const Ref<UIView>& view, bool) override {
    visible_ = true;
    sourceRect_ = rect;
    sourceView_ = view;
    ++presentations_;
  }
  void dismissAnimated(bool) override { visible_ = false; }
  void releaseContext(const Ref<LXReaderContext>& context) override {
    if (!context || context != context_) return;
    visible_ = false;
    context_ = nullptr;
  }
  CGRect sourceRect() const { return sourceRect_; }
  Ref<UIView> sourceView() const { return sourceView_.lock(); }
  int presentations() const { return presentations_; }

 private:
  bool visible_ = false;
  Ref<LXReaderContext> context_;
  uint64_t footnoteID_ = ~uint64_t{0};
  uint64_t chapterIndex_ = ~uint64_t{0};
  CGRect sourceRect_{};
  Weak<UIView> sourceView_;
  int presentations_ = 0;
};

class LXReaderStandInMagnifier : public LXReaderMagnifierInterface {
 public:
  void beginMagnifyingTarget(const Ref<UIView>& target, CGPoint point, bool) override {
    magnifying_ = true;
    target_ = target;
    points_.push_back(point);
  }
  void continueMagnifyingTarget(const Ref<UIView>& target, CGPoint point) override {
    target_ = target;
    points_.push_back(point);
  }
  void endMagnifying(bool) override { magnifying_ = false; }
  bool isMagnifying() const { return magnifying_; }
  Ref<UIView> target() const { return target_.lock(); }
  // Every point it was moved to, in order.
  const std::vector<CGPoint>& points() const { return points_; }

 private:
  bool magnifying_ = false;
  Weak<UIView> target_;
  std::vector<CGPoint> points_;
};
