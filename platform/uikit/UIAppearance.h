#pragma once

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/uikit/UIView.h"

// Class-wide defaults for view properties, applied to a view when it enters
// a window. Of the defaults that match a view, one for a subclass beats one
// for its base; for the same class, one limited to containers beats the plain
// one (more containers beat fewer); among equals the later setting wins. A
// property the view's own code set is never overridden. Main thread only.
class UIAppearanceRules {
 public:
  // Whether the responder (a view or a view controller) is of the class.
  using ClassTest = std::function<bool(const UIResponder&)>;

  // Records `apply` for views passing `isTarget` whose ancestors pass
  // `containers` in order, innermost first (gaps allowed).
  static void add(const std::type_info& targetClass, ClassTest isTarget, std::vector<ClassTest> containers,
                  const std::string& property, std::function<void(UIView&)> apply);
  // Applies the winning default of every property to the view.
  static void applyTo(UIView& view);
  // True while defaults are being applied, so that setters do not take them
  // for the view's own settings.
  static bool isApplying();
  // Forgets every rule (tests).
  static void removeAll();
  // Levels of inheritance below a root class, the deepest path counted.
  static int classDepth(const std::type_info& type);
};

// The proxy of class T (optionally limited to views inside containers): what
// is set on it becomes the default of every T and subclass of T.
//   UIAppearance<UISwitch>::appearance().set("onTintColor", &UISwitch::setOnTintColor, green);
template <class T>
class UIAppearance {
 public:
  static UIAppearance appearance() { return UIAppearance({}); }
  // Inside a view or controller of class C1 (the nearest), itself inside C2 ...
  template <class... Containers>
  static UIAppearance appearanceWhenContainedIn() {
    return UIAppearance({isA<Containers>()...});
  }

  // `property` names what `setter` sets; the view's setter reports the same
  // name through UIView::noteAppearancePropertySet.
  template <class Owner, class Value, class Given>
  const UIAppearance& set(const std::string& property, void (Owner::*setter)(Value), Given value) const {
    static_assert(std::is_base_of_v<Owner, T>, "the setter belongs to the class or a base");
    std::decay_t<Value> stored = value;
    UIAppearanceRules::add(typeid(T), isA<T>(), containers_, property, [setter, stored](UIView& view) {
      (dynamic_cast<Owner&>(view).*setter)(stored);
    });
    return *this;
  }

 private:
  explicit UIAppearance(std::vector<UIAppearanceRules::ClassTest> containers) : containers_(std::move(containers)) {}
  template <class C>
  static UIAppearanceRules::ClassTest isA() {
    return [](const UIResponder& r) { return dynamic_cast<const C*>(&r) != nullptr; };
  }

  std::vector<UIAppearanceRules::ClassTest> containers_;
};
