/*
 * Keeps a tree of counted nodes, finds the node under a point, draws the tree and sets a line's
 * children on a shared baseline. Hit testing subtracts each child's frame origin on the way down,
 * and drawing adds it. Node::layout recurses into the children, but TextualLikeNode::layout only
 * reads their sizes and metrics, so these must be final before it runs.
 */
#include "engine/base/Node.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Fatal.h"
#include "engine/base/RenderTarget.h"

namespace veltrix::layout {

const char kNodeTypeName[] = "Node";
const char kTextualLikeNodeTypeName[] = "TextualLikeNode";

Node::~Node() {
  // First to last, as the children were ordered.
  while (!reversedChildren_.empty()) reversedChildren_.pop_back();
}

const char* Node::type_name() const { return kNodeTypeName; }

void Node::prepend_child(utility::IntrusivePtr<Node> child) {
  // A first block of 16, then growth by half again: steps of 16 would copy a
  // line of 100,000 runs quadratically.
  if (reversedChildren_.capacity() == 0) reversedChildren_.reserve(16);
  child->parent_ = this;
  reversedChildren_.push_back(std::move(child));
}

utility::IntrusivePtr<Node> Node::remove_first_child() {
  if (reversedChildren_.empty()) return {};
  utility::IntrusivePtr<Node> first = std::move(reversedChildren_.back());
  reversedChildren_.pop_back();
  first->parent_ = nullptr;
  return first;
}

void Node::remove_all_children() {
  // A child may live on through another reference, so its parent pointer is cleared before this
  // node lets go of it.
  for (auto& child : reversedChildren_) {
    child->parent_ = nullptr;
    child.reset();
  }
  reversedChildren_.clear();
}

utility::IntrusivePtr<Node> Node::take_first_child() {
  if (reversedChildren_.empty()) return nullptr;
  utility::IntrusivePtr<Node> first = std::move(reversedChildren_.back());
  reversedChildren_.pop_back();
  first->parent_ = nullptr;
  return first;
}

Node* Node::hit_test(graphics::Point point) {
  // A NaN coordinate fails every comparison and so misses.
  if (!(point.x >= 0 && point.x <= frame.w && point.y >= 0 && point.y <= frame.h)) return nullptr;
  // The first child that reports a hit wins. A part of a child that sticks out of this frame is
  // never found, because the test above has already failed there.
  for (size_t i = 0; i < child_count(); ++i) {
    Node& c = child(i);
    VELTRIX_CHECK(c.parent_ == this);
    if (Node* hit = c.hit_test({point.x - c.frame.x, point.y - c.frame.y})) return hit;
  }
  return this;
}

void Node::layout() {
  for (size_t i = 0; i < child_count(); ++i) child(i).layout();
}

void Node::draw(graphics::RenderTarget& target, graphics::Point origin, const graphics::Rect& area) {
  // Last to first, so the first child ends on top.
  for (const auto& c : reversedChildren_) c->draw(target, {origin.x + c->frame.x, origin.y + c->frame.y}, area);
}

const char* TextualLikeNode::type_name() const { return kTextualLikeNodeTypeName; }

namespace {

struct LineContribution {
  VerticalAlignment alignment = kVerticalAlignmentBaseline;
  Float depth = 0;
  Float ascent = 0;
  Float top = 0;
  Float bottom = 0;
};

// What a child brings to its parent's line; a child without line metrics
// stands on the baseline.
LineContribution contribution_of(const Node& child) {
  if (!child.is_textual()) return {kVerticalAlignmentBaseline, 0, child.frame.h, 0, 0};
  const auto& textual = static_cast<const TextualLikeNode&>(child);
  return {textual.vertical_alignment(), textual.depth, textual.ascent, textual.insets.top, textual.insets.bottom};
}

}  // namespace

// Takes the line's extents from the baseline children first, since the other alignments are placed
// against the finished text region. Two plain children with depth 2, ascent 8 and depth 3, ascent
// 7 give depth 3, ascent 8 and height 11; they land at y 1 and 0, both baselines at 3.
void TextualLikeNode::layout() {
  Float height = 0;
  depth = 0;
  ascent = 0;
  Float below = 0;
  Float above = 0;
  const size_t count = child_count();
  for (size_t i = 0; i < count; ++i) {
    const Node& c = child(i);
    const LineContribution line = contribution_of(c);
    if (line.alignment != kVerticalAlignmentBaseline) {
      height = std::max(height, c.frame.h);
      continue;
    }
    depth = std::max(depth, line.depth);
    ascent = std::max(ascent, line.ascent);
    below = std::max(below, line.depth + line.bottom);
    above = std::max(above, line.ascent + line.top);
  }
  height = std::ceil(std::max(height, below + above));
  const Float text_height = depth + ascent;

  Float lowest = 0;
  for (size_t i = 0; i < count; ++i) {
    Node& c = child(i);
    const LineContribution line = contribution_of(c);
    Float y = 0;
    switch (line.alignment) {
      case kVerticalAlignmentBaseline:
        // The frame includes the bottom inset, so the child's baseline is at y + bottom + its
        // depth, which this makes equal to the line's depth.
        y = depth - line.depth - line.bottom;
        break;
      case kVerticalAlignmentMiddle:
        // Centres the child without its insets, to a whole unit: a height of 6 in a text region of
        // 11 gives 2.5, rounded to 3.
        y = std::round((text_height - (c.frame.h - line.bottom - line.top)) * 0.5) - line.bottom;
        break;
      case kVerticalAlignmentTop:
        // The top inset may rise above the text region: height 4 with top inset 1 in a region of
        // 11 gives y 8 and an upper edge at 12.
        y = text_height - (c.frame.h - line.top);
        break;
      default:
        VELTRIX_FATAL();
    }
    c.frame.y = y;
    lowest = std::min(lowest, y);
  }
  for (size_t i = 0; i < count; ++i) {
    Node& c = child(i);
    // Raises all children alike, so the lowest stands at 0 and their alignment holds; a lowest of
    // -1 adds 1 to each y.
    if (lowest < 0) c.frame.y -= lowest;
    height = std::max(height, c.frame.y + c.frame.h);
  }
  frame.h = height;

  insets = {};
  for (size_t i = 0; i < count; ++i) {
    const Node& c = child(i);
    if (!c.is_textual()) continue;
    const auto& textual = static_cast<const TextualLikeNode&>(c);
    if (textual.vertical_alignment() != kVerticalAlignmentBaseline) continue;
    // The first textual child on the baseline shows how far the line was raised: its baseline less
    // depth is the text region's lower edge. Without such a child the bottom inset stays 0.
    insets.bottom = c.frame.y + textual.insets.bottom + textual.depth - depth;
    break;
  }
  insets.top = height - insets.bottom - text_height;
  // With no children, count - 1 would wrap around.
  if (count == 0) return;
  // Index 0 is the right end of the line, so the last index is the left end.
  if (const Node& leftmost = child(count - 1); leftmost.is_textual()) {
    insets.left = static_cast<const TextualLikeNode&>(leftmost).insets.left;
  }
  if (const Node& rightmost = child(0); rightmost.is_textual()) {
    insets.right = static_cast<const TextualLikeNode&>(rightmost).insets.right;
  }
}

}  // namespace veltrix::layout
