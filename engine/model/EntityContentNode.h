#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/base/CompactBuffer.h"
#include "engine/base/IntrusivePtr.h"
#include "engine/base/SmallBuffer.h"
#include "engine/model/CharacterRange.h"

namespace veltrix::model {

// Low four bits of a node's kind byte.
enum class EntityContentKind : uint8_t {
  Concatenation = 0,
  StyledContainer = 1,
  Text = 2,
  Image = 3,
  LaTeX = 4,
};
inline constexpr uint8_t kLastContentKind = 4;

// High four bits of a node's kind byte.
enum class EntityDisplay : uint8_t {
  Inline = 0,
  Block = 1,
  InlineBlock = 2,
};

// The kind bytes the paragraph builder makes.
inline constexpr uint8_t kParagraphKindByte = 0x11;
inline constexpr uint8_t kBlockImageKindByte = 0x13;
inline constexpr uint8_t kInlineImageKindByte = 0x23;
inline constexpr uint8_t kTextKindByte = 0x02;
inline constexpr uint8_t kLaTeXKindByte = 0x04;

// Where the typesetter puts an image's caption; inline images carry 3.
inline constexpr uint32_t kLastCaptionLayout = 3;

// A byte string as nodes keep names and keys (no terminator counted).
using ByteString = utility::SmallBuffer<char, 16>;
// A node's style class names, in the order the author gave them. Every node
// holds one and most have none (plain text runs), so the list is a pointer and
// takes heap room only for the names there are.
using ClassNames = utility::CompactBuffer<ByteString>;
// A read-only view of a class-name list.
using ClassList = std::span<const ByteString>;

inline std::string_view view_of(const ByteString& bytes) { return std::string_view(bytes.data(), bytes.size()); }

class EntityContentNode;
// A paragraph is its root node.
using EntityParagraph = utility::IntrusivePtr<EntityContentNode>;
// Children of a container; most paragraphs are a run or a few.
using NodeList = utility::SmallBuffer<utility::IntrusivePtr<EntityContentNode>, 4>;

// One node of a paragraph tree. Counted with an atomic count that starts at 1
// (the creator's reference, taken over with IntrusivePtr::adopt), so committed
// trees can be shared between threads.
class EntityContentNode {
 public:
  EntityContentNode(const EntityContentNode&) = delete;
  EntityContentNode& operator=(const EntityContentNode&) = delete;
  virtual ~EntityContentNode() = default;

  EntityContentKind kind() const { return static_cast<EntityContentKind>(kind_byte & 0x0F); }
  EntityDisplay display() const { return static_cast<EntityDisplay>(kind_byte >> 4); }
  ClassList class_list() const { return ClassList(class_names.data(), class_names.size()); }

  void retain() const { reference_count.fetch_add(1, std::memory_order_relaxed); }
  void release() const {
    if (reference_count.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

  // Beside the kind byte, so that the two take one word.
  mutable std::atomic<uint32_t> reference_count{1};
  uint8_t kind_byte = 0;
  ClassNames class_names;
  uint64_t block_id = kNone;

 protected:
  explicit EntityContentNode(uint8_t kind) : kind_byte(kind) {}
};

// Concatenation (only ever read from files) and styled container: ordered children.
class EntityContainerNode : public EntityContentNode {
 public:
  NodeList children;

 protected:
  using EntityContentNode::EntityContentNode;
};

class EntityConcatenationNode final : public EntityContainerNode {
 public:
  explicit EntityConcatenationNode(uint8_t kind_byte = 0x00) : EntityContainerNode(kind_byte) {}
};

class EntityStyledNode final : public EntityContainerNode {
 public:
  explicit EntityStyledNode(uint8_t kind_byte = kParagraphKindByte) : EntityContainerNode(kind_byte) {}
};

// A run of text or an inline formula's source: a range of the entity's text.
class EntityTextNode final : public EntityContentNode {
 public:
  explicit EntityTextNode(uint8_t kind_byte = kTextKindByte) : EntityContentNode(kind_byte) {}
  CharacterRange range;
};

class EntityLaTeXNode final : public EntityContentNode {
 public:
  explicit EntityLaTeXNode(uint8_t kind_byte = kLaTeXKindByte) : EntityContentNode(kind_byte) {}
  CharacterRange range;
};

class EntityImageNode final : public EntityContentNode {
 public:
  explicit EntityImageNode(uint8_t kind_byte) : EntityContentNode(kind_byte) {}
  // Asked by atom building for an image whose width is 0; sizes are known at
  // creation here, so there is nothing to compute.
  virtual void compute_natural_size() {}

  uint64_t width = 0;
  uint64_t height = 0;
  double max_size_multiple[2] = {0.0, 0.0};  // horizontal, vertical
  NodeList captions;                         // caption paragraphs (styled roots)
  ClassNames caption_class_names;
  uint32_t caption_layout = kLastCaptionLayout;
  ByteString image_key;
};

// A paragraph's root and each of its runs are a heap block of their own: a
// text of 100,000 paragraphs holds 200,000 of these.
static_assert(sizeof(EntityStyledNode) <= 88);
static_assert(sizeof(EntityTextNode) <= 48);

// The children of a container node; empty for every other kind.
const NodeList* children_of(const EntityContentNode& node);

// The range of a text or formula node; null for every other kind.
const CharacterRange* range_of(const EntityContentNode& node);

// A natural image size from the caller's floating-point value: rounded towards
// positive infinity, with negatives and NaN giving 0.
uint64_t image_dimension(double value);

// Creation helpers that hand back the creator's reference.
template <typename Node, typename... Args>
utility::IntrusivePtr<Node> make_node(Args&&... args) {
  return utility::IntrusivePtr<Node>::adopt(new Node(std::forward<Args>(args)...));
}

}  // namespace veltrix::model
