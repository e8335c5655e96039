#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/typesetter/Typesetter.h"

namespace veltrix::typesetter {

// The pages of a long run of paragraphs laid out a window of them at a time,
// so that what is held is one window's layout, not the whole text's. Page
// breaking is greedy: the pages from one that starts with a paragraph's first
// line are those a typesetter over the paragraphs from that one gives. So a
// window's pages are kept up to the last such page, and the next window starts
// with its paragraph; a window without one grows until it has one or reaches
// the end. The pages are those of one typesetter over all the paragraphs for
// paragraphs that are no headlines (a headline's space above depends on the
// paragraph before it), except that balancing evens the bottoms of each
// window's pages to that window's most common full height.
class PageWindows {
 public:
  // A typesetter over `count` paragraphs from `first`, laid out; empty when it cannot be laid out.
  using Layout = std::function<std::shared_ptr<Typesetter>(uint64_t first, uint64_t count)>;

  struct Window {
    std::shared_ptr<Typesetter> typesetter;  // empty after the last window
    uint64_t first_page = 0;                 // the number of its first page among all the pages
    uint64_t pages = 0;                      // its first pages that are kept
  };

  // A window's text as qor typeset takes it: a book's chapter or two, some
  // fifty pages of 400 by 600 points.
  static constexpr uint64_t kWindowLength = uint64_t(64) << 10;

  // `lengths[i]`: how much text paragraph i holds. A window takes paragraphs
  // until it holds `window_length` of text (one at least).
  PageWindows(std::vector<uint64_t> lengths, uint64_t window_length, Layout layout);
  PageWindows(const PageWindows&) = delete;
  PageWindows& operator=(const PageWindows&) = delete;

  // Lays out the next window; false when it cannot be laid out.
  bool next(Window* window);
  // True once the last window was given.
  bool done() const { return next_paragraph_ == lengths_.size(); }
  // The pages of the windows given so far.
  uint64_t pages() const { return pages_; }

 private:
  // The last page but the first from which a window could start again: it
  // starts with the first line of a paragraph other than the window's first
  // and last (the last's end, which the next paragraph follows, is not laid
  // out yet), and no box of that paragraph ends the page before. 0 when none.
  static uint64_t restart_page(const Typesetter& typesetter, uint64_t paragraphs, uint64_t* paragraph);

  std::vector<uint64_t> lengths_;
  uint64_t window_length_;
  Layout layout_;
  uint64_t next_paragraph_ = 0;
  uint64_t pages_ = 0;
};

}  // namespace veltrix::typesetter
