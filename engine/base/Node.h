#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/IntrusivePtr.h"
#include "engine/base/RefCountedObject.h"
#include "engine/render/Path.h"

namespace veltrix::graphics {
class RenderTarget;
}

namespace veltrix::geometry {
using Float = double;
}

namespace veltrix::layout {

using geometry::Float;

// Position and size in the parent's coordinates, the origin at the lower-left corner.
using Frame = graphics::Rect;

struct Insets {
  Float top = 0;
  Float right = 0;
  Float bottom = 0;
  Float left = 0;
  bool operator==(const Insets&) const = default;
};

enum VerticalAlignment : uint32_t {
  kVerticalAlignmentBaseline = 0,
  kVerticalAlignmentMiddle = 1,
  kVerticalAlignmentTop = 2,
};

// One node of a typeset page. A frame's origin is its lower-left corner in the
// parent's coordinates, y growing upward. The node owns its children; the
// first child is painted last (on top) and asked first by the hit test.
class Node : public utility::RefCountedObject {
 public:
  explicit Node(Frame frame = {}) : frame(frame) {}
  ~Node() override;

  // The node under a point in this node's coordinates (edges inside), or null.
  virtual Node* hit_test(graphics::Point point);
  // Lays out every child, first to last.
  virtual void layout();
  // Draws the children, last to first, each at origin + its frame origin.
  virtual void draw(graphics::RenderTarget& target, graphics::Point origin, const graphics::Rect& area);
  virtual bool is_textual() const { return false; }
  // Kinds are told apart by the address of this string.
  virtual const char* type_name() const;

  // Inserts before the first child and makes this node its parent.
  void prepend_child(utility::IntrusivePtr<Node> child);
  // Takes the first child out, its parent cleared; null without children.
  utility::IntrusivePtr<Node> remove_first_child();
  // Clears the parent of every child and drops them, last to first.
  void remove_all_children();
  // Takes the first child out (its parent cleared) and hands over its reference; null without children.
  utility::IntrusivePtr<Node> take_first_child();

  size_t child_count() const { return reversedChildren_.size(); }
  Node& child(size_t index) const { return *reversedChildren_[reversedChildren_.size() - 1 - index]; }
  Node* parent() const { return parent_; }

  Frame frame;

 private:
  Node* parent_ = nullptr;
  // Kept last child first, so that prepending (how lines, pages and formulas
  // are built) is an append: a line of 100,000 runs must not shift them all
  // on each insertion.
  std::vector<utility::IntrusivePtr<Node>> reversedChildren_;
};

using NodeRef = utility::IntrusivePtr<Node>;

extern const char kNodeTypeName[];
extern const char kTextualLikeNodeTypeName[];

// A node on a baseline that places its children on one line.
class TextualLikeNode : public Node {
 public:
  using Node::Node;

  // Sets height, depth, ascent and insets from the children as they stand;
  // the children are not laid out, and only their y changes.
  void layout() override;
  bool is_textual() const override { return true; }
  const char* type_name() const override;
  virtual VerticalAlignment vertical_alignment() const { return kVerticalAlignmentBaseline; }

  Float depth = 0;   // the baseline lies this far above the text region's lower edge
  Float ascent = 0;  // the text's extent above the baseline
  Insets insets;     // space outside the text region
  Insets margin;     // room wanted around the node by its neighbours on a line (formula atoms)
  graphics::Point glyph_origin;  // where glyph runs start their pen
};

}  // namespace veltrix::layout
