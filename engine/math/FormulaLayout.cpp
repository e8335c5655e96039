/*
 * Builds layout nodes from a formula tree. A visit method appends its result to the innermost open
 * row, or to the root's row when none is open; a wrapper visits its body, takes the resulting node
 * back off the row, and appends a new node that holds it. Children are stored newest first, so the
 * last atom appended is child 0. A stack of styles carries font face and scale down the tree, and
 * pushes and pops must balance. layout_formula runs a whole formula and measures the rows, while
 * the session keeps one visitor alive across separate calls.
 */
#include "engine/math/FormulaLayout.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>

#include "engine/base/Fatal.h"
#include "engine/base/Logger.h"
#include "engine/math/AtomClasses.h"
#include "engine/math/MathNodes.h"
#include "engine/math/MathSubstitution.h"
#include "engine/math/MathSymbols.h"

namespace veltrix::latex {

using layout::kVerticalAlignmentBaseline;
using layout::kVerticalAlignmentMiddle;
using layout::Node;
using layout::TextualLikeNode;
using utility::IntrusivePtr;
using utility::make_intrusive;

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

void warn_bad_value(const char* what, uint32_t value) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%x", value);
  const std::string message = std::string("convert_utf8_to_utf32: ") + what + "value = 0x" + hex;
  utility::Logger::default_logger()->log(4, "%s", message.c_str());
}

// A lone character from this set becomes a middle-aligned glyph instead of a text run, and so
// skips the margins set in append_text_run: the slash 0x2F gets none although is_operator_symbol
// lists it.
bool is_delimiter_character(uint32_t c) {
  switch (c) {
    case 0x28: case 0x29: case 0x2F: case 0x5B: case 0x5C: case 0x5D: case 0x7B: case 0x7D:
    case 0x2308: case 0x2309: case 0x230A: case 0x230B: case 0x27E8: case 0x27E9:
      return true;
    default:
      return false;
  }
}

// Glyphs that are not stretched come from the current font, except the bars, which bar_delimiter
// handles.
struct DelimiterGlyphs {
  uint32_t left, right;
  bool stretched;
};

DelimiterGlyphs delimiter_glyphs(DelimiterKind kind) {
  switch (kind) {
    case DelimiterKind::None: return {0, 0, false};
    case DelimiterKind::Parenthesis: return {0x28, 0x29, true};
    case DelimiterKind::Square: return {0x5B, 0x5D, true};
    case DelimiterKind::Curly: return {0x7B, 0x7D, true};
    case DelimiterKind::Angle: return {0x27E8, 0x27E9, true};
    case DelimiterKind::Bar: return {0x7C, 0x7C, false};
    case DelimiterKind::Parallel: return {0x2225, 0x2225, false};
    case DelimiterKind::Floor: return {0x230A, 0x230B, true};
    case DelimiterKind::Ceil: return {0x2308, 0x2309, true};
    case DelimiterKind::UpperCorner: return {0x231C, 0x231D, false};
    case DelimiterKind::LowerCorner: return {0x231E, 0x231F, false};
  }
  VELTRIX_FATAL();
}

uint32_t face_of(FontStyle style) {
  switch (style) {
    case FontStyle::mathnormal: return 0;
    case FontStyle::mathrm: return 1;
    case FontStyle::mathbf: return 2;
    default: return 3;
  }
}

IntrusivePtr<MathGlyphNode> glyph_node(std::initializer_list<uint32_t> code_points, layout::VerticalAlignment alignment,
                                       IntrusivePtr<font::Font> font) {
  return make_intrusive<MathGlyphNode>(code_points.begin(), code_points.size(), alignment, std::move(font));
}

}  // namespace

// Keeps references to the formula, the fonts and the root, so all three must outlive it.
class FormulaLayoutVisitor final : public FormulaVisitor {
 public:
  FormulaLayoutVisitor(const Formula& formula, MathFontSet& font_set, Node& root)
      : formula_(formula), fonts_(font_set), root_(root) {}

  void visit(const FormulaNode* node) {
    if (node) visit_formula_node(*this, *node);
  }

  // --- state

  struct MathStyle {
    FontStyle font_style = FontStyle::mathnormal;
    uint32_t face = 0;
    double scale = 1.0;
  };

  MathStyle& top_style() {
    if (styles_.empty()) styles_.push_back({});
    return styles_.back();
  }
  // Copies the current style, so a caller changes just what differs and the rest is inherited. The
  // very first push leaves two entries, the default and its copy, and the matching pop uncovers
  // the default.
  void push_style() { styles_.push_back(top_style()); }
  void pop_style() {
    if (!styles_.empty()) styles_.pop_back();
  }
  IntrusivePtr<font::Font> current_font() {
    const MathStyle& style = top_style();
    return fonts_.font(style.face, style.scale);
  }
  uint64_t current_font_size() { return math_point_size(fonts_, top_style().scale); }

  Node* current_container() {
    if (!rows_.empty()) return rows_.back().get();
    return root_.child_count() ? &root_.child(0) : nullptr;
  }

  // The atom appended last where the next one goes, or null.
  Node* previous_atom() {
    if (!rows_.empty()) return rows_.back()->child_count() ? &rows_.back()->child(0) : nullptr;
    for (size_t i = 0; i < root_.child_count(); ++i)
      if (root_.child(i).child_count()) return &root_.child(i).child(0);
    return nullptr;
  }

  // Lays out an 'x' in the current font and copies its height, depth and ascent, but not its
  // width, so a row starts with the vertical extent of that letter.
  NodeRef make_strut() {
    MathGlyphNode probe(std::initializer_list<uint32_t>{'x'}.begin(), 1, kVerticalAlignmentBaseline, current_font());
    probe.layout();
    auto strut = make_intrusive<MathStrutNode>();
    strut->frame.h = probe.frame.h;
    strut->depth = probe.depth;
    strut->ascent = probe.ascent;
    return strut;
  }

  // Laying the node out before it is attached means its frame can be read as soon as a wrapper
  // takes it back.
  void append_node(NodeRef node) {
    node->layout();
    Node* container = nullptr;
    if (!rows_.empty()) {
      container = rows_.back().get();
    } else {
      if (root_.child_count() == 0) {
        root_.prepend_child(make_intrusive<MathRowNode>());
        append_node(make_strut());
      }
      container = &root_.child(0);
    }
    container->prepend_child(std::move(node));
  }

  // Returns null when there is no row at all, or when an open row is empty, as that has no parent
  // yet. The strut is a child like the others and is handed out once the atoms after it are gone.
  NodeRef take_last_node() {
    for (;;) {
      Node* container = current_container();
      if (!container) return nullptr;
      if (container->child_count()) return container->take_first_child();
      Node* parent = container->parent();
      if (!parent) return nullptr;
      // An emptied row goes; the search moves on to the one before it.
      parent->take_first_child();
    }
  }

  // A body's node; an empty space when the body left none, so that wrappers
  // always have something to hold.
  NodeRef take_body() {
    if (NodeRef node = take_last_node()) return node;
    return make_intrusive<MathSpaceNode>();
  }

  // --- slots

  void visit_group(const GroupNode& node) override {
    visit(node.body.get());
    NodeRef body = take_body();
    const DelimiterGlyphs left = delimiter_glyphs(node.left), right = delimiter_glyphs(node.right);
    auto side = [&](DelimiterKind kind, const DelimiterGlyphs& glyphs, uint32_t code_point) -> NodeRef {
      if (kind == DelimiterKind::Bar || kind == DelimiterKind::Parallel) return bar_delimiter(kind, code_point, *body);
      IntrusivePtr<font::Font> font = current_font();
      if (glyphs.stretched) {
        // Clamping at zero comes before the cast, since a negative double has no defined uint64_t
        // value. A body 23.4 high asks for 24.
        font = fonts_.delimiter_font({code_point, uint64_t(std::ceil(std::max(0.0, body->frame.w))),
                                      uint64_t(std::ceil(std::max(0.0, body->frame.h))), current_font_size()});
      }
      NodeRef made = glyph_node({code_point}, kVerticalAlignmentMiddle, std::move(font));
      made->layout();
      return made;
    };
    auto group = make_intrusive<MathGroupNode>();
    if (node.left != DelimiterKind::None) {
      group->left = side(node.left, left, left.left);
      group->prepend_child(group->left);
    }
    if (node.right != DelimiterKind::None) {
      group->right = side(node.right, right, right.right);
      group->prepend_child(group->right);
    }
    // Moved last, as side reads body through its capture. With both delimiters the children from
    // index 0 are body, right, left.
    group->prepend_child(std::move(body));
    append_node(group);
  }

  // The fonts carry no taller bars: past the glyph's own height a bar is drawn
  // as stems of its glyph's thickness, as tall as the body.
  NodeRef bar_delimiter(DelimiterKind kind, uint32_t code_point, const Node& body) {
    IntrusivePtr<font::Font> font = current_font();
    auto glyph = glyph_node({code_point}, kVerticalAlignmentMiddle, font);
    glyph->layout();
    const Float height = std::ceil(std::max(0.0, body.frame.h));
    if (height <= glyph->frame.h) return glyph;
    // The single bar's ink gives the stem thickness for both kinds, as the ink of the double bar
    // spans its two strokes and the space between.
    const font::GlyphMetrics stem = ink_of(*font, 0x7C);
    const font::GlyphMetrics whole = kind == DelimiterKind::Bar ? stem : ink_of(*font, code_point);
    auto bar = make_intrusive<MathBarNode>();
    bar->stem_width = std::max<Float>(1, std::round(stem.width));
    bar->stems = kind == DelimiterKind::Bar ? 1 : 2;
    bar->stem_x[0] = std::round(whole.bearing_x);
    // The right stem ends at the glyph's right ink edge. With bearing 2.3, ink width 6.5 and stem
    // width 1, the stems start at 2 and round(8.8) - 1 = 8, and the frame is round(11.1) = 11
    // wide.
    bar->stem_x[1] = std::round(whole.bearing_x + whole.width) - bar->stem_width;
    bar->frame = {0, 0, std::round(2 * whole.bearing_x + whole.width), height};
    return bar;
  }

  // Needs no scaling of its own: visit_group already fits delimiters to their body.
  void visit_automatic_sized(const AutomaticSizedNode& node) override { visit(node.body.get()); }

  void visit_sized(const SizedNode& node) override {
    static constexpr double kFactors[] = {1.0, 1.352, 1.706, 2.059};
    VELTRIX_CHECK(uint32_t(node.size) <= 3);
    push_style();
    // Multiplies the inherited scale, so size 1 inside a script gives 0.707 * 1.352, about 0.956,
    // and not 1.352.
    top_style().scale *= kFactors[uint32_t(node.size)];
    visit(node.body.get());
    pop_style();
  }

  void visit_font(const FontNode& node) override {
    VELTRIX_CHECK(uint32_t(node.style) <= 9);
    push_style();
    top_style().font_style = node.style;
    top_style().face = face_of(node.style);
    visit(node.body.get());
    pop_style();
  }

  void visit_ascent(const AscentNode& node) override {
    visit(node.body.get());
    NodeRef body = take_body();
    IntrusivePtr<font::Font> font = current_font();
    if (node.accent == AccentKind::Overline || node.accent == AccentKind::Bar) {
      auto accent = make_intrusive<MathAccentNode>();
      accent->bar_thickness = font->chain_size() ? font->sized_face(0).metrics().underline_thickness : 0;
      accent->bar_gap = 0.2 * em_of(*font);
      accent->prepend_child(std::move(body));
      append_node(accent);
      return;
    }
    const uint32_t mark_code_point = accent_mark(node.accent);
    IntrusivePtr<font::Font> mark_font = accent_font(node.accent, mark_code_point, body->frame.w);
    const font::GlyphMetrics ink = ink_of(*mark_font, mark_code_point);
    if (ink.width <= 0 || ink.height <= 0) return append_node(std::move(body));
    auto accent = make_intrusive<MathAccentMarkNode>();
    accent->mark_ink = ink;
    accent->x_height = font->chain_size() ? font->sized_face(0).metrics().x_height : 0;
    accent->overlay = node.accent == AccentKind::Not;
    accent->skew = skew_of(*body);
    auto mark = glyph_node({mark_code_point}, kVerticalAlignmentBaseline, std::move(mark_font));
    mark->layout();
    accent->prepend_child(mark);
    accent->prepend_child(std::move(body));
    append_node(accent);
  }

  // The mark of an accent: the character of its symbol command (\not has none
  // and strikes its body through with the long solidus overlay).
  static uint32_t accent_mark(AccentKind accent) {
    // The table is indexed by the enum's value, so its order must match AccentKind. The "not"
    // entry just holds its place, as Not returns before the lookup.
    static constexpr std::string_view kCommands[] = {
        "hat",   "grave", "dot",  "ddot",  "dddot",    "ddddot",        "not",   "overrightarrow", "overline",  "breve",
        "widehat", "tilde", "bar", "acute", "mathring", "overleftarrow", "check", "vec",            "widetilde"};
    VELTRIX_CHECK(uint32_t(accent) < std::size(kCommands));
    if (accent == AccentKind::Not) return 0x0338;
    const std::optional<char32_t> found = find_math_symbol(kCommands[uint32_t(accent)]);
    VELTRIX_CHECK(found && *found != 0);
    return uint32_t(*found);
  }

  // Marks come from the general face; the wide ones from the widest size face
  // whose mark is no wider than the body.
  IntrusivePtr<font::Font> accent_font(AccentKind accent, uint32_t code_point, Float body_width) {
    static constexpr const char* kSizeFaces[] = {"STIXSizeOneSym-Regular", "STIXSizeTwoSym-Regular",
                                                 "STIXSizeThreeSym-Regular", "STIXSizeFourSym-Regular",
                                                 "STIXSizeFiveSym-Regular"};
    const uint64_t points = current_font_size();
    IntrusivePtr<font::Font> chosen = fonts_.variant_font(code_point, "STIXGeneral-Regular", points);
    const bool wide = accent == AccentKind::Widehat || accent == AccentKind::Widetilde ||
                      accent == AccentKind::Overrightarrow || accent == AccentKind::Overleftarrow;
    if (!wide) return chosen;
    // The search stops at the first mark that has no ink or is wider than the body. For a body 20
    // wide and marks 12, 18 and 26 wide the second face is kept; if even the first is too wide,
    // the general face stays.
    for (const char* face : kSizeFaces) {
      IntrusivePtr<font::Font> larger = fonts_.variant_font(code_point, face, points);
      const font::GlyphMetrics ink = ink_of(*larger, code_point);
      if (ink.width <= 0 || ink.width > body_width) break;
      chosen = std::move(larger);
    }
    return chosen;
  }

  // A slanted letter's axis leans right: over its top, its middle lies right
  // of its box's middle by the slant times half its height.
  static Float skew_of(Node& body) {
    if (body.type_name() != layout::kTextualRunNodeTypeName) return 0;
    auto& run = static_cast<layout::TextualRunNode&>(body);
    if (run.code_points.size() != 1 || !run.font) return 0;
    return slant_of(*run.font, run.code_points.data()[0]) * run.ascent * 0.5;
  }

  void visit_underline(const UnderlineNode& node) override {
    // Compared by address with the atom found afterwards: if the body appended nothing, take_body
    // would pull in the atom that stood before the underline.
    Node* before = previous_atom();
    visit(node.body.get());
    if (previous_atom() == before) return;
    NodeRef body = take_body();
    append_node(make_intrusive<MathRuleNode>(std::move(body), *current_font()));
  }

  void visit_root(const RootNode& node) override {
    NodeRef index;
    if (node.index) {
      push_style();
      top_style().scale *= 0.5;
      visit(node.index.get());
      index = take_body();
      pop_style();
    }
    push_style();
    visit(node.body.get());
    NodeRef radicand = take_body();
    pop_style();
    IntrusivePtr<font::Font> sign_font =
        fonts_.delimiter_font({0x221A, uint64_t(std::ceil(std::max(0.0, radicand->frame.w))),
                               uint64_t(std::ceil(std::max(0.0, radicand->frame.h))), current_font_size()});
    auto radical = make_intrusive<MathRadicalNode>();
    radical->rule_thickness = sign_font->chain_size() ? sign_font->sized_face(0).metrics().underline_thickness : 0;
    radical->index_gap = 0.2 * em_of(*sign_font);
    auto sign = glyph_node({0x221A}, kVerticalAlignmentBaseline, sign_font);
    sign->layout();
    radical->prepend_child(sign);
    radical->prepend_child(std::move(radicand));
    if (index) {
      // Tells where the radicand is: child 1 behind an index, child 0 without one.
      radical->has_index = true;
      radical->prepend_child(std::move(index));
    }
    append_node(radical);
  }

  NodeRef script_node(const FormulaNode* script) {
    if (!script) return nullptr;
    push_style();
    // Compounds with nesting: a script of a script is at 0.707 * 0.707, about half size.
    top_style().scale *= 0.707;
    visit(script);
    NodeRef made = take_body();
    pop_style();
    return made;
  }

  // Runs after the scripts' styles are popped, so x_height is that of the base's font. Either
  // script may be null; the base goes in last and is child 0 in either case.
  void build_scripts(NodeRef base, NodeRef superscript, NodeRef subscript) {
    auto scripts = make_intrusive<MathScriptsNode>();
    IntrusivePtr<font::Font> font = current_font();
    scripts->x_height = font->chain_size() ? font->sized_face(0).metrics().x_height : 0;
    scripts->superscript = superscript;
    scripts->subscript = subscript;
    if (superscript) scripts->prepend_child(superscript);
    if (subscript) scripts->prepend_child(subscript);
    scripts->prepend_child(std::move(base));
    append_node(scripts);
  }

  // x_1^2 nests a subscript in a superscript (x^2_1 the other way round); both
  // become one scripts node. The inner script is laid out first, then the base.
  void lay_out_scripts(const ScriptNode& node, bool superscript) {
    if (!node.script) return visit(node.body.get());
    const FormulaNodeKind other = superscript ? FormulaNodeKind::SubScript : FormulaNodeKind::SuperScript;
    NodeRef inner_script;
    // x_1^2 arrives as a superscript 2 around a subscript 1 around x. The 1 is laid out and taken,
    // then x, then the 2. Two nested scripts of the same kind are not merged; the inner pair
    // becomes the base.
    if (node.body && node.body->kind() == other) {
      const auto& inner = static_cast<const ScriptNode&>(*node.body);
      inner_script = script_node(inner.script.get());
      visit(inner.body.get());
    } else {
      visit(node.body.get());
    }
    NodeRef base = take_body();
    NodeRef own_script = script_node(node.script.get());
    if (superscript) {
      build_scripts(std::move(base), std::move(own_script), std::move(inner_script));
    } else {
      build_scripts(std::move(base), std::move(inner_script), std::move(own_script));
    }
  }

  void visit_superscript(const SuperScriptNode& node) override { lay_out_scripts(node, true); }
  void visit_subscript(const SubScriptNode& node) override { lay_out_scripts(node, false); }

  void visit_fraction(const FractionNode& node) override {
    if (!node.numerator) return visit(node.denominator.get());
    if (!node.denominator) return visit(node.numerator.get());
    ++fraction_depth_;
    push_style();
    // The depth sets the power and the result multiplies the inherited scale: an outermost
    // fraction keeps its size, one inside it is at 0.707, and a third level at 0.707 * 0.5, about
    // 0.353.
    top_style().scale *= std::pow(0.707, double(fraction_depth_ - 1));
    visit(node.numerator.get());
    visit(node.denominator.get());
    // Taken in reverse of the visits, since the denominator was appended last.
    NodeRef denominator = take_body();
    NodeRef numerator = take_body();
    IntrusivePtr<font::Font> font = current_font();
    auto fraction = make_intrusive<MathFractionNode>();
    const Float em = em_of(*font);
    fraction->gap = 0.2 * em;
    fraction->margin.left = fraction->margin.right = 0.25 * 0.5 * em;
    // The bar belongs to the numerator's node, so the fraction has two children: the denominator
    // as child 0 and the ruled numerator as child 1.
    fraction->prepend_child(make_intrusive<MathRuleNode>(std::move(numerator), *font));
    fraction->prepend_child(std::move(denominator));
    append_node(fraction);
    pop_style();
    --fraction_depth_;
  }

  void visit_limit(const LimitNode& node) override {
    push_style();
    top_style().scale *= 0.707;
    visit(node.body.get());
    NodeRef lower = take_body();
    pop_style();
    push_style();
    // The face that face_of gives mathrm, so "lim" does not take on the face of the text around
    // it.
    top_style().face = 1;
    IntrusivePtr<font::Font> font = current_font();
    auto limit = make_intrusive<MathLimitNode>();
    limit->gap = 0.2 * em_of(*font);
    auto lim = glyph_node({'l', 'i', 'm'}, kVerticalAlignmentBaseline, font);
    lim->layout();
    limit->prepend_child(lim);
    limit->prepend_child(std::move(lower));
    append_node(limit);
    pop_style();
  }

  // A bound is taken as soon as it is visited, so it is off the row before the next is laid out.
  // The sign is made after the pop, at the surrounding scale.
  void bounded_operator(const BoundedOperatorNode& node, std::initializer_list<uint32_t> glyphs, bool side_limits) {
    NodeRef lower, upper;
    if (node.lower || node.upper) {
      push_style();
      top_style().scale *= 0.707;
      if (node.lower) {
        visit(node.lower.get());
        lower = take_body();
      }
      if (node.upper) {
        visit(node.upper.get());
        upper = take_body();
      }
      pop_style();
    }
    IntrusivePtr<font::Font> font = current_font();
    auto sign = glyph_node(glyphs, kVerticalAlignmentBaseline, font);
    sign->layout();
    auto op = make_intrusive<MathBigOperatorNode>();
    op->operator_node = sign;
    op->lower = lower;
    op->upper = upper;
    op->side_limits = side_limits;
    // The cast drops the fraction: an em of 19.8 is stored as 19.
    op->em = uint64_t(em_of(*font));
    op->prepend_child(sign);
    if (lower) op->prepend_child(lower);
    if (upper) op->prepend_child(upper);
    append_node(op);
  }

  void visit_sum(const SumNode& node) override {
    static constexpr uint32_t kGlyphs[] = {0x2211, 0x220F, 0x22C3, 0x22C2};
    VELTRIX_CHECK(node.operator_kind <= 3);
    bounded_operator(node, {kGlyphs[node.operator_kind]}, false);
  }

  void visit_integral(const IntegralNode& node) override {
    VELTRIX_CHECK(node.operator_kind <= 5);
    switch (node.integral_kind()) {
      case IntegralKind::Single: return bounded_operator(node, {0x222B}, true);
      case IntegralKind::Double: return bounded_operator(node, {0x222C}, true);
      case IntegralKind::Triple: return bounded_operator(node, {0x222D}, true);
      case IntegralKind::Quadruple: return bounded_operator(node, {0x2A0C}, true);
      // No single glyph: two integral signs with dots between, as one run.
      case IntegralKind::Ellipsis: return bounded_operator(node, {0x222B, 0x22EF, 0x222B}, true);
      case IntegralKind::ClosedPath: return bounded_operator(node, {0x222E}, true);
    }
  }

  void visit_sub_stack(const GridNode& node) override { visit_grid(node); }
  void visit_matrix(const MatrixNode& node) override { visit_grid(node); }

  // Each row's cells side by side, a quad apart; the rows centred over each
  // other a fraction's gap apart.
  void visit_grid(const GridNode& node) {
    auto grid = make_intrusive<MathGridNode>();
    const Float em = em_of(*current_font());
    grid->gap = 0.2 * em;
    for (size_t r = 0; r < node.rows.size(); ++r) {
      const MatrixRow& cells = node.rows[r];
      auto row = make_intrusive<MathConcatenationNode>();
      rows_.push_back(row);
      append_node(make_strut());
      for (size_t c = 0; c < cells.size(); ++c) {
        // The gap is added even next to an empty cell, so three cells make two spaces whatever
        // they hold. Rows do not share column widths.
        if (c > 0) {
          auto space = make_intrusive<MathSpaceNode>();
          space->frame.w = em;
          append_node(space);
        }
        visit(cells[c].get());
      }
      rows_.pop_back();
      place_atoms_horizontally(*row);
      // Needed here because the row is attached directly and does not pass through append_node,
      // which would lay it out.
      row->layout();
      grid->prepend_child(row);
    }
    append_node(grid);
  }

  // Opens a row of its own for the children. The strut goes in first, so previous_atom finds it at
  // the start of a list and follows_operator can tell that nothing comes before.
  void visit_concatenation(const ConcatenationNode& node) override {
    auto list = make_intrusive<MathConcatenationNode>();
    rows_.push_back(list);
    append_node(make_strut());
    for (size_t i = 0; i < node.children.size(); ++i) visit(node.children[i].get());
    rows_.pop_back();
    place_atoms_horizontally(*list);
    append_node(list);
  }

  void visit_spacing(const SpacingNode& node) override {
    auto space = make_intrusive<MathSpaceNode>();
    space->frame.w = double(node.width) * em_of(*current_font());
    append_node(space);
  }

  void append_text_run(std::vector<uint32_t>& code_points) {
    IntrusivePtr<font::Font> font = current_font();
    auto run = make_intrusive<MathTextRunNode>();
    run->font = font;
    run->set_code_points(code_points.data(), code_points.size());
    // Scripts, limits and indices are set tight: no space around their
    // relations, operators or punctuation.
    if (code_points.size() == 1 && top_style().scale >= 1) {
      // Margins are given in em and scaled here: an equals sign at an em of 20 gets 5 on the left
      // and right.
      const SymbolMargins m = symbol_margins(code_points[0]);
      const Float em = em_of(*font);
      run->margin = {m.top * em, m.right * em, m.bottom * em, m.left * em};
      // In "a = -b" the minus follows an operator and loses its margins, so it stays close to b;
      // in "a - b" it keeps them.
      if (is_binary_sign(code_points[0]) && follows_operator()) run->margin = {};
    }
    append_node(run);
  }

  // A binary sign here is a sign of its operand, not an operation: at the
  // start of a list (a group, a script), after an opening delimiter or after
  // another operator.
  bool follows_operator() {
    Node* previous = previous_atom();
    // Explicit spaces separate nothing: the atom before them decides.
    for (size_t i = 1; previous && dynamic_cast<MathSpaceNode*>(previous); ++i) {
      // Siblings get older as the index grows, and previous starts as child 0, so i = 1 is the
      // atom before it. For an equals sign followed by a space the loop steps back to the equals
      // sign.
      Node* container = previous->parent();
      previous = container && i < container->child_count() ? &container->child(i) : nullptr;
    }
    if (!previous || dynamic_cast<MathStrutNode*>(previous)) return true;
    if (!previous->is_textual()) return false;
    const auto& atom = as_textual(*previous);
    const char* kind = previous->type_name();
    // Lone delimiters are made middle-aligned, so this branch decides that a minus after "(" is a
    // sign and one after ")" an operation.
    if (atom.vertical_alignment() != kVerticalAlignmentBaseline) {
      if (kind != layout::kTextualGlyphTupleNodeTypeName) return false;
      const auto& glyph = static_cast<const MathGlyphNode&>(atom);
      return glyph.count() == 1 && is_opening_symbol(glyph.code_point(0));
    }
    if (kind != layout::kTextualRunNodeTypeName) return false;
    const auto& run = static_cast<const layout::TextualRunNode&>(atom);
    if (run.code_points.size() != 1) return false;
    const uint32_t c = run.code_points.data()[0];
    return is_opening_symbol(c) || is_operator_symbol(c) || is_binary_sign(c);
  }

  void visit_text(const TextNode& node) override { lay_out_text(node); }

  void lay_out_text(const SpanNode& node) {
    std::vector<uint32_t> code_points;
    if (node.length >= 1) convert_utf8_to_utf32(node.text_in(formula_.source()), code_points);
    const FontStyle style = top_style().font_style;
    for (uint32_t& c : code_points) c = substitute_math_symbol(c, style);
    // Looked at after substitution, and just for a lone character; in a longer span a delimiter
    // remains part of the run.
    if (code_points.size() == 1 && is_delimiter_character(code_points[0])) {
      append_node(glyph_node({code_points[0]}, kVerticalAlignmentMiddle, current_font()));
      return;
    }
    append_text_run(code_points);
  }

  void visit_operator(const OperatorNode& node) override {
    push_style();
    // Only the face changes: substitution still uses the surrounding font_style.
    top_style().face = 1;
    lay_out_text(node);
    pop_style();
  }

  void visit_symbol(const SymbolNode& node) override {
    const std::optional<char32_t> found = find_math_symbol(node.text_in(formula_.source()));
    // A name the table lacks, or one mapped to zero, fails this check; there is no fallback glyph.
    VELTRIX_CHECK(found && *found != 0);
    if (is_delimiter_character(*found)) {
      append_node(glyph_node({uint32_t(*found)}, kVerticalAlignmentMiddle, current_font()));
      return;
    }
    std::vector<uint32_t> code_points{uint32_t(substitute_math_symbol(*found, top_style().font_style))};
    append_text_run(code_points);
  }

 private:
  const Formula& formula_;
  MathFontSet& fonts_;
  Node& root_;
  uint64_t fraction_depth_ = 0;
  std::vector<MathStyle> styles_;
  // Open rows, innermost last; they join the tree when the method that opened them closes them.
  std::vector<IntrusivePtr<Node>> rows_;
};

void convert_utf8_to_utf32(std::string_view bytes, std::vector<uint32_t>& out) {
  // An offset is what the marker bits of a sequence add up to, so one subtraction removes them. C3
  // A9 gives (0xC3 << 6) + 0xA9 = 0x3169, and 0x3169 - 0x3080 = 0xE9. For the longest form the sum
  // wraps in 32 bits and the subtraction wraps it back.
  static constexpr uint32_t kOffsets[] = {0, 0x3080, 0xE2080, 0x3C82080, 0xFA082080, 0x82082080};
  // A character takes at least one byte, so this is room enough. Existing content of out is kept.
  out.reserve(out.size() + bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const auto lead = uint8_t(bytes[i]);
    const size_t trailing = lead < 0xC0 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : lead < 0xF8 ? 3 : lead < 0xFC ? 4 : 5;
    // The last byte needed is at i + trailing, so with 3 bytes, a two-byte lead at index 2 is cut.
    // What is left gives one replacement and ends the loop.
    if (i + trailing >= bytes.size()) {
      // A sequence cut by the end of the span: the parser never makes one, but a
      // bad byte must not stop the process.
      warn_bad_value("UTF-8 sequence cut by the end of its text, ", lead);
      out.push_back(kReplacement);
      break;
    }
    uint32_t value = 0;
    for (size_t k = 0; k <= trailing; ++k) value = (value << 6) + uint8_t(bytes[i + k]);
    value -= kOffsets[trailing];
    i += trailing + 1;
    if (value >= 0x110000) {
      warn_bad_value("UTF-32 values over Plane 17 are illegal, ", value);
      value = kReplacement;
    } else if (value >= 0xD800 && value <= 0xDFFF) {
      warn_bad_value("UTF-16 surrogate values are illegal in UTF-32, ", value);
      value = kReplacement;
    }
    out.push_back(value);
  }
}

// The formula, fonts and root must outlive the session. Styles and rows persist between calls, so
// what one call appends a later one can take back.
FormulaLayoutSession::FormulaLayoutSession(const Formula& formula, MathFontSet& font_set, Node& root)
    : visitor_(std::make_unique<FormulaLayoutVisitor>(formula, font_set, root)) {}

// Defined here, where FormulaLayoutVisitor is a complete type; unique_ptr needs that to delete it.
FormulaLayoutSession::~FormulaLayoutSession() = default;

void FormulaLayoutSession::visit(const FormulaNode& node) { visitor_->visit(&node); }

void FormulaLayoutSession::append_node(IntrusivePtr<Node> node) { visitor_->append_node(std::move(node)); }

IntrusivePtr<Node> FormulaLayoutSession::take_last_node() { return visitor_->take_last_node(); }

// The maximum width plays no part: rows are not broken. Children the root already has are measured
// along with the formula.
std::pair<double, double> layout_formula(const Formula& formula, MathFontSet& font_set, double /*maximum_width*/,
                                         Node& root) {
  FormulaLayoutVisitor visitor(formula, font_set, root);
  visitor.visit(&formula.root());
  double width = 0, height = 0;
  for (size_t i = 0; i < root.child_count(); ++i) {
    auto& row = as_textual(root.child(i));
    row.layout();
    if (row.child_count()) place_atoms_horizontally(row);
    // The widest row and the sum of heights: rows of 120 by 20 and 80 by 24 give {120, 44}.
    width = std::max(width, row.frame.w);
    height += row.frame.h;
  }
  return {width, height};
}

}  // namespace veltrix::latex
