/*
 * Keeps one process-wide list of default property setters and, for a given view, runs at most one
 * per property. Adding a rule stores the inheritance depth of its target class; applying ranks the
 * matching rules by that depth, then by container count, then by order of arrival. The list and
 * the applying flag have no lock, which is why adding and applying both check for the main thread.
 */
#include "platform/uikit/UIAppearance.h"

#include <cxxabi.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_map>
#include <typeindex>

#include "platform/uikit/MainThreadGuard.h"
#include "platform/uikit/UIViewController.h"

namespace {

struct Rule {
  int depth;
  UIAppearanceRules::ClassTest isTarget;
  std::vector<UIAppearanceRules::ClassTest> containers;
  std::string property;
  std::function<void(UIView&)> apply;
  uint64_t order;
};

std::vector<Rule>& rules() {
  static std::vector<Rule> all;
  return all;
}

bool applying = false;
uint64_t nextOrder = 0;

// Whether the ancestors of the view pass the tests in order, nearest first;
// a view's controller stands at the same place as its view.
bool containedIn(const UIView& view, const std::vector<UIAppearanceRules::ClassTest>& containers) {
  size_t next = 0;
  // Starts at the superview, so a view is not its own container. An ancestor passes at most one
  // test, even if it would also pass the next.
  for (Ref<UIView> v = view.superview(); v && next < containers.size(); v = v->superview()) {
    bool matched = containers[next](*v);
    if (!matched && v->viewController()) matched = containers[next](*v->viewController());
    if (matched) ++next;
  }
  return next == containers.size();
}

}  // namespace

int UIAppearanceRules::classDepth(const std::type_info& type) {
  static std::unordered_map<std::type_index, int> known;
  if (auto it = known.find(type); it != known.end()) return it->second;
  int depth = 0;
  // A class with a single public, non-virtual base has the first kind of type info, other derived
  // classes the second. A root class matches neither and stays at 0.
  if (auto single = dynamic_cast<const abi::__si_class_type_info*>(&type)) {
    depth = 1 + classDepth(*single->__base_type);
  } else if (auto multiple = dynamic_cast<const abi::__vmi_class_type_info*>(&type)) {
    int deepest = 0;
    for (unsigned i = 0; i < multiple->__base_count; ++i)
      deepest = std::max(deepest, classDepth(*multiple->__base_info[i].__base_type));
    depth = 1 + deepest;
  }
  known.emplace(type, depth);
  return depth;
}

void UIAppearanceRules::add(const std::type_info& targetClass, ClassTest isTarget, std::vector<ClassTest> containers,
                            const std::string& property, std::function<void(UIView&)> apply) {
  requireMainThread("UIAppearanceRules::add");
  rules().push_back({classDepth(targetClass), std::move(isTarget), std::move(containers), property, std::move(apply),
                     nextOrder++});
}

void UIAppearanceRules::applyTo(UIView& view) {
  requireMainThread("UIAppearanceRules::applyTo");
  if (rules().empty()) return;
  std::map<std::string, const Rule*> winners;
  // Tuples compare left to right: depth 3 without containers beats depth 2 with two.
  auto rank = [](const Rule& r) { return std::make_tuple(r.depth, r.containers.size(), r.order); };
  for (const Rule& rule : rules()) {
    if (view.isAppearancePropertySet(rule.property)) continue;
    if (!rule.isTarget(view) || !containedIn(view, rule.containers)) continue;
    const Rule*& best = winners[rule.property];
    if (!best || rank(*best) < rank(rule)) best = &rule;
  }
  if (winners.empty()) return;
  // Copies: a setter may add rules of its own, moving the vector.
  std::vector<std::function<void(UIView&)>> calls;
  for (const auto& [property, rule] : winners) calls.push_back(rule->apply);
  // The earlier value is restored, not false, so a nested applyTo leaves the flag true for the
  // outer one's remaining calls.
  bool outer = applying;
  applying = true;
  for (const auto& call : calls) call(view);
  applying = outer;
}

bool UIAppearanceRules::isApplying() { return applying; }

void UIAppearanceRules::removeAll() { rules().clear(); }
