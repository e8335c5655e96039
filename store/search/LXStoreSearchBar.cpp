#include "store/search/LXStoreSearchBar.h"

#include <cmath>
#include <limits>
#include <mutex>

#include "platform/foundation/NSAttributedString.h"
#include "platform/graphics/CGPath.h"
#include "platform/uikit/UIAppearance.h"
#include "platform/uikit/UIScreen.h"
#include "ui/LXLocalizedString.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"

namespace {

constexpr double kStoreSearchFieldHeight = 30;
constexpr double kStoreSearchTextSize = 13;
constexpr const char* kStoreSearchPlaceholder = "Search article/book/maga";

// The toolbars of other libraries that give an LXSearchBar their own prompt.
// They build on the store, so they are known here by name only.
struct ToolbarPlaceholder {
  const char* toolbarClassName;
  const char* placeholderKey;
};
constexpr ToolbarPlaceholder kToolbarPlaceholders[] = {
    {"LXShelfToolbar", "Search books in shelf"},
    {"LXPurchasedToolbar", "Search owned books"},
};

Ref<NSAttributedString> placeholderText(const char* key) {
  return NSAttributedString::create(
      lx_localizedString(key), {{NSFontAttributeName, Ref<NSObject>(zk_systemFontOfSize(kStoreSearchTextSize))},
                                {NSForegroundColorAttributeName, Ref<NSObject>(zk_grayColor())}});
}

bool sameColor(const Ref<UIColor>& a, const Ref<UIColor>& b) {
  if (a == b) return true;
  return a && b && a->isEqual(*b);
}

}  // namespace

LXStoreSearchBar::FieldPixels LXStoreSearchBar::fieldPixels(double scale, double fieldHeight, double barHeight) {
  // std::round rounds halves away from zero.
  return {static_cast<int64_t>(std::round(scale * 0.5 * fieldHeight)),
          static_cast<int64_t>(std::round(scale * 0.5 * (barHeight - fieldHeight)))};
}

Ref<LXStoreSearchBar> LXStoreSearchBar::create(CGRect frame) {
  auto bar = std::make_shared<LXStoreSearchBar>(frame);
  bar->installSubviews();
  return bar;
}

LXStoreSearchBar::LXStoreSearchBar(CGRect frame)
    : UISearchBar(frame), searchFieldBackgroundColor_(zk_whiteColor()), searchFieldBorderColor_(zk_lightGrayColor()) {
  setUpAppearance();
  // The proxy's defaults arrive when the bar enters a window; until then the
  // bar already looks as they say.
  setTintColor(zk_blueColor());
  searchField()->setAttributedPlaceholder(placeholderText(kStoreSearchPlaceholder));
  searchField()->setFont(zk_systemFontOfSize(kStoreSearchTextSize));
  searchField()->setTextColor(zk_blackColor());
  setImage(zk_tintedImageUsingColor(UIImage::imageNamed("ic_search_s"), zk_grayColor()), UISearchBarIconSearch, 0);
}

void LXStoreSearchBar::setUpAppearance() {
  static std::once_flag once;
  std::call_once(once, [] {
    UIAppearance<LXStoreSearchBar>::appearance()
        .set("searchFieldHeight", &LXStoreSearchBar::setSearchFieldHeight, kStoreSearchFieldHeight)
        .set("searchFieldBackgroundColor", &LXStoreSearchBar::setSearchFieldBackgroundColor, zk_whiteColor())
        .set("searchFieldBorderColor", &LXStoreSearchBar::setSearchFieldBorderColor, zk_lightGrayColor());
    UIAppearance<UITextField>::appearanceWhenContainedIn<LXStoreSearchBar>()
        .set("attributedPlaceholder", &UITextField::setAttributedPlaceholder, placeholderText(kStoreSearchPlaceholder))
        .set("font", &UITextField::setFont, zk_systemFontOfSize(kStoreSearchTextSize))
        .set("textColor", &UITextField::setTextColor, zk_blackColor());
  });
}

void LXStoreSearchBar::setSearchFieldHeight(double height) {
  noteAppearancePropertySet("searchFieldHeight");
  if (height == searchFieldHeight_) return;
  searchFieldHeight_ = height;
  setNeedsLayout();
}

void LXStoreSearchBar::setSearchFieldBackgroundColor(Ref<UIColor> color) {
  noteAppearancePropertySet("searchFieldBackgroundColor");
  if (sameColor(color, searchFieldBackgroundColor_)) return;
  searchFieldBackgroundColor_ = std::move(color);
  setNeedsLayout();
}

void LXStoreSearchBar::setSearchFieldBorderColor(Ref<UIColor> color) {
  noteAppearancePropertySet("searchFieldBorderColor");
  if (sameColor(color, searchFieldBorderColor_)) return;
  searchFieldBorderColor_ = std::move(color);
  setNeedsLayout();
}

void LXStoreSearchBar::layoutSubviews() {
  UISearchBar::layoutSubviews();
  constexpr double epsilon = std::numeric_limits<double>::epsilon();
  const CGSize size = bounds().size;
  if (searchFieldHeight_ < epsilon || size.height < epsilon || size.width < epsilon) {
    if (backgroundImage()) setBackgroundImage(nullptr);
    return;
  }
  const double s = UIScreen::mainScreen()->scale();
  const double p = 1 / s;
  const FieldPixels pixels = fieldPixels(s, searchFieldHeight_, size.height);
  Ref<UIColor> fill = searchFieldBackgroundColor_;
  Ref<UIColor> stroke = searchFieldBorderColor_;
  // Our search bar stretches its background image over the whole bar and has
  // no cap insets, so the pill is drawn at the bar's own size.
  setBackgroundImage(zk_imageWithSize(size, s, [&](CGContext& context, CGRect rect) {
    CGRect inset = CGRectInset(rect, p / 2, p / 2);
    CGRect field = CGRectMake(inset.origin.x, inset.origin.y + pixels.v * p, inset.size.width,
                              inset.size.height - 2 * pixels.v * p);
    CGPath path;
    path.addRoundedRect(field, pixels.r * p, pixels.r * p);
    context.addPath(path);
    if (fill) context.setFillColor(fill->CGColor());
    if (stroke) context.setStrokeColor(stroke->CGColor());
    context.setLineWidth(p);
    context.drawPath(kCGPathFillStroke);
  }));
}

Ref<LXSearchBar> LXSearchBar::create(CGRect frame) {
  auto bar = std::make_shared<LXSearchBar>(frame);
  bar->installSubviews();
  return bar;
}

LXSearchBar::LXSearchBar(CGRect frame) : LXStoreSearchBar(frame) { setUpAppearance(); }

void LXSearchBar::setUpAppearance() {
  static std::once_flag once;
  std::call_once(once, [] {
    auto isTextField = [](const UIResponder& r) { return dynamic_cast<const UITextField*>(&r) != nullptr; };
    auto isSearchBar = [](const UIResponder& r) { return dynamic_cast<const LXSearchBar*>(&r) != nullptr; };
    // Two containers, the bar and its toolbar, outrank the store bar's own
    // prompt, which asks for one.
    for (const ToolbarPlaceholder& toolbar : kToolbarPlaceholders) {
      const std::string toolbarClassName = toolbar.toolbarClassName;
      auto isToolbar = [toolbarClassName](const UIResponder& r) {
        const auto* view = dynamic_cast<const UIView*>(&r);
        return view && view->className() == toolbarClassName;
      };
      Ref<NSAttributedString> placeholder = placeholderText(toolbar.placeholderKey);
      UIAppearanceRules::add(typeid(UITextField), isTextField, {isSearchBar, isToolbar}, "attributedPlaceholder",
                             [placeholder](UIView& view) {
                               static_cast<UITextField&>(view).setAttributedPlaceholder(placeholder);
                             });
    }
  });
}
