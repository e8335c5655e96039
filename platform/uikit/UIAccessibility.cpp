/*
 * Gives views names and finds views by name. Labels set from outside sit in one process-wide table
 * keyed by view address and guarded by its mutex; the label lookup reads it first, and the text
 * lookup builds on that. The two window searches share one path: gather the matching views front
 * to back, drop those nested in another match, then filter by position or by a hit test.
 */
#include "platform/uikit/UIAccessibility.h"

#include <mutex>
#include <unordered_map>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITextField.h"

namespace {

// Labels set from outside, by view; a view's entry goes when the view dies.
struct LabelTable {
  std::mutex mutex;
  std::unordered_map<const UIView*, std::string> labels;
};

LabelTable& labelTable() {
  // Never destroyed: views die during static destruction too.
  static auto* table = new LabelTable;
  return *table;
}

// Judges the view alone; collect() covers the views above it by not descending into one that
// fails. An alpha of exactly 0.01 counts as not shown.
bool isShown(const UIView& view) { return !view.isHidden() && view.alpha() > 0.01; }

// A view contains itself here, so a caller that means strict nesting must rule out equality first.
bool contains(const UIView* outer, const UIView* inner) {
  if (inner == outer) return true;
  for (Ref<UIView> v = inner->superview(); v; v = v->superview())
    if (v.get() == outer) return true;
  return false;
}

// Subviews go in before the view that holds them, last subview first, so the result runs front to
// back.
void collect(UIView& view, std::string_view text, std::vector<UIView*>& found) {
  if (!isShown(view)) return;
  const auto& subviews = view.subviews();
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) collect(**it, text, found);
  if (UIAccessibilityTextOfView(view) == text) found.push_back(&view);
}

}  // namespace

void UIAccessibilitySetLabel(UIView& view, std::string label) {
  LabelTable& table = labelTable();
  std::lock_guard lock(table.mutex);
  auto it = table.labels.find(&view);
  if (label.empty()) {
    if (it != table.labels.end()) table.labels.erase(it);
    return;
  }
  if (it != table.labels.end()) {
    it->second = std::move(label);
    return;
  }
  table.labels.emplace(&view, std::move(label));
  const UIView* key = &view;
  // The handler captures only the address, so it does not keep the view alive. It takes the entry
  // away before a later view at the same address could inherit the label. A label cleared and set
  // again adds a second handler, whose erase then finds nothing.
  view.addDeallocationHandler([key] {
    LabelTable& t = labelTable();
    std::lock_guard l(t.mutex);
    t.labels.erase(key);
  });
}

std::string UIAccessibilityLabelOfView(const UIView& view) {
  {
    // The inner block releases the mutex before accessibilityLabel() runs below. The mutex is not
    // recursive, so an override that asks for a label would otherwise lock it twice.
    LabelTable& table = labelTable();
    std::lock_guard lock(table.mutex);
    if (auto it = table.labels.find(&view); it != table.labels.end()) return it->second;
  }
  if (const auto* labelled = dynamic_cast<const UIAccessibilityLabelled*>(&view)) return labelled->accessibilityLabel();
  return {};
}

std::string UIAccessibilityTextOfView(const UIView& view) {
  std::string text = UIAccessibilityLabelOfView(view);
  if (!text.empty()) return text;
  // A button ends the search here even when its title is empty.
  if (const auto* button = dynamic_cast<const UIButton*>(&view)) return button->currentTitle();
  if (const auto* label = dynamic_cast<const UILabel*>(&view)) return label->text();
  // An empty field is known by the prompt it shows.
  if (const auto* field = dynamic_cast<const UITextField*>(&view); field && field->text().empty())
    return field->attributedPlaceholder() ? field->attributedPlaceholder()->string() : field->placeholder();
  return {};
}

// Only isHidden() is tested, so a fully transparent view can still be found, unlike in the text
// searches.
UIView* UIAccessibilityFindViewWithLabel(UIView& root, std::string_view label) {
  if (root.isHidden()) return nullptr;
  if (UIAccessibilityLabelOfView(root) == label) return &root;
  const auto& subviews = root.subviews();
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
    if (UIView* found = UIAccessibilityFindViewWithLabel(**it, label)) return found;
  return nullptr;
}

namespace {

// The outermost of nested views with the text: a button and its own title
// label are one thing to a user.
std::vector<UIView*> outermostWithText(UIView& window, std::string_view text) {
  std::vector<UIView*> all;
  collect(window, text, all);
  std::vector<UIView*> found;
  for (UIView* view : all) {
    bool nested = false;
    // With a button "Buy" and its title label "Buy", `all` is {label, button}; the button contains
    // the label, so only the button stays.
    for (UIView* other : all) nested = nested || (other != view && contains(other, view));
    if (!nested) found.push_back(view);
  }
  return found;
}

}  // namespace

std::vector<Ref<UIView>> UIAccessibilityFindVisibleViewsWithText(UIView& window, std::string_view text) {
  std::vector<Ref<UIView>> shown;
  for (UIView* view : outermostWithText(window, text)) {
    const CGRect frame = view->convertRectToView(view->bounds(), &window);
    if (CGRectIntersectsRect(frame, window.bounds())) shown.push_back(view->selfAs<UIView>());
  }
  return shown;
}

std::vector<Ref<UIView>> UIAccessibilityFindTouchableViewsWithText(UIView& window, std::string_view text) {
  // Views that take the touch themselves come before text reached through a
  // view that holds it (a label on a cell).
  std::vector<Ref<UIView>> taking, holding;
  const CGRect area = window.bounds();
  for (UIView* view : outermostWithText(window, text)) {
    const CGRect frame = view->convertRectToView(view->bounds(), &window);
    const CGPoint centre{CGRectGetMidX(frame), CGRectGetMidY(frame)};
    // The centre decides, not the overlap: in a window 320 wide, a view at x 300 with width 60 has
    // its centre at 330 and is skipped, though the visible search can return it.
    if (frame.size.width <= 0 || frame.size.height <= 0 || !CGRectContainsPoint(area, centre)) continue;
    UIView* hit = window.hitTest(centre, nullptr);
    if (!hit) continue;
    if (contains(view, hit)) taking.push_back(view->selfAs<UIView>());
    // A touch that only the window itself takes reaches nothing.
    else if (hit != &window && contains(hit, view)) holding.push_back(view->selfAs<UIView>());
  }
  taking.insert(taking.end(), holding.begin(), holding.end());
  return taking;
}
