#include "platform/uikit/LayoutPass.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/solver/Solver.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"

namespace {

using solver::Expression;
using solver::Strength;

// The priority a required constraint that cannot hold is retried at.
constexpr UILayoutPriority kBrokenRequiredPriority = 999;
// Rounds of re-measuring views whose height follows their solved width.
constexpr int kRemeasureRounds = 2;

Strength strengthFor(UILayoutPriority priority) {
  return priority >= UILayoutPriorityRequired ? Strength::required() : Strength::weighted(priority);
}

solver::Relation relationFor(NSLayoutRelation relation) {
  if (relation == NSLayoutRelationLessThanOrEqual) return solver::Relation::LessOrEqual;
  if (relation == NSLayoutRelationGreaterThanOrEqual) return solver::Relation::GreaterOrEqual;
  return solver::Relation::Equal;
}

// Where a constraint in the solve came from, for the log when it breaks.
struct Pending {
  solver::Constraint constraint;
  const NSLayoutConstraint* source = nullptr;
  const char* kind = nullptr;
  const UIView* view = nullptr;
};

bool sameConstraint(const solver::Constraint& a, const solver::Constraint& b) {
  if (a.relation() != b.relation() || !(a.strength() == b.strength())) return false;
  const Expression& x = a.expression();
  const Expression& y = b.expression();
  if (x.constant() != y.constant() || x.terms().size() != y.terms().size()) return false;
  for (size_t i = 0; i < x.terms().size(); ++i) {
    const solver::Term& s = x.terms()[i];
    const solver::Term& t = y.terms()[i];
    if (s.variable.identity() != t.variable.identity() || s.coefficient != t.coefficient) return false;
  }
  return true;
}

// The hash of everything but the constant when `withConstant` is false.
size_t hashConstraint(const solver::Constraint& c, bool withConstant = true) {
  auto mix = [](size_t seed, size_t value) { return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)); };
  size_t h = mix(std::hash<int>()(static_cast<int>(c.relation())),
                 withConstant ? std::hash<double>()(c.expression().constant()) : 0);
  h = mix(h, c.strength().isRequired() ? 1 : std::hash<double>()(c.strength().priority()));
  for (const solver::Term& t : c.expression().terms()) {
    h = mix(h, std::hash<const void*>()(t.variable.identity()));
    h = mix(h, std::hash<double>()(t.coefficient));
  }
  return h;
}

}  // namespace

// LayoutTreeState, which the headers declare for the whole program, holds a
// system: its type, and those it holds, need linkage too, so they are not in
// the anonymous namespace.
namespace layout_pass {

// One view or guide in the solve; positions are in the root's bounds space.
struct Item {
  solver::Variable left, top, width, height;
  UIView* view = nullptr;
  UILayoutGuide* guide = nullptr;
  size_t parent = SIZE_MAX;  // the item of the view that places it
  CGRect snapped = CGRectZero;
  // Whether the solve cannot move it (the laid-out root, or a view held by its
  // mask inside such a view), and where it is then, in root space.
  bool fixed = false;
  CGRect fixedRect = CGRectZero;
};

// The four unknowns of a view or guide; they live as long as it stays in the
// tree, so constraints kept in the solver between passes keep naming them.
struct Frame {
  solver::Variable left, top, width, height;
};

class System {
 public:
  System(UIView& root, bool fitting) : root_(root), fitting_(fitting) {}

  UIView& root() const { return root_; }

  // Gathers what the tree asks for; false when no constraint names anything in it.
  bool collect() {
    inTree_.clear();
    explicit_.clear();
    items_.clear();
    index_.clear();
    std::vector<UIView*> stack{&root_};
    std::vector<UIView*> order;
    while (!stack.empty()) {
      UIView* view = stack.back();
      stack.pop_back();
      order.push_back(view);
      inTree_.insert(view);
      const auto& children = view->subviews();
      for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(it->get());
    }
    for (UIView* view : order) {
      if (UIViewController* controller = view->viewController()) controller->updateLayoutGuideLengths();
    }
    // Subviews' constraints (mostly their own sizes) before the superview's
    // ties between them: the solver then meets sizes before chains and keeps
    // its rows short.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      UIView* view = *it;
      for (const Ref<NSLayoutConstraint>& c : view->constraints()) {
        if (reaches(c->firstItem()) && (!c->secondItem().isSet() || reaches(c->secondItem()))) explicit_.push_back(c);
      }
    }
    if (explicit_.empty()) {
      clear();
      return false;
    }
    addView(&root_);
    for (const Ref<NSLayoutConstraint>& c : explicit_) {
      addItem(c->firstItem());
      if (c->secondItem().isSet()) addItem(c->secondItem());
    }
    // Views and guides that left the tree take their unknowns with them.
    for (auto it = frames_.begin(); it != frames_.end();) {
      it = index_.count(it->first) ? std::next(it) : frames_.erase(it);
    }
    return true;
  }

  // Drops everything the solver holds.
  void clear() {
    solver_.reset();
    held_.clear();
    frames_.clear();
  }

  // Brings the solver to what the tree asks for now: constraints no longer
  // asked for leave, new ones come in, the rest stay as they are, so the
  // simplex moves only as far as the changes take it.
  void solve(CGSize rootSize, UILayoutPriority horizontal, UILayoutPriority vertical) {
    std::vector<Pending> pending;
    Item& root = items_[0];
    root.fixed = !fitting_;
    root.fixedRect = CGRectMake(0, 0, rootSize.width, rootSize.height);
    pending.push_back({root.left == 0.0, nullptr, "root", &root_});
    pending.push_back({root.top == 0.0, nullptr, "root", &root_});
    if (fitting_) {
      pending.push_back({(root.width == rootSize.width) | strengthFor(horizontal), nullptr, "fitting width", &root_});
      pending.push_back({(root.height == rootSize.height) | strengthFor(vertical), nullptr, "fitting height", &root_});
    } else {
      pending.push_back({root.width == rootSize.width, nullptr, "root", &root_});
      pending.push_back({root.height == rootSize.height, nullptr, "root", &root_});
    }
    for (const Ref<NSLayoutConstraint>& c : explicit_) {
      if (auto made = makeConstraint(*c)) pending.push_back({*made, c.get(), nullptr, nullptr});
    }
    for (size_t i = 1; i < items_.size(); ++i) {
      if (items_[i].view && items_[i].view->translatesAutoresizingMaskIntoConstraints()) translate(i, pending);
    }
    for (size_t i = 0; i < items_.size(); ++i) {
      UIView* view = items_[i].view;
      if (view && (i == 0 ? fitting_ : !view->translatesAutoresizingMaskIntoConstraints())) addContentSize(i, pending);
    }
    for (auto& [hash, bucket] : held_) {
      for (Held& held : bucket) held.wanted = false;
    }
    std::vector<const Pending*> fresh;
    std::vector<size_t> freshHashes;
    for (const Pending& p : pending) {
      size_t hash = hashConstraint(p.constraint);
      bool kept = false;
      if (auto bucket = held_.find(hash); bucket != held_.end()) {
        for (Held& held : bucket->second) {
          if (held.wanted || !sameConstraint(held.asked, p.constraint)) continue;
          held.wanted = kept = true;
          break;
        }
      }
      if (kept) continue;
      fresh.push_back(&p);
      freshHashes.push_back(hash);
    }
    // A constraint that differs from one going away only in its constant (a
    // moved constant, a changed intrinsic size) takes that one's place in the
    // solver: a dual simplex step instead of a removal and an addition.
    std::unordered_multimap<size_t, Held*> leaving;
    for (auto& [hash, bucket] : held_) {
      for (Held& held : bucket) {
        if (!held.wanted && held.inSolver && held.asked.identity() == held.given.identity()) {
          leaving.emplace(hashConstraint(held.asked, false), &held);
        }
      }
    }
    std::vector<Held> moved;
    if (!leaving.empty()) {
      size_t kept = 0;
      for (size_t i = 0; i < fresh.size(); ++i) {
        const solver::Constraint& wanted = fresh[i]->constraint;
        auto [from, to] = leaving.equal_range(hashConstraint(wanted, false));
        bool replaced = false;
        for (auto it = from; it != to; ++it) {
          Held& held = *it->second;
          if (held.wanted || solver_.replaceConstant(held.given, wanted) != solver::Status::Ok) continue;
          held.wanted = held.taken = true;
          moved.push_back(Held{wanted, wanted, true, true});
          replaced = true;
          break;
        }
        if (replaced) continue;
        fresh[kept] = fresh[i];
        freshHashes[kept++] = freshHashes[i];
      }
      fresh.resize(kept);
      freshHashes.resize(kept);
    }
    // Removals first: a changed constant must not meet its old self.
    for (auto bucket = held_.begin(); bucket != held_.end();) {
      auto& list = bucket->second;
      for (auto held = list.begin(); held != list.end();) {
        if (held->wanted && !held->taken) {
          ++held;
          continue;
        }
        if (!held->taken && held->inSolver) solver_.removeConstraint(held->given);
        held = list.erase(held);
      }
      bucket = list.empty() ? held_.erase(bucket) : std::next(bucket);
    }
    for (Held& held : moved) held_[hashConstraint(held.asked)].push_back(std::move(held));
    for (size_t i = 0; i < fresh.size(); ++i) {
      Held held{fresh[i]->constraint, fresh[i]->constraint, true, false};
      held.inSolver = add(*fresh[i], held.given);
      held_[freshHashes[i]].push_back(std::move(held));
    }
    solver_.updateVariables();
  }

  // Lets views whose height follows their width measure at the solved width.
  bool remeasure() {
    bool changed = false;
    for (size_t i = 1; i < items_.size(); ++i) {
      UIView* view = items_[i].view;
      if (!view || view->translatesAutoresizingMaskIntoConstraints()) continue;
      double width = items_[i].width.value();
      if (std::isfinite(width) && view->remeasureAtSolvedWidth(width)) changed = true;
    }
    return changed;
  }

  CGSize rootSize() const { return {items_[0].width.value(), items_[0].height.value()}; }

  // Sets the solved frames, parents before children, every edge on a pixel.
  void applyFrames(double scale) {
    auto snap = [scale](double v) { return std::round(v * scale) / scale; };
    bool reported = false;
    for (size_t i = 0; i < items_.size(); ++i) {
      Item& item = items_[i];
      double l = item.left.value(), t = item.top.value(), w = item.width.value(), h = item.height.value();
      if (!std::isfinite(l) || !std::isfinite(t) || !std::isfinite(w) || !std::isfinite(h)) {
        if (!reported) std::fprintf(stderr, "Auto Layout: a solved frame is not finite; it is left as it was\n");
        reported = true;
        item.snapped = i == 0 ? CGRectZero : items_[item.parent].snapped;
        continue;
      }
      double x0 = snap(l), y0 = snap(t);
      item.snapped = CGRectMake(x0, y0, std::max(0.0, snap(l + w) - x0), std::max(0.0, snap(t + h) - y0));
      if (i == 0) continue;
      const Item& parent = items_[item.parent];
      CGPoint origin = parent.view->bounds().origin;
      CGRect frame = item.snapped;
      frame.origin.x += origin.x - parent.snapped.origin.x;
      frame.origin.y += origin.y - parent.snapped.origin.y;
      if (item.guide) item.guide->setLayoutFrame(frame);
      else if (item.view->frame() != frame) item.view->setFrame(frame);
    }
  }

 private:
  bool reaches(const LayoutItem& item) const {
    if (!item.identity()) return false;
    Ref<UIView> owner = item.owningView();
    return owner && inTree_.count(owner.get());
  }

  // Adds the view after every ancestor below the root that is not in yet,
  // so parents always come before their children.
  size_t addView(UIView* view) {
    if (auto it = index_.find(view); it != index_.end()) return it->second;
    std::vector<UIView*> missing{view};
    size_t parent = SIZE_MAX;
    while (missing.back() != &root_) {
      UIView* up = missing.back()->superview().get();
      if (auto it = index_.find(up); it != index_.end()) {
        parent = it->second;
        break;
      }
      missing.push_back(up);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
      Item item;
      item.view = *it;
      item.parent = parent;
      parent = push(*it, std::move(item));
    }
    return parent;
  }

  size_t addItem(const LayoutItem& layoutItem) {
    if (Ref<UIView> view = layoutItem.view()) return addView(view.get());
    Ref<UILayoutGuide> guide = layoutItem.guide();
    if (auto it = index_.find(guide.get()); it != index_.end()) return it->second;
    Item item;
    item.guide = guide.get();
    item.parent = addView(guide->owningView().get());
    return push(guide.get(), std::move(item));
  }

  size_t push(const void* key, Item item) {
    const Frame& frame = frames_[key];
    item.left = frame.left;
    item.top = frame.top;
    item.width = frame.width;
    item.height = frame.height;
    index_.emplace(key, items_.size());
    items_.push_back(std::move(item));
    return items_.size() - 1;
  }

  const Item& itemFor(const LayoutItem& layoutItem) const {
    Ref<UIView> view = layoutItem.view();
    const void* key = view ? static_cast<const void*>(view.get()) : static_cast<const void*>(layoutItem.guide().get());
    return items_[index_.at(key)];
  }

  Expression attributeExpression(const Item& item, NSLayoutAttribute attribute) const {
    UIEdgeInsets m = item.view ? item.view->layoutMargins() : UIEdgeInsetsZero;
    const solver::Variable &l = item.left, &t = item.top, &w = item.width, &h = item.height;
    switch (attribute) {
      case NSLayoutAttributeLeft:
      case NSLayoutAttributeLeading: return l;
      case NSLayoutAttributeRight:
      case NSLayoutAttributeTrailing: return l + w;
      case NSLayoutAttributeTop: return t;
      case NSLayoutAttributeBottom: return t + h;
      case NSLayoutAttributeWidth: return w;
      case NSLayoutAttributeHeight: return h;
      case NSLayoutAttributeCenterX: return l + w * 0.5;
      case NSLayoutAttributeCenterY: return t + h * 0.5;
      case NSLayoutAttributeLastBaseline: {
        double offset = item.view ? item.view->lastBaselineOffsetFromBottom() : 0;
        return t + h - (std::isfinite(offset) ? offset : 0.0);
      }
      case NSLayoutAttributeFirstBaseline: {
        double offset = item.view ? item.view->firstBaselineOffsetFromTop() : UIViewNoIntrinsicMetric;
        if (std::isfinite(offset) && offset >= 0) return t + offset;
        return t + h;
      }
      case NSLayoutAttributeLeftMargin:
      case NSLayoutAttributeLeadingMargin: return l + m.left;
      case NSLayoutAttributeRightMargin:
      case NSLayoutAttributeTrailingMargin: return l + w - m.right;
      case NSLayoutAttributeTopMargin: return t + m.top;
      case NSLayoutAttributeBottomMargin: return t + h - m.bottom;
      case NSLayoutAttributeCenterXWithinMargins: return l + m.left + (w - m.left - m.right) * 0.5;
      case NSLayoutAttributeCenterYWithinMargins: return t + m.top + (h - m.top - m.bottom) * 0.5;
      case NSLayoutAttributeNotAnAttribute: break;
    }
    return 0.0;
  }

  std::optional<solver::Constraint> makeConstraint(const NSLayoutConstraint& c) const {
    Expression lhs = attributeExpression(itemFor(c.firstItem()), c.firstAttribute());
    Expression rhs = c.constant();
    if (c.secondItem().isSet() && c.secondAttribute() != NSLayoutAttributeNotAnAttribute) {
      rhs += attributeExpression(itemFor(c.secondItem()), c.secondAttribute()) * c.multiplier();
    }
    return solver::Constraint(lhs, relationFor(c.relation()), rhs, strengthFor(c.priority()));
  }

  // Holds a view where its frame and autoresizing mask put it as its
  // superview changes size, the way resizing the superview would move it.
  void translate(size_t index, std::vector<Pending>& pending) {
    Item& item = items_[index];
    const Item& parent = items_[item.parent];
    UIView& view = *item.view;
    UIView& superview = *parent.view;
    CGRect f = view.frame();
    CGRect b = superview.bounds();
    if (parent.fixed) {
      // Constants instead of ties to the parent: a deep tree of such views
      // then costs the solver one short row each, not a chain.
      item.fixed = true;
      item.fixedRect = CGRectMake(parent.fixedRect.origin.x - b.origin.x + f.origin.x,
                                  parent.fixedRect.origin.y - b.origin.y + f.origin.y, f.size.width, f.size.height);
      pending.push_back({item.left == item.fixedRect.origin.x, nullptr, "autoresizing", &view});
      pending.push_back({item.width == item.fixedRect.size.width, nullptr, "autoresizing", &view});
      pending.push_back({item.top == item.fixedRect.origin.y, nullptr, "autoresizing", &view});
      pending.push_back({item.height == item.fixedRect.size.height, nullptr, "autoresizing", &view});
      return;
    }
    uint64_t mask = superview.autoresizesSubviews() ? view.autoresizingMask() : 0;
    auto axis = [&](bool flexLead, bool flexSize, bool flexTrail, double lead, double size, double superSize,
                    const solver::Variable& position, const solver::Variable& length, const solver::Variable& parentPosition,
                    const solver::Variable& parentLength, double boundsOrigin) {
      double trail = superSize - lead - size;
      double total = (flexLead ? lead : 0) + (flexSize ? size : 0) + (flexTrail ? trail : 0);
      int count = int(flexLead) + int(flexSize) + int(flexTrail);
      auto share = [&](bool flexible, double part) {
        if (!flexible) return 0.0;
        return total > 0 ? part / total : 1.0 / count;
      };
      Expression growth = Expression(parentLength) - superSize;
      pending.push_back({position == parentPosition - boundsOrigin + lead + growth * share(flexLead, lead), nullptr,
                         "autoresizing", &view});
      pending.push_back({length == size + growth * share(flexSize, size), nullptr, "autoresizing", &view});
    };
    axis(mask & UIViewAutoresizingFlexibleLeftMargin, mask & UIViewAutoresizingFlexibleWidth,
         mask & UIViewAutoresizingFlexibleRightMargin, f.origin.x, f.size.width, b.size.width, item.left, item.width,
         parent.left, parent.width, b.origin.x);
    axis(mask & UIViewAutoresizingFlexibleTopMargin, mask & UIViewAutoresizingFlexibleHeight,
         mask & UIViewAutoresizingFlexibleBottomMargin, f.origin.y, f.size.height, b.size.height, item.top, item.height,
         parent.top, parent.height, b.origin.y);
  }

  void addContentSize(size_t index, std::vector<Pending>& pending) const {
    const Item& item = items_[index];
    UIView& view = *item.view;
    CGSize size = view.intrinsicContentSize();
    auto axis = [&](double value, const solver::Variable& length, UILayoutConstraintAxis a) {
      if (!std::isfinite(value) || value < 0) return;  // no intrinsic metric on this axis
      pending.push_back({(length <= value) | strengthFor(view.contentHuggingPriorityForAxis(a)), nullptr, "hugging", &view});
      pending.push_back({(length >= value) | strengthFor(view.contentCompressionResistancePriorityForAxis(a)), nullptr,
                         "compression resistance", &view});
    };
    axis(size.width, item.width, UILayoutConstraintAxisHorizontal);
    axis(size.height, item.height, UILayoutConstraintAxisVertical);
  }

  // Required constraints that cannot hold are logged and kept at just below
  // required; content-size ones come last, so they are the ones that give way.
  // Answers whether the constraint (or its weaker stand-in, left in `given`) is in.
  bool add(const Pending& p, solver::Constraint& given) {
    solver::Status status = solver_.addConstraint(p.constraint);
    if (status == solver::Status::UnsatisfiableConstraint) {
      std::fprintf(stderr, "Auto Layout: unable to satisfy %s; kept at priority %g instead\n", describe(p).c_str(),
                   kBrokenRequiredPriority);
      given = p.constraint.withStrength(Strength::weighted(kBrokenRequiredPriority));
      status = solver_.addConstraint(given);
    }
    if (status != solver::Status::Ok) {
      std::fprintf(stderr, "Auto Layout: dropped %s (%s)\n", describe(p).c_str(), solver::statusName(status));
    }
    return status == solver::Status::Ok;
  }

  static std::string describe(const Pending& p) {
    if (p.source) return p.source->description();
    return std::string("the ") + p.kind + " constraint of " + p.view->description();
  }

  UIView& root_;
  bool fitting_;
  std::unordered_set<const UIView*> inTree_;
  std::vector<Ref<NSLayoutConstraint>> explicit_;
  std::vector<Item> items_;
  std::unordered_map<const void*, size_t> index_;
  // What the solver holds between passes: each constraint as the tree asked
  // for it, as it was given (a broken required one weaker), keyed by its hash.
  struct Held {
    solver::Constraint asked;
    solver::Constraint given;
    bool wanted;
    bool inSolver;
    bool taken = false;  // its place in the solver went to a new constant
  };
  std::unordered_map<size_t, std::vector<Held>> held_;
  std::unordered_map<const void*, Frame> frames_;
  solver::Solver solver_;
};

}  // namespace layout_pass

namespace {

bool solving = false;

}  // namespace

class LayoutTreeState {
 public:
  explicit LayoutTreeState(UIView& root) : system(root, false) {}
  layout_pass::System system;
};

UIView* LayoutPass::rootOf(UIView& view) {
  if (view.rootEpoch_ == shapeEpoch_) return view.cachedRoot_;
  UIView* root = &view;
  while (root->superview_ && root->rootEpoch_ != shapeEpoch_) root = root->superview_;
  if (root->rootEpoch_ == shapeEpoch_) root = root->cachedRoot_;
  view.cachedRoot_ = root;
  view.rootEpoch_ = shapeEpoch_;
  return root;
}

void LayoutPass::settleMovedViews() {
  if (movedViews_.empty()) return;
  // Each walk up stops at a view an earlier walk passed, so a deep tree built
  // a view at a time settles in one pass over it.
  std::unordered_map<const UIView*, UIView*> rootOf;
  std::vector<UIView*> path;
  for (UIView* view : movedViews_) {
    path.clear();
    UIView* at = view;
    UIView* root = nullptr;
    for (;;) {
      if (auto known = rootOf.find(at); known != rootOf.end()) {
        root = known->second;
        break;
      }
      path.push_back(at);
      if (!at->superview_) {
        root = at;
        break;
      }
      at = at->superview_;
    }
    for (UIView* passed : path) rootOf.emplace(passed, root);
    root->constraintsDirty_ = true;
  }
  movedViews_.clear();
}

bool LayoutPass::isSolving() { return solving; }

void LayoutPass::layOutTreeIfNeeded(UIView& view) {
  if (solving) return;
  UIView* root = rootOf(view);
  settleMovedViews();
  if (!root->constraintsDirty_ && root->layoutState_ && root->solvedSize_ == root->bounds().size) return;
  Ref<UIView> keep = root->selfAs<UIView>();
  solving = true;
  root->updateConstraintsIfNeeded();
  root->solvedSize_ = root->bounds().size;
  root->constraintsDirty_ = false;
  if (!root->layoutState_) root->layoutState_ = std::make_shared<LayoutTreeState>(*root);
  layout_pass::System& system = root->layoutState_->system;
  if (system.collect()) {
    for (int round = 0;; ++round) {
      system.solve(root->bounds().size, UILayoutPriorityRequired, UILayoutPriorityRequired);
      if (round == kRemeasureRounds || !system.remeasure()) break;
    }
    system.applyFrames(UIScreen::mainScreen()->scale());
  } else {
    system.clear();
  }
  // What the pass itself stirred up (labels measured at their solved widths)
  // is already in this answer.
  root->constraintsDirty_ = false;
  solving = false;
}

CGSize LayoutPass::fittingSize(const UIView& view, CGSize target, UILayoutPriority horizontal, UILayoutPriority vertical) {
  UIView& root = const_cast<UIView&>(view);  // measuring only reads the tree
  root.updateConstraintsIfNeeded();
  layout_pass::System system(root, true);
  if (!system.collect()) {
    CGSize intrinsic = view.intrinsicContentSize();
    return {intrinsic.width >= 0 ? intrinsic.width : target.width, intrinsic.height >= 0 ? intrinsic.height : target.height};
  }
  for (int round = 0;; ++round) {
    system.solve(target, horizontal, vertical);
    if (round == kRemeasureRounds || !system.remeasure()) break;
  }
  return system.rootSize();
}
