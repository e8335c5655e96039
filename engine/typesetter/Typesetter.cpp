#include "engine/typesetter/Typesetter.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Logger.h"
#include "engine/base/TextConversion.h"
#include "engine/typesetter/LineAtomBuilder.h"
#include "engine/typesetter/OptimumFit.h"
#include "engine/typesetter/PageBreaking.h"
#include "engine/typesetter/PageList.h"

namespace veltrix::typesetter {

EntityObjectSource::EntityObjectSource(model::Entity& entity) : entity_(entity) { VTRetain(&entity_); }

EntityObjectSource::~EntityObjectSource() { VTRelease(&entity_); }

TextSpan EntityObjectSource::text() const {
  const model::Entity::Text text = entity_.text();
  return {reinterpret_cast<const uint16_t*>(text.units), text.length};
}

uint64_t EntityObjectSource::number_of_paragraphs() const { return entity_.paragraph_count(); }

utility::IntrusivePtr<model::EntityContentNode> EntityObjectSource::paragraph(uint64_t index) const {
  return entity_.paragraph(index);
}

Typesetter::Typesetter(std::unique_ptr<EntitySource> source, const std::unique_ptr<model::StyleTable>* style_table,
                       model::StyleRef last_resort_style, std::span<const model::ClassList> enclosing)
    : entity_source(std::move(source)), style_table(style_table), last_resort_style(std::move(last_resort_style)) {
  for (const model::ClassList& list : enclosing) enclosing_class_lists.push_back(list);
}

Typesetter::Typesetter(std::span<const utility::IntrusivePtr<model::EntityContentNode>> paragraphs, TextSpan text,
                       const std::unique_ptr<model::StyleTable>* style_table, model::StyleRef last_resort_style,
                       std::span<const model::ClassList> enclosing_class_lists)
    : Typesetter(std::make_unique<SpanEntitySource>(text, paragraphs.data(), paragraphs.size()), style_table,
                 std::move(last_resort_style), enclosing_class_lists) {}

Typesetter::Typesetter(std::unique_ptr<EntitySource> source, model::StyleSheet& sheet)
    : Typesetter(std::move(source), &sheet.table(), sheet.last_resort_ref()) {
  VTRetain(&sheet);
  sheet.begin_layout_use();
  frozen_sheet_ = &sheet;
}

Typesetter::~Typesetter() {
  page_list.reset();
  entity_source.reset();
  last_resort_style = nullptr;
  if (frozen_sheet_ != nullptr) {
    frozen_sheet_->end_layout_use();
    VTRelease(frozen_sheet_);
  }
}

uint64_t Typesetter::number_of_pages() const { return page_list == nullptr ? 0 : page_list->number_of_pages(); }

LineBreakContext Typesetter::line_break_context() const {
  LineBreakContext context;
  context.settings.width = width;
  context.settings.first_pass_tolerance = first_pass_tolerance;
  context.settings.second_pass_tolerance = second_pass_tolerance;
  context.settings.number_of_passes = number_of_passes;
  context.settings.readjust_line_breaks = (options & kReadjustLineBreak) != 0;
  const TextSpan text = entity_source->text();
  context.text = text.units;
  context.text_length = text.length;
  context.styles = style_table;
  context.last_resort = last_resort_style;
  context.enclosing_class_lists = const_cast<EnclosingClassLists*>(&enclosing_class_lists);
  context.owner = this;
  context.word_breaks = keeps_word_breaks ? word_breaks_.get() : nullptr;
  return context;
}

bool Typesetter::layout() {
  if (page_list != nullptr) return true;
  if (keeps_word_breaks && word_breaks_ == nullptr) word_breaks_ = std::make_unique<atoms::WordBreakMemo>();
  const bool paginates = (options & kAllowsPagination) != 0;
  if (!paginates) options |= kAllowsWidow | kAllowsOrphan;
  auto pages = std::make_unique<InMemoryPageList>();
  const uint64_t kept_height = height;
  const bool line_limited = !paginates && max_number_of_lines != 0;
  if (line_limited) height = kGalleryPageHeight;
  const bool broken = break_pages(*pages);
  height = kept_height;
  if (!broken) return false;
  if (!paginates) {
    if (pages->pages.size() > 1) pages->pages.resize(1);
    if (line_limited && !pages->pages.empty()) {
      PageRecord& first = pages->pages[0];
      uint64_t boxes = 0;
      for (uint64_t j = 0; j < first.count; ++j) {
        if (first.first[j].kind != VerticalItemKind::Box) continue;
        if (++boxes == max_number_of_lines) {
          if (j + 1 < first.count) first.count = j + 1;
          break;
        }
      }
    }
  }
  page_list = std::move(pages);
  if (line_limited && page_list->number_of_pages() > 0) {
    utility::IntrusivePtr<EntityNode_Page> page = create_page(0);
    if (page != nullptr && page->frame.h > Float(height)) {
      page_list.reset();
      return false;
    }
  }
  return true;
}

namespace {

// The text the boxes of a paragraph show, from the first to the last box with
// text: {~0, 0} when none has text.
std::pair<uint64_t, uint64_t> boxed_text(const atoms::ParagraphLineBreakInfo& info) {
  uint64_t start = ~uint64_t{0}, end = 0;
  for (const atoms::Atom& atom : info.atoms) {
    if (!atom.is_box() || atom.length() == 0) continue;
    start = std::min<uint64_t>(start, atom.start());
    end = std::max<uint64_t>(end, uint64_t{atom.start()} + atom.length());
  }
  return {start, end};
}

std::string shown_text(const atoms::ParagraphLineBreakInfo& info, const TextSpan& text) {
  const auto [start, end] = boxed_text(info);
  if (start == ~uint64_t{0} || end > text.length) return "<None>";
  std::string utf8;
  unicode::convert_utf16_to_utf8(text.units + start, end - start, utf8);
  return utf8;
}

// A list grown by doubling holds its old and its new copy at once when it last
// grows, up to three times its size. Once the paragraphs set reach a
// sixteenth of the text, the list's size so far extrapolated to the whole
// text, with an eighth more, is reserved instead. The extrapolation over the
// paragraphs bounds it, so that a start dense with short paragraphs before one
// long one claims no memory the rest never uses; an estimate short of the end
// only falls back to growing. True once reserved.
bool reserve_from_share(std::vector<VerticalItem>& items, const atoms::ParagraphLineBreakInfo& info,
                        uint64_t paragraphs_set, uint64_t paragraphs, uint64_t text_length) {
  if (paragraphs_set == paragraphs) return true;  // nothing more will grow it
  const uint64_t reached = boxed_text(info).second;
  if (reached == 0 || reached < text_length / 16) return false;
  const double share = std::max(double(reached) / double(text_length), double(paragraphs_set) / double(paragraphs));
  items.reserve(uint64_t(double(items.size()) / share * 1.125));
  return true;
}

bool is_block_image(const model::EntityContentNode& root) {
  return root.kind() == model::EntityContentKind::Image && root.display() == model::EntityDisplay::Block;
}

}  // namespace

bool Typesetter::break_pages(PageList& page_list) {
  auto& pages = static_cast<InMemoryPageList&>(page_list);
  utility::Logger& logger = *utility::Logger::default_logger();
  if (entity_source->number_of_paragraphs() == 0) {
    logger.log(4, "%s", "Typesetter::break_pages -- no valid paragraphs");
    return false;
  }
  const LineBreakContext context = line_break_context();
  const TextSpan text = entity_source->text();
  {
    LineAtomBuilder builder(&pages.items, (options & kAllowsWidow) != 0, (options & kAllowsOrphan) != 0);
    const uint64_t paragraphs = entity_source->number_of_paragraphs();
    bool reserved = false;
    for (uint64_t i = 0; i < paragraphs; ++i) {
      const model::EntityParagraph paragraph = entity_source->paragraph(i);
      if (paragraph == nullptr) {
        logger.log(4, "Typesetter::break_pages -- paragraph #%llu is NULL", static_cast<unsigned long long>(i));
        continue;
      }
      if (typesets_caption && is_block_image(*paragraph)) {
        logger.log(4, "Typesetter::break_pages -- paragraph #%llu, a block image inside a caption, is left out",
                   static_cast<unsigned long long>(i));
        continue;
      }
      atoms::ParagraphLineBreakInfo info;
      if (break_lines(context, i, paragraph, info)) {
        builder.append_paragraph(info, text.units, i);
        if (!reserved) reserved = reserve_from_share(pages.items, info, i + 1, paragraphs, text.length);
      } else {
        logger.log(4, "Typesetter::break_pages -- paragraph #%llu, failed to break lines",
                   static_cast<unsigned long long>(i));
        logger.log(4, ">>> %s", shown_text(info, text).c_str());
      }
    }
    builder.finish();
  }
  const uint64_t page_height = (options & kPrefersGalleryMode) != 0 ? kGalleryPageHeight : height;
  // No breakpoint means that only the closing forced break is left: the paragraphs set nothing.
  const bool broken = break_into_pages({pages.items.data(), pages.items.size(), page_height}, pages);
  if ((options & kAllowsPagination) != 0 && pages.pages.empty()) {
    // An entity that sets nothing still has one blank page, so that page
    // counts, reading progress and page navigation over it stay defined. The
    // page is the closing forced break alone (the builder always ends the list
    // with one): it builds a page without lines, and a layout file keeps it as
    // an ordinary one-item page.
    pages.pages.push_back({&pages.items.back(), 1});
  } else if (!broken) {
    return false;
  }
  balance_page_heights(height, *last_resort_style, pages);
  return true;
}

}  // namespace veltrix::typesetter
