#pragma once

#include "engine/base/IntrusivePtr.h"
#include "engine/model/EntityContentNode.h"
#include "engine/model/StyleResolution.h"

namespace veltrix::atoms {

// An image that flows with the text, as a line shows it: the image node and a
// copy of its resolved style (holding its own font reference). Kind byte 5.
class ImageObjectNode final : public model::EntityContentNode {
 public:
  static constexpr uint8_t kKindByte = 5;

  ImageObjectNode(utility::IntrusivePtr<model::EntityContentNode> source, const model::ResolvedStyle& style,
                  const void* owner = nullptr)
      : EntityContentNode(kKindByte), source(std::move(source)), style(style), owner(owner) {}

  utility::IntrusivePtr<model::EntityContentNode> source;
  model::ResolvedStyle style;
  // The typesetter that made the node for a block image; null for inline images.
  const void* owner;
};

}  // namespace veltrix::atoms
