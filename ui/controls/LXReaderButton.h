#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/foundation/NSAttributedString.h"
#include "platform/uikit/UIAccessibility.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"

class LXReaderButtonLayer;

// Where the image sits: 0 beside the title (horizontal main axis), any other
// value (1 in practice) above it (vertical main axis).
using LXReaderButtonImageLayoutPosition = uint64_t;
inline constexpr LXReaderButtonImageLayoutPosition LXReaderButtonImageLayoutPositionLeft = 0;
inline constexpr LXReaderButtonImageLayoutPosition LXReaderButtonImageLayoutPositionTop = 1;

// How image and title share the main axis of the content rect.
using LXReaderButtonContentsLayoutStrategy = uint64_t;
inline constexpr LXReaderButtonContentsLayoutStrategy LXReaderButtonContentsLayoutStrategyDefault = 0;
inline constexpr LXReaderButtonContentsLayoutStrategy LXReaderButtonContentsLayoutStrategyLeading = 1;
inline constexpr LXReaderButtonContentsLayoutStrategy LXReaderButtonContentsLayoutStrategyCentered = 2;

// The reader's layer-drawn control. Its whole look is kept per control state
// (foreground and background colour, a mask image shown in the foreground
// colour, an attributed title) and drawn by its layer's two sublayers, which
// are laid out again whenever the state or a value of the current state
// changes. Touches are taken over at least 44 x 44 points around its centre.
// It is named by its title, as a button of the platform is.
class LXReaderButton : public UIControl, public UIAccessibilityLabelled {
 public:
  static Ref<LXReaderButton> create(CGRect frame = CGRectZero);
  explicit LXReaderButton(CGRect frame);
  ~LXReaderButton() override;

  LXReaderButtonLayer& buttonLayer() const;

  // nullptr removes the state's entry.
  void setForegroundColor(const Ref<UIColor>& color, uint64_t state);
  void setBackgroundColor(const Ref<UIColor>& color, uint64_t state);
  void setMaskImage(const Ref<UIImage>& image, uint64_t state);
  void setAttributedTitle(const Ref<NSAttributedString>& title, uint64_t state);
  // What the button shows in the state: its own entry, else a highlighted
  // variant derived from the state without the highlighted bit (colours, when
  // allowed), else the normal state's.
  Ref<UIColor> foregroundColorForState(uint64_t state) const;
  Ref<UIColor> backgroundColorForState(uint64_t state) const;
  Ref<UIImage> maskImageForState(uint64_t state) const;
  // The title in the state's foreground colour, when there is one.
  Ref<NSAttributedString> attributedTitleForState(uint64_t state) const;
  Ref<UIColor> currentForegroundColor() const { return foregroundColorForState(state()); }
  Ref<UIColor> currentBackgroundColor() const { return backgroundColorForState(state()); }
  Ref<UIImage> currentMaskImage() const { return maskImageForState(state()); }
  // What the layer draws; variants may add to the state's title.
  virtual Ref<NSAttributedString> currentAttributedTitle() const { return attributedTitleForState(state()); }

  // The normal-state title set in the descriptor's font (the system font of the
  // size, with a warning, when there is none), additional attributes over it.
  void setTitle(const std::optional<std::string>& title, const Ref<UIFontDescriptor>& descriptor, double size,
                const NSAttributes& additionalAttributes = {});

  bool allowsHighlightedForegroundColorDeriving() const { return derivesForeground_; }
  void setAllowsHighlightedForegroundColorDeriving(bool allows) { derivesForeground_ = allows; }
  bool allowsHighlightedBackgroundColorDeriving() const { return derivesBackground_; }
  void setAllowsHighlightedBackgroundColorDeriving(bool allows) { derivesBackground_ = allows; }
  // A selectable button flips its selected state once per tap, before the
  // tap's first touch-up-inside action.
  bool isSelectable() const { return selectable_; }
  void setSelectable(bool selectable) { selectable_ = selectable; }
  LXReaderButtonImageLayoutPosition imageLayoutPosition() const { return imageLayoutPosition_; }
  void setImageLayoutPosition(LXReaderButtonImageLayoutPosition position) { imageLayoutPosition_ = position; }
  LXReaderButtonContentsLayoutStrategy contentsLayoutStrategy() const { return contentsLayoutStrategy_; }
  void setContentsLayoutStrategy(LXReaderButtonContentsLayoutStrategy strategy) { contentsLayoutStrategy_ = strategy; }
  // The insets only store; they show at the next layout pass.
  UIEdgeInsets contentEdgeInsets() const { return contentEdgeInsets_; }
  void setContentEdgeInsets(UIEdgeInsets insets) { contentEdgeInsets_ = insets; }
  UIEdgeInsets imageEdgeInsets() const { return imageEdgeInsets_; }
  void setImageEdgeInsets(UIEdgeInsets insets) { imageEdgeInsets_ = insets; }
  UIEdgeInsets titleEdgeInsets() const { return titleEdgeInsets_; }
  virtual void setTitleEdgeInsets(UIEdgeInsets insets) { titleEdgeInsets_ = insets; }

  CGRect contentRectForBounds(CGRect bounds) const;
  CGRect imageRectForContentRect(CGRect contentRect) const;
  CGRect titleRectForContentRect(CGRect contentRect) const;

  // A hidden view that follows the title (else the image, else the content
  // rect), for baseline alignment.
  const Ref<UIView>& guideViewForBaselineLayout() const { return guideView_; }
  UIView* viewForBaselineLayout() const { return guideView_.get(); }
  UIView* viewForLastBaselineLayout() const { return guideView_.get(); }

  // Registration for touch-up-inside.
  void addTarget(const Ref<UIResponder>& target, const std::string& action, UIApplication::Action call);
  void removeTarget(const UIResponder* target, const std::string& action);
  using UIControl::addTarget;
  using UIControl::removeTarget;
  // A programmatic send counts as one tap for selection.
  void sendActionsForControlEvents(uint64_t events);

  void setEnabled(bool enabled) override;
  void setSelected(bool selected) override;
  void setHighlighted(bool highlighted) override;
  void sendAction(const Target& target, UIEvent* event) override;
  void touchesEnded(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  bool pointInside(CGPoint point, UIEvent* event) const override;
  // From the normal state's image and title; sizeThatFits answers the same.
  CGSize intrinsicContentSize() const override;
  CGSize sizeThatFits(CGSize size) const override;
  void willMoveToSuperview(UIView* newSuperview) override;
  std::string className() const override { return "LXReaderButton"; }
  // The current state's title as given, without what a variant adds to it.
  std::string accessibilityLabel() const override;

 protected:
  // For the variants: a button over a layer of their own class.
  LXReaderButton(CGRect frame, Ref<LXReaderButtonLayer> layer);
  // The variants' common set-up: insets, strategy, and a foreground colour
  // that never derives a highlighted variant.
  void setUpVariant(UIEdgeInsets content, UIEdgeInsets image, UIEdgeInsets title,
                    LXReaderButtonContentsLayoutStrategy strategy);
  // The title stored for exactly this state, as it was given.
  Ref<NSAttributedString> storedAttributedTitle(uint64_t state) const;
  // Adds the guide view once the button is owned (a view under construction
  // cannot be a superview); create() does it, and so does a move.
  void installGuideView();

 private:
  template <class T>
  using StateMap = std::optional<std::map<uint64_t, Ref<T>>>;
  template <class T>
  void store(StateMap<T>& map, const Ref<T>& value, uint64_t state);
  Ref<UIColor> colorForState(const StateMap<UIColor>& map, bool derives, uint64_t state) const;
  void stateMayHaveChanged(uint64_t before);
  void runAsOneTap(const std::function<void()>& send);

  StateMap<UIColor> foregroundColors_;
  StateMap<UIColor> backgroundColors_;
  StateMap<UIImage> maskImages_;
  StateMap<NSAttributedString> attributedTitles_;
  Ref<UIView> guideView_;
  bool derivesForeground_ = true;
  bool derivesBackground_ = true;
  bool selectable_ = false;
  // Set while a tap's actions go out, until the selection has flipped.
  bool toggleOnNextAction_ = false;
  LXReaderButtonImageLayoutPosition imageLayoutPosition_ = LXReaderButtonImageLayoutPositionLeft;
  LXReaderButtonContentsLayoutStrategy contentsLayoutStrategy_ = LXReaderButtonContentsLayoutStrategyDefault;
  UIEdgeInsets contentEdgeInsets_{};
  UIEdgeInsets imageEdgeInsets_{};
  UIEdgeInsets titleEdgeInsets_{};
};
