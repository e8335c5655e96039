#pragma once

#include <cstdint>

#include "engine/base/IntrusivePtr.h"
#include "engine/base/SmallBuffer.h"
#include "engine/model/EntityContentNode.h"
#include "engine/typesetter/Node.h"

namespace veltrix::typesetter {

// Page coordinates: the page's lower-left corner at (0, 0), y upward.

// An image of a page and where it lies.
struct ImageFrame {
  const model::EntityContentNode* image = nullptr;  // the entity's image node
  double x = 0, y = 0, width = 0, height = 0;
};

// A text or formula run that carries a link.
struct LinkRun {
  uint32_t kind = 0;  // 0 the run's first link range, 1 its second
  uint64_t start = 0;
  uint64_t length = 0;
  double x = 0, y = 0, width = 0, height = 0;
  uint64_t paragraph = ~uint64_t{0};  // of the run's line; all ones outside any line
};

// The character under a point: the line's paragraph and an index into the entity text.
struct CharacterLocation {
  uint64_t paragraph = 0;
  uint64_t character = 0;
};

using ImageFrames = utility::SmallBuffer<ImageFrame, 16>;
using LinkRuns = utility::SmallBuffer<LinkRun, 16>;

// Appends the page's images, children before their parents, in tree order.
void collect_image_nodes(const utility::IntrusivePtr<layout::Node>& page, ImageFrames& images);
// Appends the page's runs that carry a link, in the same order.
void collect_text_run_nodes(const utility::IntrusivePtr<layout::Node>& page, LinkRuns& runs);
// The character a tap at the point means: a point between two lines belongs
// to the upper one, above the first line to the page's first text, below the
// last to its last. False, the location unchanged, where no text answers.
// Stops the process for a node that is no page or a page child that is no line.
bool locate_character_at_point(const utility::IntrusivePtr<layout::Node>& page, graphics::Point point,
                               CharacterLocation& location);

}  // namespace veltrix::typesetter
