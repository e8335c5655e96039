/*
 * Holds what the reader's special pages share: palette, faces, chapter, controller link and
 * constraint cycle. A changed style or face is stored inside a key-value change and then passed to
 * updateAppearanceForStyle, which also runs whenever the page enters a window. A new controller is
 * stored between the two context hooks, so a subclass can let go of the old context before taking
 * up the new one. Constraints are collected by updatePageConstraints, installed by
 * updateConstraints and kept until setNeedsUpdatePageConstraints discards them.
 */
#include "reader/pages/LXReaderPlaceholderPageView.h"

#include <mutex>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/MainThreadGuard.h"
#include "platform/uikit/UIAppearance.h"
#include "reader/core/context/LXReaderContext.h"
#include "reader/core/styles/LXReaderStylePresets.h"
#include "reader/pages/LXReaderUnrecognizedStyle.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Takes a level from 0 to 255: 190 gives 190 / 255, about 0.745, in each channel. The parameter is
// a double so that the division is not an integer one, which would give 0.
Ref<UIColor> grey(double level) { return UIColor::colorWithRed(level / 255, level / 255, level / 255, 1); }

}  // namespace

// Every page's constructor calls this, but only the first call does the work. The faces are looked
// up in the presets at that moment and not again.
void LXReaderPlaceholderPageView::registerClassDefaults() {
  static std::once_flag once;
  std::call_once(once, [] {
    LXReaderStylePresets& presets = LXReaderStylePresets::sharedPresets();
    const auto proxy = UIAppearance<LXReaderPlaceholderPageView>::appearance();
    using Page = LXReaderPlaceholderPageView;
    // These names are the same keys the setters pass to noteAppearancePropertySet, so a name has
    // to be changed in both places.
    proxy.set("fontDescriptor", &Page::setFontDescriptor,
              presets.UIFontDescriptorWithTraitName("ui-default", LXReaderStyleFontSymbolicTraitRegular));
    proxy.set("boldFontDescriptor", &Page::setBoldFontDescriptor,
              presets.UIFontDescriptorWithTraitName("ui-default", LXReaderStyleFontSymbolicTraitBold));
    proxy.set("italicFontDescriptor", &Page::setItalicFontDescriptor,
              presets.UIFontDescriptorWithTraitName("ui-default", LXReaderStyleFontSymbolicTraitItalic));
    proxy.set("boldItalicFontDescriptor", &Page::setBoldItalicFontDescriptor,
              presets.UIFontDescriptorWithTraitName("ui-default", LXReaderStyleFontSymbolicTraitBoldItalic));
  });
}

LXReaderPlaceholderPageView::LXReaderPlaceholderPageView(std::string reuseIdentifier)
    : LXReaderPageView(std::move(reuseIdentifier)) {
  registerClassDefaults();
}

// --- Palette -------------------------------------------------------------------

Ref<UIColor> LXReaderPlaceholderPageView::backgroundColorForStyle(uint64_t style) {
  if (style == 0) return zk_lightBackgroundColor();
  if (style == 1) return zk_darkBackgroundColor();
  // Nothing is returned after this call; the function relies on it not coming back. The other
  // palette functions that end this way do the same.
  lx_readerUnrecognizedStyle(style);
}

// The dark texts are set light enough to read on #2C2C2C: titles near the
// page's own text, notes and notices a step below but still plain to read.
Ref<UIColor> LXReaderPlaceholderPageView::foregroundColorForStyle(uint64_t style) {
  if (style == 0) return zk_blackColor();
  if (style == 1) return grey(190);
  lx_readerUnrecognizedStyle(style);
}

Ref<UIColor> LXReaderPlaceholderPageView::alternateForegroundColorForStyle(uint64_t style) {
  if (style == 0) return zk_grayColor();
  if (style == 1) return grey(150);
  lx_readerUnrecognizedStyle(style);
}

// The style is ignored, so an unknown value does not stop the process here as it does in the other
// palette functions.
Ref<UIColor> LXReaderPlaceholderPageView::informationalForegroundColorForStyle(uint64_t) { return zk_blueColor(); }

// In the dark style the two separator colours lie on either side of the page's 44 (#2C): the top
// one is darker at 23, the bottom one lighter at 52 to 53.
Ref<UIColor> LXReaderPlaceholderPageView::topSeparatorColorForStyle(uint64_t style) {
  if (style == 0) return zk_lightGrayColor();
  if (style == 1) return grey(23);
  lx_readerUnrecognizedStyle(style);
}

Ref<UIColor> LXReaderPlaceholderPageView::bottomSeparatorColorForStyle(uint64_t style) {
  if (style == 0) return zk_whiteColor();
  if (style == 1) return UIColor::colorWithRed(52.0 / 255, 53.0 / 255, 53.0 / 255, 1);
  lx_readerUnrecognizedStyle(style);
}

// --- Properties ------------------------------------------------------------------

void LXReaderPlaceholderPageView::setThemeStyleType(uint64_t style) {
  requireMainThread("LXReaderPlaceholderPageView::setThemeStyleType");
  // A new page already has style 0, so setting 0 paints nothing here; willMoveToWindow does the
  // first painting.
  if (style == themeStyleType_) return;
  // Stored before the restyle, so an override that reads themeStyleType() finds the new value.
  changeValueForKey("themeStyleType", [&] { themeStyleType_ = style; });
  updateAppearanceForStyle(style);
}

// Compared by pointer: another object with the same content counts as a change. Texts that depend
// on the chapter follow when the controller is set afterwards.
void LXReaderPlaceholderPageView::setChapter(const Ref<LXReaderQorChapter>& chapter) {
  if (chapter == chapter_) return;
  changeValueForKey("chapter", [&] { chapter_ = chapter; });
}

// Looked up anew on each call, so the answer can turn null between two calls once the controller
// is gone. Keep the returned Ref for as long as the context is needed.
Ref<LXReaderContext> LXReaderPlaceholderPageView::context() const {
  Ref<LXReaderContextProvider> controller = viewController_.lock();
  return controller ? controller->context() : nullptr;
}

// The hooks run only when the controller differs from the live one. Setting nullptr after the old
// controller has died returns early without them, so an override cannot count on being called
// then. Two controllers that share one context still count as a change.
void LXReaderPlaceholderPageView::setViewController(const Ref<LXReaderContextProvider>& viewController) {
  requireMainThread("LXReaderPlaceholderPageView::setViewController");
  // A controller that went away reads as none, as a zeroed weak link does.
  if (viewController == viewController_.lock()) return;
  willChangeToContext(viewController ? viewController->context() : nullptr);
  changeValueForKey("viewController", [&] { viewController_ = viewController; });
  didChangeToContext();
}

// Common path of the four face setters. Each real change restyles at once, so replacing all four
// faces restyles four times.
void LXReaderPlaceholderPageView::setDescriptor(Ref<UIFontDescriptor>& slot, Ref<UIFontDescriptor> descriptor,
                                                const char* key) {
  // Noted before the comparison, so that setting the value the page already has still counts as an
  // explicit set.
  noteAppearancePropertySet(key);
  if (descriptor == slot) return;
  changeValueForKey(key, [&] { slot = std::move(descriptor); });
  updateAppearanceForStyle(themeStyleType_);
}

void LXReaderPlaceholderPageView::setFontDescriptor(Ref<UIFontDescriptor> descriptor) {
  setDescriptor(fontDescriptor_, std::move(descriptor), "fontDescriptor");
}
void LXReaderPlaceholderPageView::setBoldFontDescriptor(Ref<UIFontDescriptor> descriptor) {
  setDescriptor(boldFontDescriptor_, std::move(descriptor), "boldFontDescriptor");
}
void LXReaderPlaceholderPageView::setItalicFontDescriptor(Ref<UIFontDescriptor> descriptor) {
  setDescriptor(italicFontDescriptor_, std::move(descriptor), "italicFontDescriptor");
}
void LXReaderPlaceholderPageView::setBoldItalicFontDescriptor(Ref<UIFontDescriptor> descriptor) {
  setDescriptor(boldItalicFontDescriptor_, std::move(descriptor), "boldItalicFontDescriptor");
}

// The chapter goes first, so the hooks run by clearing the controller see neither chapter nor,
// afterwards, context; overrides must cope with both being null. Clearing the controller also
// makes the next bind a real change, even to the same controller, so its hooks run again. Style
// and faces are kept.
void LXReaderPlaceholderPageView::prepareForReuse() {
  LXReaderPageView::prepareForReuse();
  setChapter(nullptr);
  setViewController(nullptr);
}

Ref<NSObject> LXReaderPlaceholderPageView::objectValueForKey(const std::string& key) const {
  if (key == "context") return context();
  // The chapter is held through an interface type, so the object is found by a run-time cast; a
  // chapter that is not an NSObject reads as null.
  if (key == "chapter") return std::dynamic_pointer_cast<NSObject>(chapter_);
  if (key == "fontDescriptor") return fontDescriptor_;
  if (key == "boldFontDescriptor") return boldFontDescriptor_;
  if (key == "italicFontDescriptor") return italicFontDescriptor_;
  if (key == "boldItalicFontDescriptor") return boldItalicFontDescriptor_;
  return LXReaderPageView::objectValueForKey(key);
}

Value LXReaderPlaceholderPageView::valueForKey(const std::string& key) const {
  if (key == "themeStyleType") return Value(themeStyleType_);
  return LXReaderPageView::valueForKey(key);
}

std::vector<std::string> LXReaderPlaceholderPageView::keyPathsForValuesAffectingValueForKey(
    const std::string& key) const {
  // The context is never stored and so announces no change itself; its observers are told through
  // viewController. A controller that merely dies triggers no such change.
  if (key == "context") return {"viewController"};
  return LXReaderPageView::keyPathsForValuesAffectingValueForKey(key);
}

// --- Appearance and layout -------------------------------------------------------

void LXReaderPlaceholderPageView::updateAppearanceForStyle(uint64_t style) {
  setBackgroundColor(backgroundColorForStyle(style));
}

void LXReaderPlaceholderPageView::willMoveToWindow(UIWindow* newWindow) {
  LXReaderPageView::willMoveToWindow(newWindow);
  // The window is null when the page is being removed, and nothing needs painting then.
  if (newWindow) updateAppearanceForStyle(themeStyleType_);
}

void LXReaderPlaceholderPageView::addSubview(const Ref<UIView>& view) {
  // Left on, the translation would turn the view's frame into constraints of its own, which could
  // conflict with those the page declares.
  view->setTranslatesAutoresizingMaskIntoConstraints(false);
  UIView::addSubview(view);
}

// Only collects; updateConstraints installs the list once updatePageConstraints has returned. Null
// is skipped, so a subclass can pass on a constraint it may not have.
void LXReaderPlaceholderPageView::addPageConstraint(const Ref<NSLayoutConstraint>& constraint) {
  if (constraint) constraints_.push_back(constraint);
}

void LXReaderPlaceholderPageView::addPageConstraints(const std::vector<Ref<NSLayoutConstraint>>& constraints) {
  for (const auto& constraint : constraints) addPageConstraint(constraint);
}

void LXReaderPlaceholderPageView::setNeedsUpdatePageConstraints() {
  // Must come before the clear, because this list is the only record of what was installed.
  if (!constraints_.empty()) removeConstraints(constraints_);
  constraints_.clear();
  constraintsCreated_ = false;
  setNeedsUpdateConstraints();
}

void LXReaderPlaceholderPageView::updateConstraints() {
  // With three constraints declared on the first pass, the second finds the flag set and the list
  // filled and skips the block. A page that declared nothing is asked again on each pass, so a
  // subclass can wait until it has something to lay out.
  if (!constraintsCreated_ || constraints_.empty()) {
    constraintsCreated_ = true;
    updatePageConstraints();
    addConstraints(constraints_);
  }
  LXReaderPageView::updateConstraints();
}

// --- Texts -------------------------------------------------------------------------

Ref<UIFont> LXReaderPlaceholderPageView::fontWithDescriptor(const Ref<UIFontDescriptor>& descriptor, double size) {
  return descriptor ? UIFont::fontWithDescriptor(descriptor, size) : UIFont::systemFontOfSize(size);
}

// Only the fallback is made bold. A given descriptor is used as it is, so the caller must pass one
// that already names a bold face.
Ref<UIFont> LXReaderPlaceholderPageView::boldFontWithDescriptor(const Ref<UIFontDescriptor>& descriptor, double size) {
  return descriptor ? UIFont::fontWithDescriptor(descriptor, size) : UIFont::boldSystemFontOfSize(size);
}

Ref<UIFont> LXReaderPlaceholderPageView::italicFontWithDescriptor(const Ref<UIFontDescriptor>& descriptor,
                                                                  double size) {
  // Without the face the letter is set upright, as designed.
  return descriptor ? UIFont::fontWithDescriptor(descriptor, size) : UIFont::systemFontOfSize(size);
}

std::string LXReaderPlaceholderPageView::localizedString(const std::string& key) {
  return NSBundle::mainBundle()->localizedStringForKey(key, "", "LXReaderCore");
}
