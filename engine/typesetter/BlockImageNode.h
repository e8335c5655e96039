#pragma once

#include <cstdint>

#include "engine/atoms/ImageObjectNode.h"
#include "engine/base/IntrusivePtr.h"
#include "engine/typesetter/EntityNodes.h"
#include "engine/typesetter/Node.h"

namespace veltrix::typesetter {

class Typesetter;

// A block image paragraph's only node: the image scaled into the box the
// typesetter offers and its caption typeset beside, above or below it. It
// draws the caption only; the page interface paints the image at `image_frame`.
class EntityBlockImageNode final : public layout::Node {
 public:
  static constexpr uint64_t kNoLimit = ~uint64_t{0};

  explicit EntityBlockImageNode(utility::IntrusivePtr<atoms::ImageObjectNode> object) : object(std::move(object)) {}
  ~EntityBlockImageNode() override;

  void layout() override;
  void draw(graphics::RenderTarget& target, graphics::Point origin, const graphics::Rect& area) override;
  const char* type_name() const override { return entity_node_kind_name(kEntityNodeBlockImage); }

  // The typesetter that broke the image's paragraph.
  const Typesetter& typesetter() const;
  // Gap between image and caption: ten pixels at the backing scale of the image's font.
  uint64_t caption_gap() const;

  utility::IntrusivePtr<atoms::ImageObjectNode> object;
  utility::IntrusivePtr<EntityNode_Page> caption;
  graphics::Rect image_frame;
  // The height the page leaves the image and its caption; 0 and kNoLimit mean none.
  uint64_t height_limit = kNoLimit;
};

}  // namespace veltrix::typesetter
