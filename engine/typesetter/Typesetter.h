#pragma once

#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "engine/atoms/AtomBuilder.h"
#include "engine/atoms/ParagraphLineBreakInfo.h"
#include "engine/base/IntrusivePtr.h"
#include "engine/base/SmallBuffer.h"
#include "engine/model/Entity.h"
#include "engine/model/EntityContentNode.h"
#include "engine/model/Style.h"
#include "engine/model/StyleSheet.h"
#include "engine/model/StyleTable.h"
#include "engine/typesetter/EntityNodes.h"

namespace veltrix::typesetter {

class PageList;
class PageBuilder;
struct LineBreakContext;

// The entity text: its UTF-16 code units and their count.
struct TextSpan {
  const uint16_t* units = nullptr;
  uint64_t length = 0;
};

// Where a typesetter reads paragraphs and text from.
class EntitySource {
 public:
  virtual ~EntitySource() = default;
  virtual TextSpan text() const = 0;
  virtual uint64_t number_of_paragraphs() const = 0;
  // May be empty.
  virtual utility::IntrusivePtr<model::EntityContentNode> paragraph(uint64_t index) const = 0;
};

// A source over spans it does not own (a caption's paragraphs).
class SpanEntitySource final : public EntitySource {
 public:
  SpanEntitySource(TextSpan text, const utility::IntrusivePtr<model::EntityContentNode>* paragraphs, uint64_t count)
      : text_(text), paragraphs_(paragraphs), count_(count) {}
  TextSpan text() const override { return text_; }
  uint64_t number_of_paragraphs() const override { return count_; }
  // Indexes are the caller's to keep in range.
  utility::IntrusivePtr<model::EntityContentNode> paragraph(uint64_t index) const override {
    return paragraphs_[index];
  }

 private:
  TextSpan text_;
  const utility::IntrusivePtr<model::EntityContentNode>* paragraphs_;
  uint64_t count_;
};

// A source over an entity it holds a reference to.
class EntityObjectSource final : public EntitySource {
 public:
  explicit EntityObjectSource(model::Entity& entity);
  ~EntityObjectSource() override;
  TextSpan text() const override;
  uint64_t number_of_paragraphs() const override;
  utility::IntrusivePtr<model::EntityContentNode> paragraph(uint64_t index) const override;

 private:
  model::Entity& entity_;
};

enum TypesetterOption : uint8_t {
  kReadjustLineBreak = 1 << 0,
  kAllowsPagination = 1 << 1,
  kAllowsWidow = 1 << 2,
  kAllowsOrphan = 1 << 3,
  kPrefersGalleryMode = 1 << 4,
};

// The class lists every paragraph is styled inside, outermost first.
using EnclosingClassLists = atoms::ClassStackBuffer;

// Lays an entity out into pages and builds the node tree of a page on demand.
// Used by one thread at a time.
class Typesetter {
 public:
  static constexpr uint64_t kUnset = ~uint64_t{0};

  Typesetter(std::unique_ptr<EntitySource> source, const std::unique_ptr<model::StyleTable>* style_table,
             model::StyleRef last_resort_style, std::span<const model::ClassList> enclosing_class_lists = {});
  // Over a caption's paragraphs and the entity text, which the caller keeps alive.
  Typesetter(std::span<const utility::IntrusivePtr<model::EntityContentNode>> paragraphs, TextSpan text,
             const std::unique_ptr<model::StyleTable>* style_table, model::StyleRef last_resort_style,
             std::span<const model::ClassList> enclosing_class_lists = {});
  // Over a style sheet, which stays frozen (no style may change under the
  // resolved styles the pages point into) as long as the typesetter lives.
  Typesetter(std::unique_ptr<EntitySource> source, model::StyleSheet& sheet);
  ~Typesetter();
  Typesetter(const Typesetter&) = delete;
  Typesetter& operator=(const Typesetter&) = delete;

  // Lays the entity out once; later calls return true at once.
  bool layout();
  // Breaks every paragraph and the vertical list into the page list's pages.
  bool break_pages(PageList& page_list);
  uint64_t number_of_pages() const;
  // The node tree of a page below number_of_pages(); empty when it cannot be built.
  utility::IntrusivePtr<EntityNode_Page> create_page(uint64_t index) const;
  // What line breaking reads of this typesetter.
  LineBreakContext line_break_context() const;

  uint64_t width = kUnset;
  uint64_t height = kUnset;
  float first_pass_tolerance = 1.26f;
  float second_pass_tolerance = 10.0f;
  uint8_t number_of_passes = 2;
  uint16_t max_number_of_lines = 0;  // without pagination; 0 for none
  uint8_t options = kReadjustLineBreak | kAllowsPagination;
  std::unique_ptr<EntitySource> entity_source;
  std::unique_ptr<PageList> page_list;
  const std::unique_ptr<model::StyleTable>* style_table;
  model::StyleRef last_resort_style;
  EnclosingClassLists enclosing_class_lists;
  // A caption's typesetter: block image paragraphs in it are left out, so
  // captions never nest.
  bool typesets_caption = false;
  // Keeps the word segments ICU finds by dictionary in layout until page
  // creation breaks the same paragraph again, which then reads them instead of
  // asking ICU. For a caller that builds every page once (each page's runs are
  // let go as it is built); others would hold them for the typesetter's life.
  bool keeps_word_breaks = false;

 private:
  // The paragraphs page creation broke last, shared by the pages built at once:
  // the next page usually starts in one of them, and breaking a long paragraph
  // again for each of its pages would make building all pages quadratic in its
  // length; each page broken apart, pages built on many threads would also hold
  // a long paragraph's breaking once per thread. A paragraph being broken is
  // waited for by the other pages that need it.
  struct BrokenParagraph {
    uint64_t index = 0;
    atoms::ParagraphLineBreakInfo info;
  };
  using SharedBreaking = std::shared_future<std::shared_ptr<const BrokenParagraph>>;
  static constexpr size_t kKeptBrokenParagraphs = 2;  // the end of one and the start of the next
  friend class PageBuilder;

  model::StyleSheet* frozen_sheet_ = nullptr;
  std::unique_ptr<atoms::WordBreakMemo> word_breaks_;
  mutable std::mutex broken_mutex_;
  mutable std::vector<std::pair<uint64_t, SharedBreaking>> broken_;  // the latest last
};

}  // namespace veltrix::typesetter
