/*
 * Turns a content type and a theme type into engine style sheets, looking both up in the shared
 * presets and merging them in makeStyleSheet. The setters store the new choice, rebuild a sheet
 * that already exists and call the delegate before and after; the legend and footnote sheets
 * instead compare the types they were built with each time they are asked for. The types are
 * atomics, while the screen and the sheets each have a mutex. Separately, a stack per thread names
 * the manager that is current there.
 */
#include "reader/core/styles/LXReaderStyleManager.h"

#include <vector>

#include "foundation/ZKFatal.h"
#include "platform/uikit/UIScreen.h"
#include "reader/core/styles/LXReaderStylePresets.h"

namespace {

// The classes the entity builder gives a legend's and a footnote's paragraphs.
constexpr const char* kLegendStyleName = "-qor-image-text";
constexpr const char* kFootnoteStyleName = "-qor-footnote";

Ref<VXFont> presetFont(const std::string& traitName, double size, LXReaderStyleFontSymbolicTrait trait) {
  Ref<VXFont> font = LXReaderStylePresets::sharedPresets().fontWithTraitName(traitName, size, trait);
  if (!font) ZKFatal("Failed to load font.");
  return font;
}

// Content attributes with the theme's entries over them and the face resolved;
// empty when neither style says anything.
NSAttributes mergedAttributes(const LXReaderStyleNamedStyle* content, const NSAttributes* theme) {
  // The order decides who wins: theme entries replace content entries of the same key, and the
  // resolved font goes in last, over a font from either.
  NSAttributes result;
  if (content) result = content->attributes;
  if (theme)
    for (const auto& [key, value] : *theme) result[key] = value;
  if (content && content->font) {
    const LXReaderStyleFontDescription& face = *content->font;
    // Written as a negation so that a NaN size is rejected along with zero and negative ones.
    if (!(face.fontSize > 0) || face.fontTraitName.empty()) ZKFatal("Malformed font information.");
    result[VXFontAttributeName] = Ref<NSObject>(presetFont(face.fontTraitName, face.fontSize, face.fontSymbolicTrait));
  }
  return result;
}

struct ManagerStack {
  std::vector<std::shared_ptr<LXReaderStyleManager>> managers;
  // Runs when the thread ends, so a becomeCurrent left without its resignCurrent stops the process
  // at that point.
  ~ManagerStack() {
    if (!managers.empty()) ZKFatal("Encountered unbalanced becomeCurrent/resignCurrent invocations.");
  }
};

ManagerStack& currentStack() {
  thread_local ManagerStack stack;
  return stack;
}

}  // namespace

LXReaderStyleManager::LXReaderStyleManager()
    : screenBounds_(UIScreen::mainScreen()->bounds()), screenScale_(UIScreen::mainScreen()->scale()) {}

std::shared_ptr<LXReaderStyleManager> LXReaderStyleManager::styleManager() {
  // The constructor is private, which std::make_shared could not reach.
  return std::shared_ptr<LXReaderStyleManager>(new LXReaderStyleManager());
}

std::shared_ptr<LXReaderStyleManager> LXReaderStyleManager::copy() const {
  auto manager = styleManager();
  manager->contentStyleType_ = contentStyleType_.load();
  manager->themeStyleType_ = themeStyleType_.load();
  // Only this manager's screen needs the lock, since no other thread knows the new one yet.
  // Holding it over both fields keeps bounds and scale a matching pair.
  std::lock_guard lock(screenMutex_);
  manager->screenBounds_ = screenBounds_;
  manager->screenScale_ = screenScale_;
  return manager;
}

std::string LXReaderStyleManager::description() const {
  return "LXReaderStyleManager<contentStyleType=" + LXReaderStyleContentStyleTypeToString(contentStyleType_) +
         ", themeStyleType=" + LXReaderStyleThemeStyleTypeToString(themeStyleType_) + ">";
}

CGRect LXReaderStyleManager::screenBounds() const {
  std::lock_guard lock(screenMutex_);
  return screenBounds_;
}

double LXReaderStyleManager::screenScale() const {
  std::lock_guard lock(screenMutex_);
  return screenScale_;
}

void LXReaderStyleManager::setScreenBounds(CGRect bounds, double scale) {
  // An unchanged screen returns before the delegate hears of it, so no layout is thrown away for
  // nothing.
  if (CGRectEqualToRect(bounds, screenBounds()) && scale == screenScale()) return;
  // Locked once for the whole change: the same delegate gets both calls and stays alive between
  // them. The mutex is held only for the two writes, so the delegate can read the screen from
  // either call without a deadlock.
  auto delegate = delegate_.lock();
  if (delegate) delegate->readerStyleManagerWillInvalidateLayout(*this);
  {
    std::lock_guard lock(screenMutex_);
    screenBounds_ = bounds;
    screenScale_ = scale;
  }
  // The sheet's faces are made for a backing scale.
  rebuildBuiltSheet();
  if (delegate) delegate->readerStyleManagerDidInvalidateLayout(*this);
}

void LXReaderStyleManager::setDelegate(std::weak_ptr<LXReaderStyleManagerDelegate> delegate) {
  delegate_ = std::move(delegate);
}

Value LXReaderStyleManager::valueForKey(const std::string& key) const {
  if (key == "contentStyleType") return Value(contentStyleType_.load());
  if (key == "themeStyleType") return Value(themeStyleType_.load());
  return NSObject::valueForKey(key);
}

void LXReaderStyleManager::setContentStyleType(LXReaderStyleContentStyleType type) {
  if (type == contentStyleType_) return;
  // The order matters: the type must be stored before the rebuild, which reads it through
  // contentStyle(), and the sheet must be replaced before the "did" calls, so that whoever answers
  // them by asking for the sheet gets the new one.
  willChangeValueForKey("contentStyleType");
  auto delegate = delegate_.lock();
  if (delegate) delegate->readerStyleManagerWillInvalidateLayout(*this);
  contentStyleType_ = type;
  rebuildBuiltSheet();
  if (delegate) delegate->readerStyleManagerDidInvalidateLayout(*this);
  didChangeValueForKey("contentStyleType");
}

void LXReaderStyleManager::setThemeStyleType(LXReaderStyleThemeStyleType type) {
  if (type == themeStyleType_) return;
  willChangeValueForKey("themeStyleType");
  auto delegate = delegate_.lock();
  // The same sequence as for the content type, but told as a display change, so existing line
  // breaks can stay.
  if (delegate) delegate->readerStyleManagerWillInvalidateDisplay(*this);
  themeStyleType_ = type;
  rebuildBuiltSheet();
  if (delegate) delegate->readerStyleManagerDidInvalidateDisplay(*this);
  didChangeValueForKey("themeStyleType");
}

void LXReaderStyleManager::rebuildBuiltSheet() {
  std::lock_guard lock(sheetMutex_);
  // With no sheet built yet there is nothing to replace, and the first styleSheet() call makes one
  // from the types of that moment. Only the reference is swapped, so holders of the old sheet keep
  // it.
  if (styleSheet_) styleSheet_ = makeStyleSheet(*contentStyle(), *themeStyle());
}

Ref<VXStyleSheet> LXReaderStyleManager::styleSheet() {
  std::lock_guard lock(sheetMutex_);
  // contentStyle() and themeStyle() take none of this manager's mutexes, so calling them under the
  // lock cannot deadlock.
  if (!styleSheet_) styleSheet_ = makeStyleSheet(*contentStyle(), *themeStyle());
  return styleSheet_;
}

Ref<VXStyleSheet> LXReaderStyleManager::imageTextStyleSheet() {
  std::shared_ptr<const LXReaderStyleContentStyle> content = contentStyle();
  std::lock_guard lock(sheetMutex_);
  // The theme is fixed, so the content type alone tells whether the sheet is stale: one built for
  // Medium is replaced on the first call after a change to Small, and a theme change leaves it as
  // it is.
  if (!imageTextStyleSheet_ || imageTextContentStyleType_ != content->type()) {
    auto dark = LXReaderStylePresets::sharedPresets().themeStyleWithType(LXReaderStyleThemeStyleTypeDark);
    if (!dark) ZKFatal("Failed to load theme style.");
    imageTextStyleSheet_ = makeStyleSheet(*content, *dark, kLegendStyleName);
    imageTextContentStyleType_ = content->type();
  }
  return imageTextStyleSheet_;
}

Ref<VXStyleSheet> LXReaderStyleManager::footnoteStyleSheet() {
  std::shared_ptr<const LXReaderStyleContentStyle> content = contentStyle();
  std::shared_ptr<const LXReaderStyleThemeStyle> theme = themeStyle();
  std::lock_guard lock(sheetMutex_);
  // This sheet follows the page's theme, so a change of either type makes it stale. The recorded
  // types come from the styles fetched above, not from the atomics, which another thread may have
  // changed since.
  if (!footnoteStyleSheet_ || footnoteContentStyleType_ != content->type() || footnoteThemeStyleType_ != theme->type()) {
    footnoteStyleSheet_ = makeStyleSheet(*content, *theme, kFootnoteStyleName);
    footnoteContentStyleType_ = content->type();
    footnoteThemeStyleType_ = theme->type();
  }
  return footnoteStyleSheet_;
}

std::shared_ptr<const LXReaderStyleContentStyle> LXReaderStyleManager::contentStyle() const {
  auto content = LXReaderStylePresets::sharedPresets().contentStyleWithType(contentStyleType_);
  if (!content) ZKFatal("Failed to load content style.");
  return content;
}

std::shared_ptr<const LXReaderStyleThemeStyle> LXReaderStyleManager::themeStyle() const {
  auto theme = LXReaderStylePresets::sharedPresets().themeStyleWithType(themeStyleType_);
  if (!theme) ZKFatal("Failed to load theme style.");
  return theme;
}

Ref<VXStyleSheet> LXReaderStyleManager::makeStyleSheet(const LXReaderStyleContentStyle& content,
                                                       const LXReaderStyleThemeStyle& theme, const std::string& container) {
  auto named = content.namedStyles.find(container);
  // A container that is unknown or names no font has no size to offer, so the text gets the
  // ordinary sheet.
  if (named == content.namedStyles.end() || !named->second.font) return makeStyleSheet(content, theme);
  const double body = content.fontSize;
  const double size = named->second.font->fontSize;
  // A copy, because the presets are shared and must not change. With a body of 17 and a footnote
  // of 13, the base size and every named font of exactly 17 become 13, while a headline of 25
  // keeps its size.
  LXReaderStyleContentStyle resized = content;
  resized.fontSize = size;
  for (auto& [name, style] : resized.namedStyles)
    if (style.font && style.font->fontSize == body) style.font->fontSize = size;
  return makeStyleSheet(resized, theme);
}

Ref<VXStyleSheet> LXReaderStyleManager::makeStyleSheet(const LXReaderStyleContentStyle& content,
                                                       const LXReaderStyleThemeStyle& theme) {
  // The last resort holds what text gets when no named style says otherwise: paragraph style, body
  // font and, if the theme has one, text colour.
  NSAttributes lastResort;
  auto paragraph = LXReaderStyleContentParagraphStyle(content);
  lastResort[VXParagraphStyleAttributeName] = Ref<NSObject>(paragraph);
  lastResort[VXFontAttributeName] =
      Ref<NSObject>(presetFont(content.fontTraitName, content.fontSize, content.fontSymbolicTrait));
  if (theme.textColor) lastResort[VXForegroundColorAttributeName] = Ref<NSObject>(theme.textColor);
  Ref<VXStyleSheet> sheet = VXStyleSheet::styleSheetWithLastResort(lastResort);
  if (!sheet) ZKFatal("Failed to create style sheet.");

  // The union of both styles' names, each merged once.
  for (const auto& [name, style] : content.namedStyles) {
    auto themed = theme.namedStyles.find(name);
    NSAttributes attributes = mergedAttributes(&style, themed == theme.namedStyles.end() ? nullptr : &themed->second);
    if (!attributes.empty()) sheet->addStyleNamed(name, attributes);
  }
  for (const auto& [name, colors] : theme.namedStyles) {
    // Names that the content style has were merged with their colours above; adding them again
    // would put the colours alone in their place.
    if (content.namedStyles.count(name) || colors.empty()) continue;
    sheet->addStyleNamed(name, colors);
  }
  // The identifier comes from the content type alone, so sheets that differ only in theme or
  // container share it.
  sheet->setIdentifier(LXReaderStyleContentStyleTypeToString(content.type()));
  return sheet;
}

UIEdgeInsets LXReaderStyleManager::contentInsets() const { return contentStyle()->contentInsets; }

CGRect LXReaderStyleManager::contentRectForBounds(CGRect bounds, bool flipped) const {
  return contentRectForBounds(bounds, contentInsets(), flipped, screenBounds().size.height);
}

CGRect LXReaderStyleManager::contentRectForBounds(CGRect bounds, UIEdgeInsets insets, bool flipped,
                                                  double screenHeight) {
  CGRect rect = CGRectMake(bounds.origin.x + insets.left, bounds.origin.y + insets.top,
                           bounds.size.width - insets.right - insets.left, bounds.size.height - insets.bottom - insets.top);
  // Always the screen's height: page rendering flips into the screen's space.
  if (screenHeight < 0) screenHeight = UIScreen::mainScreen()->bounds().size.height;
  // Bounds of 320 by 480 at the origin with insets of 20 above, 40 below and 10 at each side give
  // (10, 20, 300, 420). Flipped in a screen 480 high, y becomes 480 - 20 - 420 = 40, the bottom
  // inset.
  if (flipped) rect.origin.y = screenHeight - rect.origin.y - rect.size.height;
  return rect;
}

CGRect LXReaderStyleManager::contentRectForScreenBounds(bool flipped) const {
  return contentRectForBounds(screenBounds(), flipped);
}

bool LXReaderStyleManager::increaseFontSize() {
  if (!canIncreaseFontSize()) return false;
  // Stepping by one relies on the content types being consecutive and ordered by size. The setter
  // tells the delegate and rebuilds the sheet before this returns; at the largest size nothing
  // happens and the result is false.
  setContentStyleType(contentStyleType_ + 1);
  return true;
}

bool LXReaderStyleManager::decreaseFontSize() {
  if (!canDecreaseFontSize()) return false;
  setContentStyleType(contentStyleType_ - 1);
  return true;
}

// The stack holds a strong reference, so a manager lives at least until it resigns. It may be
// pushed more than once, and each push needs its own resignCurrent on the same thread.
void LXReaderStyleManager::becomeCurrent() { currentStack().managers.push_back(selfAs<LXReaderStyleManager>()); }

void LXReaderStyleManager::resignCurrent() {
  auto& managers = currentStack().managers;
  if (managers.empty() || managers.back().get() != this)
    ZKFatal("Encountered unbalanced becomeCurrent/resignCurrent invocations.");
  // Uncovers the manager below: if A and then B became current, A is current again once B resigns.
  managers.pop_back();
}

std::shared_ptr<LXReaderStyleManager> LXReaderStyleManager::currentStyleManager() {
  auto& managers = currentStack().managers;
  // Null when no manager is current on the calling thread, whatever other threads have pushed.
  return managers.empty() ? nullptr : managers.back();
}
