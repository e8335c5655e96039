#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/UIGeometry.h"
#include "reader/core/styles/LXReaderStyleModels.h"
#include "vxkit/VXStyleSheet.h"

class LXReaderStyleManager;

// Told around each change of a style type: layout for the content style (line
// breaks and pages change), display for the theme (only colours change).
class LXReaderStyleManagerDelegate {
 public:
  virtual ~LXReaderStyleManagerDelegate() = default;
  virtual void readerStyleManagerWillInvalidateLayout(LXReaderStyleManager&) {}
  virtual void readerStyleManagerDidInvalidateLayout(LXReaderStyleManager&) {}
  virtual void readerStyleManagerWillInvalidateDisplay(LXReaderStyleManager&) {}
  virtual void readerStyleManagerDidInvalidateDisplay(LXReaderStyleManager&) {}
};

// A reader's two style choices and the engine style sheet they make from the
// shared presets, the text rectangle inside a page, and size stepping.
//
// A built sheet is never edited: a type change builds a new one and swaps it
// in, so a thread typesetting with the sheet it took keeps it whole, and every
// later `styleSheet()` call (every page drawn after the change) gets the new one.
class LXReaderStyleManager : public NSObject {
 public:
  // Medium, Light, no delegate, no sheet.
  static std::shared_ptr<LXReaderStyleManager> styleManager();
  // The same two types; no delegate, no sheet.
  std::shared_ptr<LXReaderStyleManager> copy() const;
  // "LXReaderStyleManager<contentStyleType=Medium, themeStyleType=Light>"
  std::string description() const;

  LXReaderStyleContentStyleType contentStyleType() const { return contentStyleType_; }
  void setContentStyleType(LXReaderStyleContentStyleType type);
  LXReaderStyleThemeStyleType themeStyleType() const { return themeStyleType_; }
  void setThemeStyleType(LXReaderStyleThemeStyleType type);
  // The screen pages are laid out for: its bounds (points) and scale, the
  // main screen's when the manager is made. A change is a layout change, told
  // to the delegate as a content style change is: pages of another size are
  // never shown, they are laid out anew.
  CGRect screenBounds() const;
  double screenScale() const;
  void setScreenBounds(CGRect bounds, double scale);
  void setDelegate(std::weak_ptr<LXReaderStyleManagerDelegate> delegate);
  Value valueForKey(const std::string& key) const override;

  // Built on first call; the sheet of the types at the time of the call.
  Ref<VXStyleSheet> styleSheet();
  // The sheet image texts (legends) are typeset with: the content style's at
  // the legend's size, always in the dark theme, because a legend is read on
  // the expanded image viewer's black band whatever the page's theme.
  Ref<VXStyleSheet> imageTextStyleSheet();
  // The sheet footnotes are typeset with: the current one at the footnote's size.
  Ref<VXStyleSheet> footnoteStyleSheet();
  std::shared_ptr<const LXReaderStyleContentStyle> contentStyle() const;
  std::shared_ptr<const LXReaderStyleThemeStyle> themeStyle() const;
  UIEdgeInsets contentInsets() const;
  // The bounds inset by the content insets; flipped, mapped into the screen's
  // upside-down space (y becomes screen height - y - height).
  CGRect contentRectForBounds(CGRect bounds, bool flipped = false) const;
  // The same for the manager's screen.
  CGRect contentRectForScreenBounds(bool flipped = false) const;
  // A negative screen height flips in the main screen's.
  static CGRect contentRectForBounds(CGRect bounds, UIEdgeInsets insets, bool flipped, double screenHeight = -1);

  bool canIncreaseFontSize() const { return contentStyleType_ < LXReaderStyleContentStyleTypeExtraLarge; }
  bool canDecreaseFontSize() const { return contentStyleType_ != LXReaderStyleContentStyleTypeSmall; }
  bool increaseFontSize();
  bool decreaseFontSize();

  // A per-thread stack of current managers: typesetting code reads the top.
  void becomeCurrent();
  // Stops the process unless this manager is the top of this thread's stack.
  void resignCurrent();
  static std::shared_ptr<LXReaderStyleManager> currentStyleManager();

  // The sheet of a content and theme style (exposed for the layout cache build).
  static Ref<VXStyleSheet> makeStyleSheet(const LXReaderStyleContentStyle& content, const LXReaderStyleThemeStyle& theme);
  // The same for a text that is all of the named style `container` (a legend,
  // a footnote): what is set at the body's size is set at the container's, so
  // that a run style that changes only the face (bold) keeps the text's size.
  static Ref<VXStyleSheet> makeStyleSheet(const LXReaderStyleContentStyle& content, const LXReaderStyleThemeStyle& theme,
                                          const std::string& container);

 private:
  LXReaderStyleManager();
  // Replaces a built sheet with one of the current types.
  void rebuildBuiltSheet();

  std::atomic<LXReaderStyleContentStyleType> contentStyleType_{LXReaderStyleContentStyleTypeMedium};
  std::atomic<LXReaderStyleThemeStyleType> themeStyleType_{LXReaderStyleThemeStyleTypeLight};
  std::weak_ptr<LXReaderStyleManagerDelegate> delegate_;
  mutable std::mutex screenMutex_;
  CGRect screenBounds_;
  double screenScale_;
  mutable std::mutex sheetMutex_;
  Ref<VXStyleSheet> styleSheet_;
  // Built on first use, for the content (and theme) style they were built with.
  Ref<VXStyleSheet> imageTextStyleSheet_;
  LXReaderStyleContentStyleType imageTextContentStyleType_ = LXReaderStyleContentStyleTypeMedium;
  Ref<VXStyleSheet> footnoteStyleSheet_;
  LXReaderStyleContentStyleType footnoteContentStyleType_ = LXReaderStyleContentStyleTypeMedium;
  LXReaderStyleThemeStyleType footnoteThemeStyleType_ = LXReaderStyleThemeStyleTypeLight;
};
