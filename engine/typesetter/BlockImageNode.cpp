#include "engine/typesetter/BlockImageNode.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/base/Fatal.h"
#include "engine/base/Logger.h"
#include "engine/typesetter/Typesetter.h"

namespace veltrix::typesetter {

namespace {

using Float = geometry::Float;

const model::EntityImageNode& image_of(const atoms::ImageObjectNode& object) {
  VELTRIX_CHECK(object.source != nullptr && object.source->kind() == model::EntityContentKind::Image);
  return static_cast<const model::EntityImageNode&>(*object.source);
}

void caption_failed() {
  utility::Logger::default_logger()->log(4, "%s", "EntityBlockImageNode: Failed to typeset caption.");
}

// The caption's paragraphs as one page of a nested typesetter laid out into
// the box; null (logged) when they cannot be typeset.
utility::IntrusivePtr<EntityNode_Page> typeset_caption(const Typesetter& outer, const model::EntityImageNode& image,
                                                       Float width, Float height, uint16_t line_limit) {
  std::span<const utility::IntrusivePtr<model::EntityContentNode>> paragraphs(image.captions.data(),
                                                                               image.captions.size());
  Typesetter caption(paragraphs, outer.entity_source->text(), outer.style_table, outer.last_resort_style,
                     std::span<const model::ClassList>(outer.enclosing_class_lists.data(),
                                                       outer.enclosing_class_lists.size()));
  caption.enclosing_class_lists.push_back(
      model::ClassList(image.caption_class_names.data(), image.caption_class_names.size()));
  caption.first_pass_tolerance = outer.first_pass_tolerance;
  caption.second_pass_tolerance = outer.second_pass_tolerance;
  caption.number_of_passes = outer.number_of_passes;
  caption.options = outer.options & ~(kAllowsPagination | kPrefersGalleryMode);
  caption.width = unsigned_length(std::floor(width));
  caption.height = unsigned_length(std::floor(height));
  caption.max_number_of_lines = line_limit;
  // A caption's own block images get no caption: nesting stops here.
  caption.typesets_caption = true;
  if (!caption.layout() || caption.number_of_pages() == 0) {
    caption_failed();
    return {};
  }
  utility::IntrusivePtr<EntityNode_Page> page = caption.create_page(0);
  if (page == nullptr) caption_failed();
  return page;
}

// The x that centres the caption's lines on a width W. The caption page
// reaches from 0 to its lines' right edge, so a centred or right-aligned line
// already stands off its left side; centring the page itself would count
// that offset twice.
Float centred_caption_x(const EntityNode_Page& caption, Float W) {
  Float left = caption.frame.w;
  for (size_t i = 0; i < caption.child_count(); ++i) left = std::min(left, caption.child(i).frame.x);
  left = std::max(Float(0), left);
  return std::round((W - (caption.frame.w - left)) * 0.5) - left;
}

}  // namespace

EntityBlockImageNode::~EntityBlockImageNode() {
  caption = nullptr;
  object = nullptr;
}

const Typesetter& EntityBlockImageNode::typesetter() const {
  VELTRIX_CHECK(object != nullptr && object->owner != nullptr);
  return *static_cast<const Typesetter*>(object->owner);
}

uint64_t EntityBlockImageNode::caption_gap() const {
  const font::Font* font = object->style.font.get();
  const uint64_t scale = font != nullptr && font->chain_size() > 0 ? font->sized_face(0).backing_scale() : 1;
  return 10 * scale;
}

void EntityBlockImageNode::layout() {
  caption = nullptr;
  image_frame = {};
  const Typesetter& typesetter = this->typesetter();
  const model::EntityImageNode& image = image_of(*object);
  const Float W = Float(typesetter.width);
  uint64_t limited_height = typesetter.height;
  if (height_limit != kNoLimit && height_limit != 0) limited_height = std::min(limited_height, height_limit);
  const Float H = Float(limited_height);
  const uint64_t gap = caption_gap();
  const Float g = Float(gap);

  // A side of 0 counts as 1 pixel: the ratio stays finite.
  const Float natural_w = Float(std::max<uint64_t>(image.width, 1));
  const Float natural_h = Float(std::max<uint64_t>(image.height, 1));
  const Float ratio = natural_w / natural_h;
  // The multiple is of the page's height; a height limit only caps the box.
  // (Applying the multiple to the limit would shrink a closing image that
  // fits the room left, just for closing its page.)
  const Float box_w = W * image.max_size_multiple[0];
  const Float box_h = std::min(Float(typesetter.height) * image.max_size_multiple[1], H);
  Float h = box_w / ratio, w = box_w;
  if (h > box_h) {
    h = box_h;
    w = h * ratio;
  }

  const uint32_t placement = image.caption_layout;
  if (!image.captions.empty() && !typesetter.typesets_caption) {
    VELTRIX_CHECK(placement <= model::kLastCaptionLayout);
    const bool stacked = placement == 2 || placement == 3;
    const uint16_t limit = stacked ? 3 : 0;
    // Beside the image the caption gets what the image leaves of the width;
    // an image scaled to (nearly) all of it leaves no room, and the caption
    // would be lost. It then gets half the width, the image the other half.
    const Float shared_w = std::max(Float(0), std::floor((W - g) * 0.5));
    auto share_the_width = [&] {
      w = shared_w;
      h = w / ratio;
    };
    if (!stacked && W - w - g < 1 && w > shared_w) share_the_width();
    const Float cw = stacked ? w : W - w - g;
    const Float ch = stacked ? H : h - 2 * g;
    caption = typeset_caption(typesetter, image, cw, ch, limit);
    if (caption == nullptr && !stacked && w > shared_w) {
      share_the_width();
      caption = typeset_caption(typesetter, image, W - w - g, h - 2 * g, limit);
    }
    if (caption != nullptr && stacked && H < h + g + caption->frame.h) {
      // Both must fit: the image gives way to the caption.
      h = std::max(Float(0), Float(limited_height > gap ? limited_height - gap : 0) - caption->frame.h);
      w = ratio * h;
      caption = typeset_caption(typesetter, image, Float(unsigned_length(w)), ch, limit);
    }
  }
  VELTRIX_CHECK(placement <= model::kLastCaptionLayout);

  w = std::floor(w);
  h = std::floor(h);
  const Float centred_x = std::round((W - w) * 0.5);
  switch (placement) {
    case 0:
      image_frame = {W - w, 0, w, h};
      if (caption != nullptr) {
        caption->frame.x = W - w - g - caption->frame.w;
        caption->frame.y = h - g - caption->frame.h;
      }
      break;
    case 1:
      image_frame = {0, 0, w, h};
      if (caption != nullptr) {
        caption->frame.x = g + w;
        caption->frame.y = h - g - caption->frame.h;
      }
      break;
    case 2:
      image_frame = {centred_x, 0, w, h};
      if (caption != nullptr) {
        caption->frame.x = centred_caption_x(*caption, W);
        caption->frame.y = g + h;
      }
      break;
    default:
      image_frame = {centred_x, 0, w, h};
      if (caption != nullptr) {
        image_frame.y = g + caption->frame.h;
        caption->frame.x = centred_caption_x(*caption, W);
        caption->frame.y = 0;
      }
      break;
  }
  frame = {0, 0, W, h};
  if (caption != nullptr) {
    frame.h = std::max(image_frame.y + h, caption->frame.y + caption->frame.h);
  }
}

void EntityBlockImageNode::draw(graphics::RenderTarget& target, graphics::Point origin, const graphics::Rect&) {
  if (caption == nullptr) return;
  caption->draw(target, {origin.x + caption->frame.x, origin.y + caption->frame.y},
                {0, 0, caption->frame.w, caption->frame.h});
}

}  // namespace veltrix::typesetter
