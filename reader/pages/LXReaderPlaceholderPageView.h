#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "reader/core/context/LXReaderQorPublication.h"
#include "reader/screen/LXReaderContextProvider.h"
#include "reader/screen/LXReaderPageView.h"

class LXReaderContext;

// The base of the pages the reader shows in place of typeset ones: a reader
// theme style (0 Light, 1 Dark) with its palette, the chapter the page stands
// for, a weak link to the reader screen whose context the page shows, with
// hooks around each change of it, and a constraint cycle in which a subclass
// declares its layout once. The screen sets, in order, the delegate, the
// style, the chapter and last the view controller, so the hooks find the
// chapter and the style in place. Laid out with constraints only.
class LXReaderPlaceholderPageView : public LXReaderPageView {
 public:
  static constexpr const char* kClassName = "LXReaderPlaceholderPageView";

  explicit LXReaderPlaceholderPageView(std::string reuseIdentifier = {});
  std::string className() const override { return kClassName; }

  // The palette; a style other than 0 and 1 stops the process.
  static Ref<UIColor> backgroundColorForStyle(uint64_t style);
  static Ref<UIColor> foregroundColorForStyle(uint64_t style);
  static Ref<UIColor> alternateForegroundColorForStyle(uint64_t style);
  // The same for every style.
  static Ref<UIColor> informationalForegroundColorForStyle(uint64_t style);
  static Ref<UIColor> topSeparatorColorForStyle(uint64_t style);
  static Ref<UIColor> bottomSeparatorColorForStyle(uint64_t style);

  uint64_t themeStyleType() const { return themeStyleType_; }
  // Restyles when the value differs.
  void setThemeStyleType(uint64_t style);
  const Ref<LXReaderQorChapter>& chapter() const { return chapter_; }
  // Stored only; neither restyles nor re-binds.
  void setChapter(const Ref<LXReaderQorChapter>& chapter);
  Ref<LXReaderContextProvider> viewController() const { return viewController_.lock(); }
  // Re-binds the page to the controller's context through the two hooks.
  void setViewController(const Ref<LXReaderContextProvider>& viewController);
  // The view controller's context, or nullptr without one.
  Ref<LXReaderContext> context() const;

  // Faces of the page's texts; each change restyles. Every page starts with
  // the presets' "ui-default" faces (class-wide defaults); nullptr makes the
  // pages fall back to system fonts.
  const Ref<UIFontDescriptor>& fontDescriptor() const { return fontDescriptor_; }
  void setFontDescriptor(Ref<UIFontDescriptor> descriptor);
  const Ref<UIFontDescriptor>& boldFontDescriptor() const { return boldFontDescriptor_; }
  void setBoldFontDescriptor(Ref<UIFontDescriptor> descriptor);
  const Ref<UIFontDescriptor>& italicFontDescriptor() const { return italicFontDescriptor_; }
  void setItalicFontDescriptor(Ref<UIFontDescriptor> descriptor);
  const Ref<UIFontDescriptor>& boldItalicFontDescriptor() const { return boldItalicFontDescriptor_; }
  void setBoldItalicFontDescriptor(Ref<UIFontDescriptor> descriptor);

  void prepareForReuse() override;

  // Subviews declare only constraints: each loses its autoresizing translation.
  void addSubview(const Ref<UIView>& view);

  Ref<NSObject> objectValueForKey(const std::string& key) const override;
  Value valueForKey(const std::string& key) const override;
  std::vector<std::string> keyPathsForValuesAffectingValueForKey(const std::string& key) const override;

  void updateConstraints() override;
  void willMoveToWindow(UIWindow* newWindow) override;

 protected:
  // Hooks; each override calls the base first.
  // Before the view controller changes; `context()` still answers the old one.
  virtual void willChangeToContext(const Ref<LXReaderContext>& /*context*/) {}
  // After it changed; `context()` answers the new one (maybe nullptr).
  virtual void didChangeToContext() {}
  // Recolours and refills the texts; the base paints the background.
  virtual void updateAppearanceForStyle(uint64_t style);
  // Declares the page's constraints with addPageConstraint(s).
  virtual void updatePageConstraints() {}

  void addPageConstraint(const Ref<NSLayoutConstraint>& constraint);
  void addPageConstraints(const std::vector<Ref<NSLayoutConstraint>>& constraints);
  // Tears the declared constraints down; the next pass declares them anew.
  void setNeedsUpdatePageConstraints();

  // The font of the descriptor at the size, or the system font without one.
  static Ref<UIFont> fontWithDescriptor(const Ref<UIFontDescriptor>& descriptor, double size);
  static Ref<UIFont> boldFontWithDescriptor(const Ref<UIFontDescriptor>& descriptor, double size);
  static Ref<UIFont> italicFontWithDescriptor(const Ref<UIFontDescriptor>& descriptor, double size);
  // A localised text of the reader's table.
  static std::string localizedString(const std::string& key);

 private:
  static void registerClassDefaults();
  void setDescriptor(Ref<UIFontDescriptor>& slot, Ref<UIFontDescriptor> descriptor, const char* key);

  uint64_t themeStyleType_ = 0;
  Ref<LXReaderQorChapter> chapter_;
  Weak<LXReaderContextProvider> viewController_;
  Ref<UIFontDescriptor> fontDescriptor_;
  Ref<UIFontDescriptor> boldFontDescriptor_;
  Ref<UIFontDescriptor> italicFontDescriptor_;
  Ref<UIFontDescriptor> boldItalicFontDescriptor_;
  bool constraintsCreated_ = false;
  std::vector<Ref<NSLayoutConstraint>> constraints_;
};

// A localised format with its slots ("%@", "%lu") filled by the arguments in
// order; "%%" is a percent sign, a slot without argument stays empty.
std::string LXReaderFormat(const std::string& format, const std::vector<std::string>& arguments);
