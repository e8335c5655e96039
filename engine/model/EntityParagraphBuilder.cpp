/*
 * Builds an entity's paragraphs through a small state machine: a begin call opens a root node,
 * append calls add children to it, and an end call moves it to the committed list. While a block
 * image is open, begin_paragraph opens a caption instead; append calls then go to that caption
 * until end_paragraph attaches it to the image. At most one paragraph or image and one caption are
 * open at a time, and a caption needs an open image. Odd class lists and caption layouts are
 * logged and repaired, while null image arguments end the process.
 */
#include "engine/model/EntityParagraphBuilder.h"

#include <cstring>

#include "engine/base/Fatal.h"
#include "engine/base/Logger.h"

namespace veltrix::model {

namespace {

[[noreturn]] void stop(const char* message) {
  utility::Logger::default_logger()->log(2, "%s", message);
  VELTRIX_FATAL();
}

// Written out instead of using isspace, so the answer does not depend on the locale. The range
// covers tab, line feed, vertical tab, form feed and carriage return; bytes of multi-byte
// characters fall outside it whether char is signed or not.
bool is_blank(char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

}  // namespace

ClassNames parse_class_list(const char* class_list) {
  ClassNames names;
  // Without this return an empty list would pass through the loop as one empty piece and log a
  // warning for a node that simply has no classes.
  if (class_list == nullptr || *class_list == '\0') return names;
  std::string_view rest(class_list);
  while (true) {
    // For "note, ,big" the pieces are "note", a blank that trims to nothing and is logged, and
    // "big", which gives two names. On the last piece find returns npos, so substr takes all that
    // is left and the loop ends.
    size_t comma = rest.find(',');
    std::string_view piece = rest.substr(0, comma);
    while (!piece.empty() && is_blank(piece.front())) piece.remove_prefix(1);
    while (!piece.empty() && is_blank(piece.back())) piece.remove_suffix(1);
    if (piece.empty()) {
      // Class lists come from downloaded chapters: a stray comma is the
      // author's slip, not a reason to give up the chapter.
      utility::Logger::default_logger()->log(4, "%s", "EntityParagraphBuilder: Encountered empty style name.");
    } else {
      names.emplace_back(piece.data(), piece.size());
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  // A node keeps its list for life: give back the room appending left for more names.
  names.shrink_to_fit();
  return names;
}

EntityParagraphBuilder::~EntityParagraphBuilder() {
  if (current_paragraph_ || current_caption_) stop("EntityParagraphBuilder: Encountered uncommitted paragraph");
}

void EntityParagraphBuilder::begin_paragraph(const char* class_list, uint64_t block_id) {
  // Inline images are stored as children, never as the current paragraph, so an Image here means
  // an open block image. A second caption cannot open until the first has been ended.
  bool opens_caption =
      current_paragraph_ && !current_caption_ && current_paragraph_->kind() == EntityContentKind::Image;
  if (current_paragraph_ && !opens_caption) stop("EntityParagraphBuilder: Encountered uncommitted paragraph");
  auto root = make_node<EntityStyledNode>(kParagraphKindByte);
  root->class_names = parse_class_list(class_list);
  root->block_id = block_id;
  if (opens_caption) {
    current_caption_ = std::move(root);
  } else {
    current_paragraph_ = std::move(root);
  }
}

void EntityParagraphBuilder::end_paragraph() {
  if (current_caption_) {
    // The cast holds because begin_paragraph opens a caption only under an image. An image may
    // collect several captions this way, kept in the order they were ended.
    static_cast<EntityImageNode&>(*current_paragraph_).captions.push_back(std::move(current_caption_));
    current_caption_.reset();
    return;
  }
  commit_current_paragraph();
}

void EntityParagraphBuilder::begin_block_image(const char* class_list, const char* caption_class_list,
                                               const char* image_key, const double* image_size,
                                               const double* max_size_multiple, uint32_t caption_layout,
                                               uint64_t block_id) {
  if (current_paragraph_ || current_caption_) stop("EntityParagraphBuilder: Encountered uncommitted paragraph");
  if (image_key == nullptr) stop("EntityParagraphBuilder: image_key cannot be NULL");
  if (image_size == nullptr) stop("EntityParagraphBuilder: image_size cannot be NULL");
  if (caption_layout > kLastCaptionLayout) {
    // The layout code comes from downloaded content; a bad one must not stop
    // the reader. The caption goes below the image instead.
    utility::Logger::default_logger()->log(4, "%s", "EntityParagraphBuilder: Unrecognized caption layout");
    // Codes 0 to 3 pass through unchanged; a 7, for example, becomes 2.
    caption_layout = 2;
  }
  auto image = make_node<EntityImageNode>(kBlockImageKindByte);
  image->width = image_dimension(image_size[0]);
  image->height = image_dimension(image_size[1]);
  if (max_size_multiple != nullptr) {
    image->max_size_multiple[0] = max_size_multiple[0];
    image->max_size_multiple[1] = max_size_multiple[1];
  }
  image->caption_layout = caption_layout;
  image->caption_class_names = parse_class_list(caption_class_list);
  image->class_names = parse_class_list(class_list);
  image->block_id = block_id;
  image->image_key = ByteString(image_key, std::strlen(image_key));
  current_paragraph_ = std::move(image);
}

void EntityParagraphBuilder::end_block_image() {
  // The caption must be ended first: committing the image now would leave the caption open with no
  // image to take it.
  if (current_caption_) stop("EntityParagraphBuilder: Encountered uncommitted paragraph");
  commit_current_paragraph();
}

void EntityParagraphBuilder::commit_current_paragraph() {
  if (!current_paragraph_) stop("EntityParagraphBuilder: Encountered committed paragraph");
  committed_paragraphs_.push_back(std::move(current_paragraph_));
  current_paragraph_.reset();
}

EntityContainerNode& EntityParagraphBuilder::inline_target() {
  if (current_caption_) {
    if (current_caption_->kind() != EntityContentKind::StyledContainer) {
      stop("EntityParagraphBuilder: Unrecognized current caption paragraph");
    }
    return static_cast<EntityContainerNode&>(*current_caption_);
  }
  if (!current_paragraph_) stop("EntityParagraphBuilder: Encountered committed paragraph");
  // This check makes the cast below valid, and it also stops inline content from being added to a
  // block image that has no open caption.
  if (current_paragraph_->kind() != EntityContentKind::StyledContainer) {
    stop("EntityParagraphBuilder: Unrecognized current paragraph");
  }
  return static_cast<EntityContainerNode&>(*current_paragraph_);
}

void EntityParagraphBuilder::append_text(const char* class_list, CharacterRange range) {
  auto node = make_node<EntityTextNode>(kTextKindByte);
  node->class_names = parse_class_list(class_list);
  // The range is stored as given. EntityParagraphFileReader later refuses a paragraph whose ranges
  // overlap or run past the text, so the caller has to pass ranges that are disjoint and within
  // it.
  node->range = range;
  inline_target().children.push_back(std::move(node));
}

void EntityParagraphBuilder::append_latex(const char* class_list, CharacterRange range) {
  auto node = make_node<EntityLaTeXNode>(kLaTeXKindByte);
  node->class_names = parse_class_list(class_list);
  node->range = range;
  inline_target().children.push_back(std::move(node));
}

void EntityParagraphBuilder::append_inline_block_image(const char* class_list, const char* image_key,
                                                       const double* image_size) {
  if (image_key == nullptr) stop("EntityParagraphBuilder: image_key cannot be NULL");
  if (image_size == nullptr) stop("EntityParagraphBuilder: image_size cannot be NULL");
  auto image = make_node<EntityImageNode>(kInlineImageKindByte);
  image->width = image_dimension(image_size[0]);
  image->height = image_dimension(image_size[1]);
  image->caption_layout = kLastCaptionLayout;
  image->class_names = parse_class_list(class_list);
  image->image_key = ByteString(image_key, std::strlen(image_key));
  // The image lands in the open caption or text paragraph at the point of the call, so append
  // order is the order of the children.
  inline_target().children.push_back(std::move(image));
}

}  // namespace veltrix::model
