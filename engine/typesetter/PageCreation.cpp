/*
 * Turns one page record into a tree of laid-out line nodes. Each box item names a paragraph and a
 * line; the paragraph is broken when first needed, its line is built and placed, and the next item
 * continues below it. Breakings sit in the typesetter behind a mutex as shared futures, so pages
 * made on several threads can wait for one result instead of breaking a paragraph twice. Lines go
 * down from y 0 into negative y with the lowest as child 0, and a last pass moves them so that the
 * page's bottom is at 0.
 */
#include <algorithm>
#include <cmath>
#include <future>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <memory>
#include <unordered_set>

#include "engine/base/Fatal.h"
#include "engine/base/Logger.h"
#include "engine/typesetter/BlockImageNode.h"
#include "engine/typesetter/LineNodes.h"
#include "engine/typesetter/OptimumFit.h"
#include "engine/typesetter/PageList.h"
#include "engine/typesetter/Typesetter.h"

namespace veltrix::typesetter {

namespace {

constexpr uint32_t kEllipsis = 0x2026;
// The one line break mode for which truncate() adds an ellipsis; 0 returns at once and the other
// modes up to 5 are logged and leave the line as it is.
constexpr uint32_t kTruncatingTail = 4;
// A paragraph of so many atoms (a megabyte or more of breaking) gives its memory back once let go.
constexpr size_t kTrimmedAtoms = size_t(1) << 16;

}  // namespace

// Builds one page from its vertical items.
class PageBuilder {
 public:
  explicit PageBuilder(const Typesetter& typesetter)
      : typesetter_(typesetter), W_(Float(typesetter.width)), H_(Float(typesetter.height)) {}

  utility::IntrusivePtr<EntityNode_Page> build(const PageRecord& record);

 private:
  bool break_paragraph(uint64_t index);
  // The node of one line of the current paragraph, laid out; null when the
  // paragraph has no such line or a box named it already.
  utility::IntrusivePtr<EntityNode_TextualLine> take_line(uint64_t line_index);
  bool place_line(const VerticalItem& item, bool truncates);
  void truncate(EntityNode_TextualLine& line);
  void finish();

  // What page creation keeps of the paragraph being placed.
  struct ParagraphMetrics;

  const Typesetter& typesetter_;
  const Float W_, H_;
  utility::IntrusivePtr<EntityNode_Page> page_;
  // Shared ownership keeps the breaking alive for this page even after the typesetter has dropped
  // it from its kept list.
  std::shared_ptr<const Typesetter::BrokenParagraph> broken_;
  std::unique_ptr<ParagraphMetrics> metrics_;
  std::unordered_set<uint64_t> taken_;  // line indexes of the current paragraph placed so far
  // The current baseline height, y upward: it starts at 0 and falls with each glue and box, so it
  // is negative until finish() shifts the lines.
  Float y_ = 0;
  // The farthest right end of a placed line; finish() rounds it up to the page width.
  Float right_edge_ = 0;
};

// Style lengths are given in ems and become whole pixels here: an inset of 1.5 at a pixel size of
// 16 gives a margin of 24. The corner radius is taken as it stands, without scaling.
struct PageBuilder::ParagraphMetrics {
  uint32_t alignment = model::kTextAlignmentLeft;
  uint32_t line_break_mode = 0;
  uint64_t head_indent = 0;
  uint64_t tail_indent = 0;
  Float margin_left = 0, margin_right = 0;
  Float padding_top = 0, padding_right = 0, padding_bottom = 0, padding_left = 0;
  uint32_t background_colour = 0;
  Float corner_radius = 0;
  uint32_t decorations = 0;
  uint32_t foreground_colour = 0xFF000000;
  utility::IntrusivePtr<font::Font> font;

  explicit ParagraphMetrics(const model::ResolvedStyle& style) {
    font = style.font;
    // Without a font the size is 0, so the indents, margins and paddings all come out as 0.
    const float s = font != nullptr && font->chain_size() > 0 ? float(font->sized_face(0).pixel_size()) : 0.0f;
    if (const model::ParagraphStyle* paragraph = style.paragraph_style) {
      alignment = paragraph->text_alignment;
      line_break_mode = paragraph->line_break_mode;
      head_indent = unsigned_length(std::round(paragraph->head_indent * s));
      tail_indent = unsigned_length(std::round(paragraph->tail_indent * s));
    }
    const double em = s;
    if (style.inset) {
      margin_left = std::round(style.inset->left * em);
      margin_right = std::round(style.inset->right * em);
    }
    if (style.padding) {
      padding_top = std::round(style.padding->top * em);
      padding_right = std::round(style.padding->right * em);
      padding_bottom = std::round(style.padding->bottom * em);
      padding_left = std::round(style.padding->left * em);
    }
    if (style.background_color) background_colour = *style.background_color;
    if (style.corner_radius) corner_radius = *style.corner_radius;
    if (style.text_decoration) decorations = *style.text_decoration;
    if (style.foreground_color) foreground_colour = *style.foreground_color;
  }
};


// Returns null for an empty record or when a needed paragraph cannot be broken; a page is never
// handed out with part of its lines. The page node is moved out, so a builder serves one page.
utility::IntrusivePtr<EntityNode_Page> PageBuilder::build(const PageRecord& record) {
  if (record.first == nullptr || record.count == 0) return {};
  page_ = utility::make_intrusive<EntityNode_Page>();
  // The last line box of the page: the only one a single-frame layout may truncate.
  uint64_t last_line = record.count;
  // Searched from the end because glue, penalties and boxes without a line may follow the last
  // line. If there is no line, last_line stays at record.count, which no index equals, and nothing
  // is truncated.
  for (uint64_t i = record.count; i-- > 0;) {
    const VerticalItem& item = record.first[i];
    if (item.kind == VerticalItemKind::Box && item.line_index != VerticalItem::kNoLine) {
      last_line = i;
      break;
    }
  }
  const bool single_frame = (typesetter_.options & kAllowsPagination) == 0;
  for (uint64_t i = 0; i < record.count; ++i) {
    const VerticalItem& item = record.first[i];
    switch (item.kind) {
      case VerticalItemKind::Glue:
        y_ -= Float(item.height);
        break;
      case VerticalItemKind::Penalty:
        break;
      case VerticalItemKind::Box:
        if (!place_line(item, single_frame && i == last_line)) {
          broken_.reset();
          return {};
        }
        break;
      default:
        VELTRIX_FATAL();
    }
  }
  finish();
  broken_.reset();
  return std::move(page_);
}

// Makes the paragraph current. Under the lock it either finds a future for the index or puts in
// its own; the thread that put it in does the breaking, outside the lock, and the others wait for
// it. False when there is no paragraph, breaking failed or it gave no lines.
bool PageBuilder::break_paragraph(uint64_t index) {
  utility::Logger& logger = *utility::Logger::default_logger();
  taken_.clear();
  metrics_.reset();
  broken_.reset();
  std::promise<std::shared_ptr<const Typesetter::BrokenParagraph>> breaking;
  Typesetter::SharedBreaking shared;
  bool breaks_here = false;
  {
    std::lock_guard lock(typesetter_.broken_mutex_);
    auto& kept = typesetter_.broken_;
    auto found = std::find_if(kept.begin(), kept.end(), [index](const auto& entry) { return entry.first == index; });
    if (found != kept.end()) {
      shared = found->second;
    } else {
      shared = breaking.get_future().share();
      // New entries go to the back, so the front is the one added longest ago. Threads that hold
      // its future or result are not affected by the removal.
      if (kept.size() == Typesetter::kKeptBrokenParagraphs) kept.erase(kept.begin());
      kept.emplace_back(index, shared);
      breaks_here = true;
    }
  }
  if (breaks_here) {
    // A paragraph that cannot be broken is tried again by the next page that needs it.
    auto forget = [this, index] {
      std::lock_guard lock(typesetter_.broken_mutex_);
      auto& kept = typesetter_.broken_;
      kept.erase(std::remove_if(kept.begin(), kept.end(), [index](const auto& entry) { return entry.first == index; }),
                 kept.end());
    };
    try {
      // A long paragraph's breaking is large and made on whichever thread came
      // first: once let go, the allocator is asked to give its pages back, as its
      // free memory in other threads' arenas would otherwise grow with each long
      // paragraph. Not after a short one: trimming walks every arena and returns
      // pages that the next paragraph faults in again, each time with a flush of
      // every thread's TLB.
      std::shared_ptr<Typesetter::BrokenParagraph> broken(new Typesetter::BrokenParagraph,
                                                          [](Typesetter::BrokenParagraph* gone) {
                                                            // Read before the delete, since the atom count goes
                                                            // away with the object.
                                                            [[maybe_unused]] const bool large =
                                                                gone->info.atoms.size() >= kTrimmedAtoms;
                                                            delete gone;
#ifdef __GLIBC__
                                                            if (large) malloc_trim(0);
#endif
                                                          });
      // place_line() compares this index to tell whether the next item still belongs to the
      // current paragraph.
      broken->index = index;
      const model::EntityParagraph paragraph = typesetter_.entity_source->paragraph(index);
      bool ok = false;
      if (paragraph == nullptr) {
        logger.log(4, "Typesetter::create_page -- paragraph #%llu is NULL", static_cast<unsigned long long>(index));
      } else if (!break_lines(typesetter_.line_break_context(), index, paragraph, broken->info)) {
        logger.log(2,
                   "Typesetter::create_page -- failed to typeset paragraph #%llu, which should have been done successfully",
                   static_cast<unsigned long long>(index));
      } else {
        ok = true;
      }
      // The entry goes before the result is published: pages already waiting get null and fail,
      // while a later one finds no entry and breaks the paragraph anew.
      if (!ok) forget();
      breaking.set_value(ok ? std::move(broken) : nullptr);
    } catch (...) {
      forget();
      // The waiting threads must get an outcome too; their get() rethrows this same exception.
      breaking.set_exception(std::current_exception());
      throw;
    }
  }
  // Blocks until the breaking thread has set a value; on that thread itself the value is already
  // there.
  broken_ = shared.get();
  if (broken_ == nullptr) return false;
  metrics_ = std::make_unique<ParagraphMetrics>(broken_->info.style);
  if (broken_->info.lines.empty()) {
    logger.log(2, "Typesetter::create_page -- failed to create lines for paragraph #%llu",
               static_cast<unsigned long long>(index));
    return false;
  }
  return true;
}

// An index past the end is turned away before it reaches taken_; insert() reports a repeated one
// by returning false in its second member.
utility::IntrusivePtr<EntityNode_TextualLine> PageBuilder::take_line(uint64_t line_index) {
  const atoms::ParagraphLineBreakInfo& info = broken_->info;
  if (line_index >= info.lines.size() || !taken_.insert(line_index).second) return {};
  const atoms::BrokenLine& line = info.lines[line_index];
  // The style cursor has to start at the line's own text, so it seeks the first box with a length;
  // other atoms and boxes of length 0 are passed over.
  StyleRunCursor cursor(info);
  for (uint64_t i = line.first; i < line.first + line.count && i < info.atoms.size(); ++i) {
    const atoms::Atom& atom = info.atoms[i];
    if (atom.is_box() && atom.length() != 0) {
      cursor.seek(atom.start());
      break;
    }
  }
  return build_line_node(info, line, model::TextAlignment(metrics_->alignment),
                         typesetter_.entity_source->text().units, cursor);
}

// Places one box under what is already there. False only when its paragraph could not be made
// current; a line that cannot be taken is skipped and counts as success.
bool PageBuilder::place_line(const VerticalItem& item, bool truncates) {
  if (broken_ == nullptr || broken_->index != item.paragraph_index) {
    if (!break_paragraph(item.paragraph_index)) return false;
  }
  // A box without a line is plain vertical space, yet its paragraph has been made current above
  // and must be breakable.
  if (item.line_index == VerticalItem::kNoLine) {
    y_ -= Float(item.height);
    return true;
  }
  // A line named twice is passed over the second time.
  utility::IntrusivePtr<EntityNode_TextualLine> line = take_line(item.line_index);
  if (line == nullptr) return true;
  const ParagraphMetrics& m = *metrics_;
  const uint64_t line_count = broken_->info.lines.size();
  // An ellipsis is due only if the paragraph goes on: of 5 lines, index 2 is truncated and index 4
  // is not.
  if (truncates && item.line_index + 1 < line_count) truncate(*line);

  line->paragraph_index = item.paragraph_index;
  line->line_index = item.line_index;
  line->text_offset = item.text_offset;
  line->text_length = item.text_length;
  line->background_colour = m.background_colour;

  // The first line on the page moves down by its ascent alone, so no extra leading shows above it.
  // A line with a formula keeps the full item height.
  const Float advance = page_->child_count() == 0 && !line->has_formula ? line->ascent : Float(item.height);
  VELTRIX_CHECK(m.alignment <= model::kTextAlignmentJustified);
  y_ -= advance;

  // Each step to unsigned: sides wider than the page leave no room, not a wrapped one.
  Float available = W_;
  for (Float side : {m.margin_left, m.margin_right, m.padding_left, m.padding_right}) {
    available = std::max(Float(0), std::floor(available - side));
  }
  const Float w = line->frame.w;
  // Left and justified lines start at the head indent. With 240 available and a width of 100, a
  // tail indent of 10 puts a right-aligned line at 130; a centred one goes to 70 and ignores both
  // indents.
  Float offset = Float(m.head_indent);
  if (m.alignment == model::kTextAlignmentRight) offset = std::round(available - Float(m.tail_indent) - w);
  if (m.alignment == model::kTextAlignmentCenter) offset = std::round((available - w) * 0.5);
  const Float x = m.margin_left + m.padding_left + offset;
  line->frame.x = x;
  // y_ is the baseline and the frame starts at its lower edge, so the depth is taken off.
  line->frame.y = std::round(y_ - line->depth);
  right_edge_ = std::max(right_edge_, x + w);

  // In the line's own coordinates: with a margin of 20 and x at 30 it starts at -10, back at the
  // margin. It spans the page between the margins, whatever the text width.
  line->background_rect = {m.margin_left - x, -m.padding_bottom, W_ - m.margin_left - m.margin_right,
                           m.padding_top + line->frame.h + m.padding_bottom};
  // Rounded corners belong to the paragraph's first and last lines, so a paragraph cut by a page
  // break stays square at the cut.
  line->top_corner_radius = item.line_index == 0 ? m.corner_radius : 0;
  line->bottom_corner_radius = item.line_index + 1 == line_count ? m.corner_radius : 0;
  // Prepending makes child 0 the lowest line; finish(), painting and the point queries rely on
  // this order.
  page_->prepend_child(std::move(line));
  return true;
}

// Takes nodes off the right end until the ellipsis fits where the removed one began. With a page
// width of 300 and an ellipsis of 24, a node at 280 would end at 304 and is dropped; one at 250
// ends at 274, which becomes the line's width.
void PageBuilder::truncate(EntityNode_TextualLine& line) {
  const ParagraphMetrics& m = *metrics_;
  VELTRIX_CHECK(m.line_break_mode <= 5);
  if (m.line_break_mode == 0) return;
  if (m.line_break_mode != kTruncatingTail) {
    utility::Logger::default_logger()->log(
        4, "Typesetter::create_page -- Unsupported line break mode \"%s\", fallback to \"%s\".",
        line_break_mode_name(m.line_break_mode), line_break_mode_name(0));
    return;
  }
  auto ellipsis = utility::make_intrusive<EntityNode_TextualRun>();
  ellipsis->set_code_points(&kEllipsis, 1);
  // An empty range marks the run as showing no entity text, so point queries pass over it.
  ellipsis->text_range = {0, 0};
  ellipsis->font = m.font;
  ellipsis->style.decorations = m.decorations;
  ellipsis->style.foreground_colour = m.foreground_colour;
  ellipsis->style.background_colour = m.background_colour;
  ellipsis->layout();
  // At least the last node gives way, even where the ellipsis would fit after it.
  while (line.child_count() > 0) {
    utility::IntrusivePtr<layout::Node> last = line.remove_first_child();
    const Float end = std::ceil(last->frame.x + ellipsis->frame.w);
    if (end <= W_) {
      ellipsis->frame.x = last->frame.x;
      line.prepend_child(ellipsis);
      line.frame.w = end;
      return;
    }
  }
}

// Sizes the page and moves its lines to a bottom of 0: lines at -20, -40 and -60 end at 40, 20 and
// 0 on a page 60 high.
void PageBuilder::finish() {
  metrics_.reset();
  EntityNode_Page& page = *page_;
  const size_t count = page.child_count();
  if (count == 0) return;
  const Float right = std::ceil(right_edge_);
  const Float bottom = std::floor(page.child(0).frame.y);
  page.frame = {0, 0, right, -bottom};
  for (size_t i = 0; i < count; ++i) page.child(i).frame.y -= bottom;

  layout::Node& bottom_line = page.child(0);
  auto is_block_image = [](const layout::Node& node) { return is_kind(node, kEntityNodeBlockImage); };
  if (bottom_line.child_count() == 1 && is_block_image(bottom_line.child(0))) {
    auto& image = static_cast<EntityBlockImageNode&>(bottom_line.child(0));
    const Float before = image.frame.h;
    // The image may keep its line's height less what the page has too much: a page of 900 with a
    // limit of 800 and a line of 300 leaves it 200.
    image.height_limit = unsigned_length((bottom_line.frame.y + bottom_line.frame.h) - (page.frame.h - H_));
    image.layout();
    bottom_line.layout();
    if (count > 1) {
      const Float d = std::floor(before - image.frame.h);
      // The lines above come down by what the image lost, which closes the gap over it; the page
      // height is then measured again from top line to bottom line.
      for (size_t i = 1; i < count; ++i) page.child(i).frame.y -= d;
    }
    const layout::Node& top_line = page.child(count - 1);
    page.frame.h = std::ceil((top_line.frame.y + top_line.frame.h) - bottom_line.frame.y);
  }
  // In gallery mode a page with nothing but one image takes the full height and centres it: a line
  // of 300 on 800 sits at 250.
  if ((typesetter_.options & kPrefersGalleryMode) != 0 && count == 1 && bottom_line.child_count() == 1 &&
      is_block_image(bottom_line.child(0))) {
    page.frame.h = H_;
    bottom_line.frame.y = std::round((H_ - bottom_line.frame.h) * 0.5);
  }
}

utility::IntrusivePtr<EntityNode_Page> Typesetter::create_page(uint64_t index) const {
  // page_at() has no bounds check, so the index is checked here. Each call has its own builder,
  // which leaves the kept breakings as the builder state that concurrent calls meet in.
  VELTRIX_CHECK(page_list != nullptr && index < page_list->number_of_pages());
  PageBuilder builder(*this);
  return builder.build(page_list->page_at(index));
}

}  // namespace veltrix::typesetter
