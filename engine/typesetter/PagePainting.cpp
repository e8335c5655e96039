/*
 * Paints a page's lines, one after another or in parallel. For parallel painting each line is
 * first drawn into a target that only records the pixel rows it touches; lines with overlapping
 * rows are grouped into bands, and the bands are then painted at the same time. The border for
 * code backgrounds is a separate helper that fills a ring between two rounded rectangles.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/base/RenderTarget.h"
#include "engine/typesetter/EntityNodes.h"
#include "platform/dispatch/DispatchQueue.h"

namespace veltrix::typesetter {

namespace {

constexpr uint32_t kLightCodeBackground = 0xFFEBF0F2;
constexpr uint32_t kDarkCodeBackground = 0xFF34383A;
constexpr uint32_t kLightCodeBorder = 0xFFDDDDDD;
constexpr uint32_t kDarkCodeBorder = 0xFF171717;

// The pixel rows a drawing touches, gathered by a target that paints nothing.
struct RowExtent {
  std::mutex mutex;  // clones of one dry run (a caption page's lines) share it
  // Low above high stands for no rows at all; a line that adds nothing keeps this and is left out
  // of the bands.
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();

  void add(double y, double h) {
    if (!std::isfinite(y) || !std::isfinite(h) || h <= 0) return;
    // A row of slack on each side for the rasterizer's anti-aliased edges.
    const double bottom = std::floor(y) - 1, top = std::ceil(y + h) + 1;
    std::lock_guard lock(mutex);
    low = std::min(low, bottom);
    high = std::max(high, top);
  }
};

// Stands in for the real target during the dry run. Clones record into the same extent, so what a
// node draws through a clone counts for its line.
class RowExtentTarget final : public graphics::PathFiller, public graphics::BitmapDrawer {
 public:
  explicit RowExtentTarget(std::shared_ptr<RowExtent> extent, uint32_t colour = 0)
      : RenderTarget(colour), extent_(std::move(extent)) {}

  graphics::PathFiller& path_filler() override { return *this; }
  graphics::BitmapDrawer& bitmap_drawer() override { return *this; }
  std::unique_ptr<graphics::RenderTarget> clone() override {
    return std::make_unique<RowExtentTarget>(extent_, state().colour());
  }
  void fill(const graphics::Path& path, graphics::Point origin) override {
    if (path.contour_count() == 0) return;
    const graphics::Rect box = path.bounds();
    // Path bounds are relative to the origin, so the origin is added to get page rows; horizontal
    // extent plays no part.
    extent_->add(origin.y + box.y, box.h);
  }
  void draw(graphics::Bitmap&, const graphics::Rect& rect) override { extent_->add(rect.y, rect.h); }

 private:
  std::shared_ptr<RowExtent> extent_;
};

graphics::Point child_origin(const layout::Node& child, graphics::Point origin) {
  return {origin.x + child.frame.x, origin.y + child.frame.y};
}

void draw_child(layout::Node& child, graphics::RenderTarget& target, graphics::Point origin,
                const graphics::Rect& area) {
  // Each child draws through its own clone, so lines on different threads do not draw through one
  // target object.
  std::unique_ptr<graphics::RenderTarget> own = target.clone();
  child.draw(*own, child_origin(child, origin), area);
}

}  // namespace

// Draws nothing unless the background is one of the two code colours, which also picks the border
// colour.
void draw_code_border(graphics::RenderTarget& target, graphics::Point origin, const graphics::Rect& rect,
                      uint32_t background, CornerRadii radii,
                      const std::function<graphics::Rect(const graphics::Rect&)>& inner) {
  if (background != kLightCodeBackground && background != kDarkCodeBackground) return;
  // Whole-pixel edges keep the border sharp: a left edge of 0.6 with width 10.4 becomes 0 to 10. A
  // side that rounds to nothing is turned away below.
  const double x0 = std::floor(origin.x + rect.x), y0 = std::floor(origin.y + rect.y);
  const double x1 = x0 + std::round(rect.w), y1 = y0 + std::round(rect.h);
  if (x0 == x1 || y0 == y1 || !std::isfinite(x1 - x0) || !std::isfinite(y1 - y0)) return;
  const graphics::Rect outer{x0, y0, x1 - x0, y1 - y0};
  graphics::Path ring;
  ring.add_rounded_rect(outer, radii.top_left, radii.top_right, radii.bottom_right, radii.bottom_left);
  ring.add_rounded_rect(inner(outer), radii.top_left, radii.top_right, radii.bottom_right, radii.bottom_left);
  // With even-odd filling the inner rectangle is covered twice and stays empty, which leaves just
  // the ring.
  ring.fill_rule = graphics::FillRule::EvenOdd;
  target.state().save();
  target.state().colour() = background == kLightCodeBackground ? kLightCodeBorder : kDarkCodeBorder;
  target.fill_path(ring, {0, 0});
  target.state().restore();
}

void draw_page_lines(const layout::Node& page, graphics::RenderTarget& target, graphics::Point origin,
                     const graphics::Rect& area, bool parallel) {
  const size_t count = page.child_count();
  if (count == 0) return;
  // Reading order: the top line (the last child) first.
  auto line_at = [&](size_t k) -> layout::Node& { return page.child(count - 1 - k); };
  if (!parallel || count == 1) {
    for (size_t k = 0; k < count; ++k) draw_child(line_at(k), target, origin, area);
    return;
  }
  Ref<DispatchQueue> queue = DispatchQueue::global(DispatchQueuePriority::High);

  // A dry run of every line finds the pixel rows it paints.
  std::vector<std::pair<double, double>> rows(count);
  // Each call writes only its own element of rows, so no lock is needed, but all calls must be
  // done when apply() returns because rows is read next.
  queue->apply(count, [&](size_t k) {
    auto extent = std::make_shared<RowExtent>();
    RowExtentTarget dry(extent, target.state().colour());
    // Same origin and area as in the real drawing; otherwise the recorded rows would not match the
    // painted ones.
    line_at(k).draw(dry, child_origin(line_at(k), origin), area);
    rows[k] = {extent->low, extent->high};
  });

  // Lines whose rows meet share a band and keep their reading order in it.
  std::vector<size_t> order(count);
  for (size_t k = 0; k < count; ++k) order[k] = k;
  // Ordered by lowest row, so comparing with the current band's top is enough to find an overlap.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return rows[a].first < rows[b].first; });
  std::vector<std::vector<size_t>> bands;
  double band_top = -std::numeric_limits<double>::infinity();
  for (size_t k : order) {
    if (!(rows[k].first < rows[k].second)) continue;  // paints nothing
    // Rows 0 to 20 and 18 to 40 share a band whose top grows to 40; a line from 40 to 60 opens the
    // next, as touching ends do not overlap.
    if (bands.empty() || rows[k].first >= band_top) {
      bands.emplace_back();
      band_top = rows[k].second;
    } else {
      band_top = std::max(band_top, rows[k].second);
    }
    bands.back().push_back(k);
  }
  // Sorting by rows lost the reading order, and overlapping lines must be painted in it to look
  // the same as in the serial case.
  for (auto& band : bands) std::sort(band.begin(), band.end());
  // No two bands have a pixel row in common, so they can be painted at once; within a band the
  // lines go one by one.
  queue->apply(bands.size(), [&](size_t b) {
    for (size_t k : bands[b]) draw_child(line_at(k), target, origin, area);
  });
}

}  // namespace veltrix::typesetter
