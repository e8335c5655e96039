/*
 * Writes a paragraph tree as a flat run of bytes and reads it back. put_node and the decoder's
 * node functions mirror each other field by field, so a change of layout has to be made in both.
 * Writing stops the process on a kind it does not know, whereas reading answers malformed bytes
 * with null, passed up from whichever nested read failed first.
 */
#include "engine/model/ParagraphSerialization.h"

#include <cstring>

#include "engine/base/Fatal.h"

namespace veltrix::model {

namespace {

// Shifting instead of copying memory gives the same bytes on every machine: 0x0102 is written as
// 02 01 and six zero bytes.
void put_u64(ParagraphBytes& out, uint64_t value) {
  uint8_t bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  out.append(bytes, 8);
}

void put_u32(ParagraphBytes& out, uint32_t value) {
  uint8_t bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  out.append(bytes, 4);
}

// The bit pattern is stored, so the value comes back exactly, without rounding.
void put_double(ParagraphBytes& out, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  put_u64(out, bits);
}

// The length goes first, so the bytes need no terminator and may hold zeros.
void put_bytes(ParagraphBytes& out, const ByteString& bytes) {
  put_u64(out, bytes.size());
  out.append(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void put_class_names(ParagraphBytes& out, const ClassNames& names) {
  put_u64(out, names.size());
  for (const ByteString& name : names) put_bytes(out, name);
}

// Each node is written as kind, display, class names and block id, followed by the fields of its
// kind. The kind byte packs the kind into the low four bits and the display into the high four, so
// 0x21 is written as 1 and then 2.
void put_node(ParagraphBytes& out, const EntityContentNode& node) {
  uint8_t kind = node.kind_byte & 0x0F;
  if (kind > kLastContentKind) VELTRIX_FATAL();
  uint8_t head[2] = {kind, static_cast<uint8_t>(node.kind_byte >> 4)};
  out.append(head, 2);
  put_class_names(out, node.class_names);
  put_u64(out, node.block_id);
  switch (node.kind()) {
    case EntityContentKind::Concatenation:
    case EntityContentKind::StyledContainer: {
      const NodeList& children = static_cast<const EntityContainerNode&>(node).children;
      put_u64(out, children.size());
      for (const auto& child : children) put_node(out, *child);
      break;
    }
    case EntityContentKind::Text:
    case EntityContentKind::LaTeX: {
      const CharacterRange& range = *range_of(node);
      put_u64(out, range.location);
      put_u64(out, range.length);
      break;
    }
    case EntityContentKind::Image: {
      const auto& image = static_cast<const EntityImageNode&>(node);
      put_u64(out, image.width);
      put_u64(out, image.height);
      put_double(out, image.max_size_multiple[0]);
      put_double(out, image.max_size_multiple[1]);
      put_bytes(out, image.image_key);
      put_u32(out, image.caption_layout);
      put_class_names(out, image.caption_class_names);
      put_u64(out, image.captions.size());
      for (const auto& caption : image.captions) put_node(out, *caption);
      break;
    }
  }
}

// The smallest encodings, used to refuse counts that the remaining bytes cannot
// hold before any memory is reserved for them.
constexpr size_t kNameHeaderSize = 8;
// Kind, display, class count, block id and child count make 26 bytes; a text leaf without classes
// already takes 34. A new kind with a shorter encoding must lower this number, or node_list would
// refuse valid lists.
constexpr size_t kSmallestNodeSize = 2 + 8 + 8 + 8;  // an empty container without classes

// A cursor over bytes that the caller keeps alive. Each read checks remaining() before it
// advances, so position_ never passes length_ and the subtraction in remaining() cannot wrap.
// After a failure the position stays where reading stopped and the partly filled node is dropped.
class Decoder {
 public:
  Decoder(const uint8_t* bytes, size_t length, uint64_t text_length)
      : bytes_(bytes), length_(length), text_length_(text_length) {}

  EntityParagraph node(size_t depth) {
    // The root has depth 0, so 64 levels are accepted and the deepest has depth 63. Testing before
    // any byte is read bounds the recursion whatever the input says.
    if (depth >= kMaximumNodeDepth) return nullptr;
    uint8_t kind, display;
    if (!u8(kind) || !u8(display)) return nullptr;
    // Must come before the cast below, which would otherwise yield a value outside the
    // enumeration.
    if (kind > kLastContentKind) return nullptr;
    // A styled container is always a block paragraph or caption, whatever display was stored.
    uint8_t kind_byte = kind == static_cast<uint8_t>(EntityContentKind::StyledContainer)
                            ? kParagraphKindByte
                            : static_cast<uint8_t>(((display & 0x0F) << 4) | kind);
    switch (static_cast<EntityContentKind>(kind)) {
      case EntityContentKind::Concatenation:
        return container(make_node<EntityConcatenationNode>(kind_byte), depth);
      case EntityContentKind::StyledContainer:
        return container(make_node<EntityStyledNode>(kind_byte), depth);
      case EntityContentKind::Text: {
        auto text = make_node<EntityTextNode>(kind_byte);
        if (!header(*text) || !range(text->range)) return nullptr;
        return text;
      }
      case EntityContentKind::LaTeX: {
        auto latex = make_node<EntityLaTeXNode>(kind_byte);
        if (!header(*latex) || !range(latex->range)) return nullptr;
        return latex;
      }
      case EntityContentKind::Image:
        return image(make_node<EntityImageNode>(kind_byte), depth);
    }
    return nullptr;
  }

  size_t position() const { return position_; }

 private:
  size_t remaining() const { return length_ - position_; }

  bool u8(uint8_t& value) {
    if (remaining() < 1) return false;
    value = bytes_[position_++];
    return true;
  }
  bool u32(uint32_t& value) {
    if (remaining() < 4) return false;
    value = 0;
    // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more would run
    // into the sign bit.
    for (int i = 0; i < 4; ++i) value |= uint32_t{bytes_[position_ + i]} << (8 * i);
    position_ += 4;
    return true;
  }
  bool u64(uint64_t& value) {
    if (remaining() < 8) return false;
    value = 0;
    for (int i = 0; i < 8; ++i) value |= uint64_t{bytes_[position_ + i]} << (8 * i);
    position_ += 8;
    return true;
  }
  bool f64(double& value) {
    uint64_t bits;
    if (!u64(bits)) return false;
    std::memcpy(&value, &bits, sizeof value);
    return true;
  }
  bool bytes(ByteString& out) {
    uint64_t size;
    // The size is compared with the bytes left, not added to the position first, because a huge
    // size could make that sum wrap and pass.
    if (!u64(size) || size > remaining()) return false;
    out = ByteString(reinterpret_cast<const char*>(bytes_ + position_), size);
    position_ += size;
    return true;
  }
  bool class_names(ClassNames& names) {
    uint64_t count;
    // Each name needs at least its 8-byte length, so 24 bytes left allow 3 names at most. Dividing
    // the bytes left avoids a product that could overflow, and the reserve below stays in
    // proportion to the input.
    if (!u64(count) || count > remaining() / kNameHeaderSize || count > ClassNames::max_size()) return false;
    names.reserve(count);
    for (uint64_t i = 0; i < count; ++i) {
      if (!bytes(names.emplace_back())) return false;
    }
    return true;
  }
  bool header(EntityContentNode& node) { return class_names(node.class_names) && u64(node.block_id); }
  // The length is compared with what follows the location, so no sum can wrap. In a text of 100
  // units {90, 10} and {100, 0} pass, while {90, 11} fails.
  bool range(CharacterRange& range) {
    if (!u64(range.location) || !u64(range.length)) return false;
    // The range must name text that exists, or every reader of it would read past the text.
    return range.location <= text_length_ && range.length <= text_length_ - range.location;
  }
  bool node_list(NodeList& list, size_t depth) {
    uint64_t count;
    // Bounds the reserve by the input size: with 60 bytes left a count of 3 is refused, as 3 nodes
    // need at least 78.
    if (!u64(count) || count > remaining() / kSmallestNodeSize) return false;
    list.reserve(count);
    for (uint64_t i = 0; i < count; ++i) {
      // Children and captions both come through here, so each level of either kind counts towards
      // the depth limit.
      EntityParagraph child = node(depth + 1);
      if (!child) return false;
      list.push_back(std::move(child));
    }
    return true;
  }

  template <typename Node>
  EntityParagraph container(utility::IntrusivePtr<Node> node, size_t depth) {
    if (!header(*node) || !node_list(node->children, depth)) return nullptr;
    return node;
  }

  // The fields must be read in the order put_node writes them, because nothing in the bytes marks
  // where one ends and the next begins.
  EntityParagraph image(utility::IntrusivePtr<EntityImageNode> image, size_t depth) {
    if (!header(*image)) return nullptr;
    if (!u64(image->width) || !u64(image->height)) return nullptr;
    if (!f64(image->max_size_multiple[0]) || !f64(image->max_size_multiple[1])) return nullptr;
    if (!bytes(image->image_key)) return nullptr;
    // The typesetter stops on a layout it does not know; such a file is damaged.
    if (!u32(image->caption_layout) || image->caption_layout > kLastCaptionLayout) return nullptr;
    if (!class_names(image->caption_class_names)) return nullptr;
    if (!node_list(image->captions, depth)) return nullptr;
    return image;
  }

  const uint8_t* bytes_;
  size_t length_;
  uint64_t text_length_;
  size_t position_ = 0;
};

}  // namespace

size_t serialize_paragraph(const EntityContentNode& paragraph, ParagraphBytes& buffer) {
  // The buffer may already hold other data, so the result is the growth and not the final size.
  size_t before = buffer.size();
  put_node(buffer, paragraph);
  return buffer.size() - before;
}

DecodedParagraph deserialize_paragraph(const uint8_t* bytes, size_t length, uint64_t text_length) {
  // A null pointer counts as empty input, so the first read fails before anything is dereferenced.
  if (bytes == nullptr) length = 0;
  Decoder decoder(bytes, length, text_length);
  DecodedParagraph result;
  result.paragraph = decoder.node(0);
  // Bytes left over after the root are no error here; the position tells the caller where they
  // start.
  result.consumed = decoder.position();
  return result;
}

}  // namespace veltrix::model
