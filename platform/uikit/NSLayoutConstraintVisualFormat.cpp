// The visual format: "H:|-8-[a(>=45)]-(==b@200)-[b(==a)]-|".
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIView.h"

namespace {

// Standard spacing between siblings and to the superview's edge.
constexpr double kStandardSpacing = 8;
// A lone "-" takes this value next to "|" and kStandardSpacing between views: "H:|-[a]-[b]" puts a
// 20 from the edge and b 8 after a.
constexpr double kStandardEdgeSpacing = 20;

// One relation with its object and priority, as in ">=45@750". The object is either `constant` or
// `view`; when a view is named, `constant` stays 0. The defaults mean "equal to 0, required",
// which forEachSpacing relies on for views that touch.
struct Predicate {
  NSLayoutRelation relation = NSLayoutRelationEqual;
  double constant = 0;
  LayoutItem view;  // set when the object is a view
  UILayoutPriority priority = UILayoutPriorityRequired;
};

// What stands between two elements, in one of three states: nothing, a lone "-", or a list of
// predicates between two dashes.
struct Connection {
  bool present = false;   // false: the next element follows with no "-" between
  bool standard = false;  // a lone "-"
  std::vector<Predicate> predicates;
};

// A one-pass recursive descent parser that emits constraints while it reads, so a failure halfway
// leaves some in the output and the caller has to drop them. Position and alignments are not
// reset, so an instance serves one parse. It keeps references to the format, metrics and views,
// which must outlive it.
class VisualFormatParser {
 public:
  VisualFormatParser(const std::string& format, uint64_t options, const NSLayoutConstraint::Metrics& metrics,
                     const NSLayoutConstraint::Views& views)
      : s_(format), options_(options), metrics_(metrics), views_(views) {}

  bool parse(std::vector<Ref<NSLayoutConstraint>>& out) {
    out_ = &out;
    skipSpaces();
    if (lookingAt("H:")) pos_ += 2;
    else if (lookingAt("V:")) pos_ += 2, vertical_ = true;
    // Bits above 15 are masked off and ignored. A bit inside the mask that names no alignment,
    // such as 1 << 7 for Width, fails the parse.
    uint64_t alignment = options_ & NSLayoutFormatAlignmentMask;
    for (int a = 0; a <= 20; ++a) {
      if (!(alignment & (uint64_t(1) << a))) continue;
      bool alongY = a == NSLayoutAttributeTop || a == NSLayoutAttributeBottom || a == NSLayoutAttributeCenterY ||
                    a == NSLayoutAttributeLastBaseline || a == NSLayoutAttributeFirstBaseline;
      bool alongX = a == NSLayoutAttributeLeft || a == NSLayoutAttributeRight || a == NSLayoutAttributeLeading ||
                    a == NSLayoutAttributeTrailing || a == NSLayoutAttributeCenterX;
      if (!(alongX || alongY)) return fail("the options hold an unknown alignment");
      // Alignment must run across the format's axis. In an "H:" format vertical_ is false, so
      // AlignAllTop passes while AlignAllLeading, with alongY also false, is refused.
      if (alongY == vertical_) return fail("an alignment option runs along the format's own axis");
      alignments_.push_back(NSLayoutAttribute(a));
    }
    skipSpaces();
    bool leadingEdge = false;
    Connection leading;
    if (peek() == '|') {
      ++pos_;
      leadingEdge = true;
      // The connection after the opening "|" is kept until the first view is known, since the edge
      // constraint needs both.
      if (!parseConnection(leading)) return false;
    }
    std::optional<LayoutItem> previous;
    while (true) {
      skipSpaces();
      if (peek() != '[') return fail(previous ? "expected a view or '|'" : "expected a view");
      LayoutItem view;
      if (!parseView(view)) return false;
      if (!previous && leadingEdge && !edge(leading, view, true)) return false;
      if (previous) {
        // pending_ was read after the previous view and can be used now that both neighbours are
        // known.
        if (!space(pending_, *previous, view)) return false;
        align(*previous, view);
      }
      previous = view;
      Connection next;
      if (!parseConnection(next)) return false;
      skipSpaces();
      if (peek() == '|') {
        ++pos_;
        if (!edge(next, view, false)) return false;
        skipSpaces();
        if (pos_ != s_.size()) return fail("unexpected text after '|'");
        return true;
      }
      if (pos_ == s_.size()) {
        // Reached by "[a]-8-", where the connection is complete but no view or "|" follows.
        if (next.present) return fail("a connection leads nowhere");
        return true;
      }
      pending_ = std::move(next);
    }
  }

  const std::string& error() const { return error_; }

 private:
  // The end of the text reads as '\0', which matches no token, so callers need no bounds check
  // before comparing.
  char peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }
  // compare throws if pos_ lies beyond the end, so pos_ may only advance over text that was
  // matched. A tail shorter than `text` just compares unequal.
  bool lookingAt(const char* text) const { return s_.compare(pos_, std::char_traits<char>::length(text), text) == 0; }
  void skipSpaces() {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
  }

  // A name as errors quote it: long ones cut, so a hostile format cannot flood the log.
  static std::string quoted(const std::string& name) {
    constexpr size_t kLongest = 40;
    return "'" + (name.size() > kLongest ? name.substr(0, kLongest) + "..." : name) + "'";
  }

  // The offset is taken from pos_, so callers that have already read a bad name move back to its
  // start before failing. Returning false lets them write `return fail(...)`.
  bool fail(const std::string& why) {
    error_ = why + " at offset " + std::to_string(pos_);
    return false;
  }

  // Nothing is consumed when no name starts here, so the caller can try another reading at the
  // same place.
  std::optional<std::string> parseName() {
    size_t start = pos_;
    if (!(std::isalpha(static_cast<unsigned char>(peek())) || peek() == '_')) return std::nullopt;
    while (std::isalnum(static_cast<unsigned char>(peek())) || peek() == '_') ++pos_;
    return s_.substr(start, pos_ - start);
  }

  std::optional<double> parseNumber() {
    const char* begin = s_.c_str() + pos_;
    // strtod alone would skip spaces and accept words such as "inf" or "nan", which could be
    // metric names, so the first character is checked before calling it. "-inf" still gets past
    // this and is stopped by the isfinite test.
    if (!(std::isdigit(static_cast<unsigned char>(*begin)) || *begin == '-' || *begin == '+' || *begin == '.')) {
      return std::nullopt;
    }
    char* end = nullptr;
    double value = std::strtod(begin, &end);
    if (end == begin || !std::isfinite(value)) return std::nullopt;
    // strtod stops at the first character that cannot continue the number, so the closing dash in
    // "8-[b]" is left for parseConnection. A sign is part of the number: "[a]--8-[b]" gives -8, an
    // overlap of 8.
    pos_ += size_t(end - begin);
    return value;
  }

  // A number or a metric's name.
  bool parseConstant(double& value, const char* what) {
    if (std::optional<double> number = parseNumber()) {
      value = *number;
      return true;
    }
    size_t start = pos_;
    std::optional<std::string> name = parseName();
    if (!name) return fail(std::string("expected ") + what);
    auto it = metrics_.find(*name);
    if (it == metrics_.end()) {
      pos_ = start;
      return fail("unknown metric " + quoted(*name));
    }
    if (!std::isfinite(it->second)) return fail("metric " + quoted(*name) + " is not finite");
    value = it->second;
    return true;
  }

  bool parsePredicate(Predicate& p, bool viewsAllowed) {
    skipSpaces();
    if (lookingAt("==")) pos_ += 2;
    else if (lookingAt("<=")) pos_ += 2, p.relation = NSLayoutRelationLessThanOrEqual;
    else if (lookingAt(">=")) pos_ += 2, p.relation = NSLayoutRelationGreaterThanOrEqual;
    skipSpaces();
    size_t start = pos_;
    std::optional<std::string> name = parseName();
    // A metric wins over a view of the same name. In that case, or when no name was read, the else
    // branch goes back and lets parseConstant read the object again.
    if (name && !metrics_.count(*name)) {
      auto it = views_.find(*name);
      // In a connection a view cannot be a distance, so its name is reported as an unknown metric
      // even if `views_` has it.
      if (it == views_.end() || !viewsAllowed) {
        pos_ = start;
        return fail(viewsAllowed ? "unknown metric or view " + quoted(*name) : "unknown metric " + quoted(*name));
      }
      p.view = it->second;
    } else {
      pos_ = start;
      if (!parseConstant(p.constant, "a number, metric or view")) return false;
    }
    skipSpaces();
    if (peek() == '@') {
      ++pos_;
      skipSpaces();
      if (!parseConstant(p.priority, "a priority")) return false;
      // Out of range is a parse error here, whereas setPriority would clamp it without a word.
      if (p.priority < 1 || p.priority > UILayoutPriorityRequired) return fail("a priority outside 1-1000");
    }
    return true;
  }

  // "(p, p, ...)" or a single predicate without parentheses.
  bool parsePredicates(std::vector<Predicate>& list, bool viewsAllowed) {
    // "(>=45, <=100@750)" gives two predicates, each with its own priority. Empty parentheses
    // fail, because a predicate is read before ")" is looked for.
    if (peek() != '(') {
      Predicate p;
      if (!parsePredicate(p, viewsAllowed)) return false;
      list.push_back(p);
      return true;
    }
    ++pos_;
    while (true) {
      Predicate p;
      if (!parsePredicate(p, viewsAllowed)) return false;
      list.push_back(p);
      skipSpaces();
      if (peek() == ',') {
        ++pos_;
        continue;
      }
      if (peek() == ')') {
        ++pos_;
        return true;
      }
      return fail("expected ',' or ')'");
    }
  }

  bool parseConnection(Connection& c) {
    skipSpaces();
    // No dash is a valid result: `present` stays false and the neighbours will touch.
    if (peek() != '-') return true;
    ++pos_;
    c.present = true;
    skipSpaces();
    // A bracket or edge right after the dash means standard spacing, and this one dash is the
    // whole connection. Anything else must be a predicate list closed by a second dash.
    if (peek() == '[' || peek() == '|') {
      c.standard = true;
      return true;
    }
    if (!parsePredicates(c.predicates, false)) return false;
    skipSpaces();
    if (peek() != '-') return fail("expected '-'");
    ++pos_;
    return true;
  }

  bool parseView(LayoutItem& view) {
    ++pos_;  // '['
    skipSpaces();
    size_t start = pos_;
    std::optional<std::string> name = parseName();
    if (!name) return fail("expected a view name");
    auto it = views_.find(*name);
    // A name whose view or guide is null or already gone is treated like one that was not given.
    if (it == views_.end() || !it->second.identity()) {
      pos_ = start;
      return fail("unknown view " + quoted(*name));
    }
    view = it->second;
    skipSpaces();
    std::vector<Predicate> sizes;
    if (peek() == '(' && !parsePredicates(sizes, true)) return false;
    skipSpaces();
    if (peek() != ']') return fail("expected ']'");
    ++pos_;
    NSLayoutAttribute dimension = vertical_ ? NSLayoutAttributeHeight : NSLayoutAttributeWidth;
    // Sizes follow the format's axis: in "H:" the view "[a(>=45)]" gives a.Width >= 45, and
    // "[b(==a)]" gives b.Width == a.Width. They are emitted once "]" has been seen, ahead of the
    // spacing around the view.
    for (const Predicate& p : sizes) {
      emit(view, dimension, p.relation, p.view, p.view.isSet() ? dimension : NSLayoutAttributeNotAnAttribute,
           p.constant, p.priority);
    }
    return true;
  }

  // The connection between the superview's edge and the first or last view.
  bool edge(const Connection& c, const LayoutItem& view, bool leading) {
    Ref<UIView> owner = view.owningView();
    // For a view, "|" is its superview. A guide lies inside its owning view, so there "|" is that
    // view itself.
    Ref<UIView> superview = view.view() ? owner->superview() : owner;
    if (!superview) return fail("'|' names the superview of a view that has none");
    NSLayoutAttribute start = vertical_ ? NSLayoutAttributeTop : NSLayoutAttributeLeading;
    NSLayoutAttribute end = vertical_ ? NSLayoutAttributeBottom : NSLayoutAttributeTrailing;
    auto each = [&](const Predicate& p) {
      // At the far end the superview comes first, so a positive constant is an inset on both
      // sides: "[b]-20-|" gives superview.Trailing == b.Trailing + 20. It also keeps ">=" meaning
      // "at least this much room".
      if (leading) emit(view, start, p.relation, superview, start, p.constant, p.priority);
      else emit(superview, end, p.relation, view, end, p.constant, p.priority);
    };
    forEachSpacing(c, kStandardEdgeSpacing, each);
    return true;
  }

  bool space(const Connection& c, const LayoutItem& before, const LayoutItem& after) {
    NSLayoutAttribute start = vertical_ ? NSLayoutAttributeTop : NSLayoutAttributeLeading;
    NSLayoutAttribute end = vertical_ ? NSLayoutAttributeBottom : NSLayoutAttributeTrailing;
    // The later view comes first, so the constant is the gap: "[a]-8-[b]" gives b.Leading ==
    // a.Trailing + 8, or Top and Bottom in a "V:" format.
    forEachSpacing(c, kStandardSpacing,
                   [&](const Predicate& p) { emit(after, start, p.relation, before, end, p.constant, p.priority); });
    return true;
  }

  template <class F>
  static void forEachSpacing(const Connection& c, double standard, F&& each) {
    // With no dash the default predicate applies, so "[a][b]" makes b start exactly where a ends.
    if (!c.present) return each(Predicate{});
    if (c.standard) {
      Predicate p;
      p.constant = standard;
      return each(p);
    }
    for (const Predicate& p : c.predicates) each(p);
  }

  // Neighbours are tied in pairs, which lines up the whole row: with AlignAllTop, "[a][b][c]"
  // gives a.Top == b.Top and b.Top == c.Top.
  void align(const LayoutItem& before, const LayoutItem& after) {
    for (NSLayoutAttribute a : alignments_) emit(before, a, NSLayoutRelationEqual, after, a, 0, UILayoutPriorityRequired);
  }

  void emit(const LayoutItem& first, NSLayoutAttribute a1, NSLayoutRelation relation, const LayoutItem& second,
            NSLayoutAttribute a2, double constant, UILayoutPriority priority) {
    Ref<NSLayoutConstraint> c = NSLayoutConstraint::constraintWithItem(first, a1, relation, second, a2, 1, constant);
    // A refused constraint is left out and parsing goes on; constraintWithItem has already logged
    // the reason.
    if (!c) return;
    c->setPriority(priority);
    out_->push_back(std::move(c));
  }

  const std::string& s_;
  size_t pos_ = 0;
  uint64_t options_;
  const NSLayoutConstraint::Metrics& metrics_;
  const NSLayoutConstraint::Views& views_;
  bool vertical_ = false;
  std::vector<NSLayoutAttribute> alignments_;
  // The connection read after the latest view, waiting for the view that follows it.
  Connection pending_;
  std::vector<Ref<NSLayoutConstraint>>* out_ = nullptr;
  std::string error_;
};

}  // namespace

std::vector<Ref<NSLayoutConstraint>> NSLayoutConstraint::constraintsWithVisualFormat(const std::string& format,
                                                                                     uint64_t options,
                                                                                     const Metrics& metrics,
                                                                                     const Views& views,
                                                                                     std::string* error) {
  std::vector<Ref<NSLayoutConstraint>> constraints;
  VisualFormatParser parser(format, options, metrics, views);
  // Success does not touch `error`. A valid format can also give an empty list, as "[a]" does, so
  // an empty result alone does not mean failure.
  if (parser.parse(constraints)) return constraints;
  std::fprintf(stderr, "NSLayoutConstraint: cannot parse the visual format: %s\n", parser.error().c_str());
  if (error) *error = parser.error();
  // Drops whatever was emitted before the error, so callers get the whole format or nothing.
  return {};
}
