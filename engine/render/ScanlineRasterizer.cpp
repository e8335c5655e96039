#include "engine/render/ScanlineRasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace veltrix::graphics {

namespace {

// One pixel's accumulated edges: cover is the signed height crossed in 1/256
// steps, area twice the signed area left of the pieces. 64 bits, since a
// hostile path may pile any number of edges into one cell.
struct Cell {
  int32_t row;
  int32_t column;
  int64_t area;
  int64_t cover;
};

// A vertical edge's stretch of rows it crosses whole: each of rows [from, to)
// of the band gets one cell of this area and cover in the column.
struct VerticalRun {
  int32_t from;
  int32_t to;
  int32_t column;
  int64_t area;
  int64_t cover;
};

struct Vec {
  int64_t x;
  int64_t y;
};

constexpr int64_t kOnePixel = 256;
// An edge piece walked in one go: |dx| + |dy| stays below this so that the
// products of the walk fit in 32 bits.
constexpr int64_t kMaxEdgeSpan = 16383 * kOnePixel;
// Curves whose points lie further out than this (in 24.8) are drawn as their
// chord: their subdivision products would not fit in 64 bits.
constexpr int64_t kMaxCurveCoordinate = int64_t{1} << 30;
constexpr int kMaxQuadLevels = 16;
constexpr int kCubicStackLevels = 32;

uint32_t reciprocal_divide(int64_t a, int64_t reciprocal) { return uint32_t(uint64_t(a * reciprocal)) >> 24; }

int64_t floor_div(__int128 a, __int128 b) {
  __int128 q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return int64_t(q);
}

// The calling thread's workspace: cells, the current cell and position, the
// mask and the band being drawn, and the curve subdivision stack.
class RasterizerWorker {
 public:
  void rasterize(const Path& path, int64_t tx, int64_t ty, uint32_t width, uint32_t height, SpanSink& sink,
                 uint32_t bandHeight);

 private:
  Vec to_fixed(const Point& p) const;
  void set_cell(int32_t ex, int32_t ey);
  void start_at(int64_t x, int64_t y);
  void record_cell();
  void edge(Vec to);
  void clipped_edge(Vec from, Vec to);
  void walk(int32_t x2, int32_t y2);
  void whole_rows(int32_t ex, int32_t from, int32_t to, int64_t cover, int64_t area);
  void quadratic(Vec control, Vec end);
  void cubic(Vec control1, Vec control2, Vec end);
  void sweep();
  void sweep_cells(Cell* cells, size_t count);
  void write_span(int32_t column, int32_t length, int64_t area);

  // Sink and box.
  SpanSink* sink_ = nullptr;
  int32_t countEx_ = 0;
  int32_t minEy_ = 0;
  int32_t maxEy_ = 0;
  int32_t countEy_ = 0;
  int32_t boxHeight_ = 0;
  bool evenOdd_ = false;
  int64_t tx_ = 0;
  int64_t ty_ = 0;

  // Current cell (relative to the box and band) and position (24.8).
  int32_t cellX_ = 0;
  int32_t cellY_ = 0;
  int64_t area_ = 0;
  int64_t cover_ = 0;
  bool invalid_ = true;
  // Where the walk stands, and where the path's pen stands (they part when
  // an edge is clipped).
  Vec position_{0, 0};
  Vec pen_{0, 0};

  std::vector<Cell> cells_;
  std::vector<VerticalRun> runs_;
  std::vector<VerticalRun> active_;  // the runs crossing the row being swept
  std::vector<Cell> rowCells_;       // a row's cells merged with its runs' cells
  std::vector<Cell> sorted_;
  std::vector<uint32_t> rowStarts_;
  std::vector<CoverageSpan> spans_;  // the row being swept
  Vec stack_[3 * kCubicStackLevels + 1];
  int levels_[kMaxQuadLevels + 1];
};

Vec RasterizerWorker::to_fixed(const Point& p) const {
  // trunc(v · 64) in the path's own coordinates, then the whole-pixel shift;
  // clamped so that absurd coordinates stay far outside yet finite.
  constexpr double kLimit = double(int64_t{1} << 42);
  auto fixed = [](double v) {
    double scaled = std::trunc(v * 64);
    if (!(scaled > -kLimit)) scaled = -kLimit;  // NaN goes here too
    if (scaled > kLimit) scaled = kLimit;
    return int64_t(scaled);
  };
  return {(fixed(p.x) + tx_ * 64) * 4, (fixed(p.y) + ty_ * 64) * 4};
}

__attribute__((always_inline)) inline void RasterizerWorker::record_cell() {
  if (area_ == 0 && cover_ == 0) return;
  cells_.push_back({cellY_, cellX_, area_, cover_});
}

__attribute__((always_inline)) inline void RasterizerWorker::set_cell(int32_t ex, int32_t ey) {
  const int32_t x = ex >= countEx_ ? countEx_ : (ex < 0 ? -1 : ex);
  const int32_t y = ey - minEy_;
  if (x != cellX_ || y != cellY_) {
    if (!invalid_) record_cell();
    area_ = 0;
    cover_ = 0;
    cellX_ = x;
    cellY_ = y;
  }
  invalid_ = y < 0 || y >= countEy_ || x >= countEx_;
}

void RasterizerWorker::start_at(int64_t x, int64_t y) {
  if (!invalid_) record_cell();
  area_ = 0;
  cover_ = 0;
  // Sentinel so that set_cell takes the new cell as a change.
  cellX_ = INT32_MIN;
  set_cell(int32_t(std::clamp<int64_t>(x >> 8, -1, countEx_)), int32_t(std::clamp<int64_t>(y >> 8, minEy_ - 1, maxEy_)));
  position_ = {x, y};
}

// An edge in 24.8 of any length and place: the parts above and below the band
// add nothing, the parts left of the box only their height (to column -1),
// the parts right of it nothing; what is left is walked in pieces short enough
// for 32-bit arithmetic.
void RasterizerWorker::edge(Vec to) {
  const Vec from = pen_;
  pen_ = to;
  const int64_t bandLo = int64_t(minEy_) * kOnePixel, bandHi = int64_t(maxEy_) * kOnePixel;
  if ((from.y >= bandHi && to.y >= bandHi) || (from.y < bandLo && to.y < bandLo) || from.y == to.y) return;
  // Clipped to the box, not the band, so that every band walks the same
  // pieces and banding cannot change a byte.
  const int64_t lo = 0, hi = int64_t(boxHeight_) * kOnePixel;
  const __int128 dx = to.x - from.x, dy = to.y - from.y;
  auto x_at = [&](int64_t y) { return from.x + floor_div(__int128(y - from.y) * dx, dy); };
  auto y_at = [&](int64_t x) { return from.y + floor_div(__int128(x - from.x) * dy, dx); };
  Vec a = from, b = to;
  if (a.y < lo) a = {x_at(lo), lo};
  if (a.y > hi) a = {x_at(hi), hi};
  if (b.y < lo) b = {x_at(lo), lo};
  if (b.y > hi) b = {x_at(hi), hi};
  if (a.y == b.y) return;

  const int64_t right = int64_t(countEx_) * kOnePixel;
  // Split at the box's left and right sides, in order along the edge.
  Vec points[4] = {a, {}, {}, {}};
  int count = 1;
  const int64_t sides[2] = {a.x < b.x ? 0 : right, a.x < b.x ? right : 0};
  for (int64_t side : sides) {
    if ((a.x < side && b.x > side) || (a.x > side && b.x < side)) points[count++] = {side, y_at(side)};
  }
  points[count++] = b;
  for (int i = 0; i + 1 < count; ++i) {
    Vec p = points[i], q = points[i + 1];
    if (p.y == q.y) continue;
    const int64_t middle = p.x / 2 + q.x / 2;
    if (middle > right) continue;  // adds to no pixel of the box
    // Everything left of the box gathers in column -1, where only height counts.
    if (middle < 0) p.x = q.x = -1;
    clipped_edge(p, q);
  }
}

void RasterizerWorker::clipped_edge(Vec from, Vec to) {
  if (position_.x != from.x || position_.y != from.y) start_at(from.x, from.y);
  const int64_t span = std::llabs(to.x - from.x) + std::llabs(to.y - from.y);
  if (span <= kMaxEdgeSpan) {
    walk(int32_t(to.x), int32_t(to.y));
    return;
  }
  const int64_t pieces = (span + kMaxEdgeSpan - 1) / kMaxEdgeSpan;
  for (int64_t i = 1; i <= pieces; ++i) {
    const int64_t x = from.x + (to.x - from.x) * i / pieces;
    const int64_t y = from.y + (to.y - from.y) * i / pieces;
    walk(int32_t(x), int32_t(y));
  }
}

void RasterizerWorker::whole_rows(int32_t ex, int32_t from, int32_t to, int64_t cover, int64_t area) {
  const int32_t x = ex >= countEx_ ? countEx_ : (ex < 0 ? -1 : ex);
  if (x >= countEx_) return;
  const int32_t begin = std::max(from, minEy_), end = std::min(to, maxEy_);
  if (begin < end) runs_.push_back({begin - minEy_, end - minEy_, x, area, cover});
}

void RasterizerWorker::walk(int32_t x2, int32_t y2) {
  const int32_t x1 = int32_t(position_.x), y1 = int32_t(position_.y);
  int32_t ey1 = y1 >> 8;
  const int32_t ey2 = y2 >> 8;
  if ((ey1 >= maxEy_ && ey2 >= maxEy_) || (ey1 < minEy_ && ey2 < minEy_)) {
    position_ = {x2, y2};
    return;
  }
  int32_t ex1 = x1 >> 8;
  const int32_t ex2 = x2 >> 8;
  int32_t fx1 = x1 & 255, fy1 = y1 - ey1 * 256;
  const int32_t dx = x2 - x1, dy = y2 - y1;

  if (ex1 == ex2 && ey1 == ey2) {
    // Same cell: only the last piece.
  } else if (dy == 0) {
    set_cell(ex2, ey1);
  } else if (dx == 0) {
    // Rows outside the band only feed cells that are dropped, so a vertical
    // edge jumps over them: a page-tall edge costs each band its own rows.
    // The rows it crosses whole all get the same cell, written straight.
    if (dy > 0) {
      if (ey1 < minEy_ - 1) {
        ey1 = std::min(ey2, minEy_) - 1;
        fy1 = 0;
        set_cell(ex1, ey1);
      }
      cover_ += 256 - fy1;
      area_ += 2 * fx1 * (256 - fy1);
      fy1 = 0;
      whole_rows(ex1, ey1 + 1, ey2, 256, 2 * fx1 * 256);
    } else {
      if (ey1 > maxEy_) {
        ey1 = std::max(ey2, maxEy_);
        fy1 = 0;
        set_cell(ex1, ey1);
      }
      cover_ -= fy1;
      area_ -= 2 * fx1 * fy1;
      fy1 = 256;
      whole_rows(ex1, ey2 + 1, ey1, -256, -2 * fx1 * 256);
    }
    set_cell(ex1, ey2);
  } else {
    int64_t prod = int64_t(dx) * fy1 - int64_t(dy) * fx1;
    const int64_t rx = 0xFFFFFF / dx, ry = 0xFFFFFF / dy;
    // The walk visits each crossed cell once; the bound only guards against
    // a rounding slip running away.
    int64_t steps = int64_t(std::abs(ex2 - ex1)) + std::abs(ey2 - ey1) + 2;
    do {
      if (prod <= 0 && prod - dx * 256 > 0) {  // leaves through the left side
        const int32_t fy2 = int32_t(reciprocal_divide(-prod, -rx));
        cover_ += fy2 - fy1;
        area_ += int64_t(fy2 - fy1) * fx1;
        prod -= int64_t(dy) * 256;
        fx1 = 256;
        fy1 = fy2;
        --ex1;
      } else if (prod - dx * 256 <= 0 && prod - dx * 256 + dy * 256 > 0) {  // top
        prod -= int64_t(dx) * 256;
        const int32_t fx2 = int32_t(reciprocal_divide(-prod, ry));
        cover_ += 256 - fy1;
        area_ += int64_t(256 - fy1) * (fx1 + fx2);
        fx1 = fx2;
        fy1 = 0;
        ++ey1;
      } else if (prod - dx * 256 + dy * 256 <= 0 && prod + dy * 256 >= 0) {  // right
        prod += int64_t(dy) * 256;
        const int32_t fy2 = int32_t(reciprocal_divide(prod, rx));
        cover_ += fy2 - fy1;
        area_ += int64_t(fy2 - fy1) * (fx1 + 256);
        fx1 = 0;
        fy1 = fy2;
        ++ex1;
      } else {  // bottom
        const int32_t fx2 = int32_t(reciprocal_divide(prod, -ry));
        cover_ -= fy1;
        area_ -= int64_t(fy1) * (fx1 + fx2);
        prod += int64_t(dx) * 256;
        fx1 = fx2;
        fy1 = 256;
        --ey1;
      }
      set_cell(ex1, ey1);
    } while ((ex1 != ex2 || ey1 != ey2) && --steps > 0);
  }
  const int32_t fx2 = x2 & 255, fy2 = y2 - ey2 * 256;
  cover_ += fy2 - fy1;
  area_ += int64_t(fx1 + fx2) * (fy2 - fy1);
  position_ = {x2, y2};
}

bool curve_in_range(std::initializer_list<Vec> points) {
  for (const Vec& p : points) {
    if (std::llabs(p.x) > kMaxCurveCoordinate || std::llabs(p.y) > kMaxCurveCoordinate) return false;
  }
  return true;
}

void RasterizerWorker::quadratic(Vec control, Vec end) {
  const Vec start = pen_;
  int64_t d = std::max(std::llabs(start.x + end.x - 2 * control.x), std::llabs(start.y + end.y - 2 * control.y));
  const int64_t minY = std::min({start.y, control.y, end.y}) >> 8, maxY = std::max({start.y, control.y, end.y}) >> 8;
  if (d < 64 || minY >= maxEy_ || maxY < minEy_ || !curve_in_range({start, control, end})) {
    edge(end);
    return;
  }
  int level = 0;
  do {
    d >>= 2;
    ++level;
  } while (d > 64 && level < kMaxQuadLevels);
  Vec* arc = stack_;
  arc[0] = end;
  arc[1] = control;
  arc[2] = start;
  int* levels = levels_;
  levels[0] = level;
  for (;;) {
    const int current = *levels;
    if (current > 0) {
      arc[4] = arc[2];
      arc[3] = {(arc[2].x + arc[1].x) / 2, (arc[2].y + arc[1].y) / 2};
      arc[1] = {(arc[0].x + arc[1].x) / 2, (arc[0].y + arc[1].y) / 2};
      arc[2] = {(arc[1].x + arc[3].x) / 2, (arc[1].y + arc[3].y) / 2};
      arc += 2;
      levels[0] = current - 1;
      levels[1] = current - 1;
      ++levels;
      continue;
    }
    edge(arc[0]);
    if (levels == levels_) return;
    arc -= 2;
    --levels;
  }
}

void RasterizerWorker::cubic(Vec control1, Vec control2, Vec end) {
  const Vec start = pen_;
  const int64_t minY = std::min({start.y, control1.y, control2.y, end.y}) >> 8;
  const int64_t maxY = std::max({start.y, control1.y, control2.y, end.y}) >> 8;
  if (minY >= maxEy_ || maxY < minEy_ || !curve_in_range({start, control1, control2, end})) {
    edge(end);
    return;
  }
  Vec* arc = stack_;
  arc[0] = end;
  arc[1] = control2;
  arc[2] = control1;
  arc[3] = start;
  for (;;) {
    bool split = false;
    const int64_t dx = arc[3].x - arc[0].x, dy = arc[3].y - arc[0].y;
    const int64_t adx = std::llabs(dx), ady = std::llabs(dy);
    const int64_t length = adx > ady ? adx + (3 * ady >> 3) : ady + (3 * adx >> 3);
    if (length >= 32768) {
      split = true;
    } else {
      const int64_t limit = 42 * length;
      const int64_t dx1 = arc[1].x - arc[0].x, dy1 = arc[1].y - arc[0].y;
      const int64_t dx2 = arc[2].x - arc[0].x, dy2 = arc[2].y - arc[0].y;
      split = std::llabs(dx1 * dy - dy1 * dx) > limit || std::llabs(dx2 * dy - dy2 * dx) > limit ||
              dx1 * (dx1 - dx) + dy1 * (dy1 - dy) > 0 || dx2 * (dx2 - dx) + dy2 * (dy2 - dy) > 0;
    }
    // A full stack draws what it has rather than overflow.
    if (split && arc + 6 < stack_ + 3 * kCubicStackLevels + 1) {
      arc[6] = arc[3];
      const Vec m = {(arc[1].x + arc[2].x) / 2, (arc[1].y + arc[2].y) / 2};
      arc[1] = {(arc[0].x + arc[1].x) / 2, (arc[0].y + arc[1].y) / 2};
      arc[5] = {(arc[3].x + arc[2].x) / 2, (arc[3].y + arc[2].y) / 2};
      arc[2] = {(arc[1].x + m.x) / 2, (arc[1].y + m.y) / 2};
      arc[4] = {(arc[5].x + m.x) / 2, (arc[5].y + m.y) / 2};
      arc[3] = {(arc[2].x + arc[4].x) / 2, (arc[2].y + arc[4].y) / 2};
      arc += 3;
      continue;
    }
    edge(arc[0]);
    if (arc == stack_) return;
    arc -= 3;
  }
}

__attribute__((always_inline)) inline void RasterizerWorker::write_span(int32_t column, int32_t length, int64_t area) {
  const int64_t coverage = area >= 0 ? area >> 9 : -(area >> 9);
  int64_t k;
  if (evenOdd_) {
    k = coverage & 511;
    if (k > 256) k = 512 - k;
    if (k == 256) k = 255;
  } else {
    k = std::min<int64_t>(coverage, 255);
  }
  if (k < 1 || length <= 0) return;
  // Neighbours of one coverage (a run split by a cell that changed nothing) join.
  if (!spans_.empty()) {
    CoverageSpan& last = spans_.back();
    if (last.coverage == k && last.column + last.length == uint32_t(column)) {
      last.length += uint32_t(length);
      return;
    }
  }
  spans_.push_back({uint32_t(column), uint32_t(length), uint8_t(k)});
}

// Most rows hold a handful of cells, mostly in order already.
void sort_row(Cell* begin, Cell* end) {
  if (end - begin > 16) {
    std::sort(begin, end, [](const Cell& a, const Cell& b) { return a.column < b.column; });
    return;
  }
  for (Cell* i = begin + 1; i < end; ++i) {
    if (i[-1].column <= i->column) continue;
    const Cell cell = *i;
    Cell* j = i;
    do {
      *j = j[-1];
      --j;
    } while (j > begin && j[-1].column > cell.column);
    *j = cell;
  }
}

void RasterizerWorker::sweep_cells(Cell* cells, size_t count) {
  sort_row(cells, cells + count);
  spans_.clear();
  int64_t cover = 0;
  int32_t x = 0;
  size_t i = 0;
  while (i < count) {
    const int32_t column = cells[i].column;
    int64_t cellArea = 0, cellCover = 0;
    for (; i < count && cells[i].column == column; ++i) {
      cellArea += cells[i].area;
      cellCover += cells[i].cover;
    }
    if (cover != 0 && column > x) write_span(x, column - x, cover * 512);
    cover += cellCover;
    const int64_t area = cover * 512 - cellArea;
    if (area != 0 && column >= 0) write_span(column, 1, area);
    x = column + 1;
  }
  if (cover != 0) write_span(x, countEx_ - x, cover * 512);
}

void RasterizerWorker::sweep() {
  // Cells by row (a counting pass); vertical runs by their first row.
  rowStarts_.assign(size_t(countEy_) + 1, 0);
  for (const Cell& cell : cells_) ++rowStarts_[size_t(cell.row) + 1];
  for (size_t r = 1; r < rowStarts_.size(); ++r) rowStarts_[r] += rowStarts_[r - 1];
  sorted_.resize(cells_.size());
  for (const Cell& cell : cells_) sorted_[rowStarts_[size_t(cell.row)]++] = cell;
  // rowStarts_[r] is now the end of row r.
  std::sort(runs_.begin(), runs_.end(), [](const VerticalRun& a, const VerticalRun& b) { return a.from < b.from; });
  active_.clear();
  size_t nextRun = 0;
  // spans_ hold the spans of the active runs alone, with no cell of the row's
  // own: every following row with no cells and the same runs has them too.
  bool runsOnly = false;
  auto row_begin = [&](int32_t r) { return r == 0 ? size_t(0) : rowStarts_[size_t(r) - 1]; };
  for (int32_t r = 0; r < countEy_;) {
    bool changed = false;
    for (size_t k = 0; k < active_.size();) {
      if (active_[k].to > r) {
        ++k;
        continue;
      }
      active_[k] = active_.back();
      active_.pop_back();
      changed = true;
    }
    for (; nextRun < runs_.size() && runs_[nextRun].from <= r; ++nextRun) {
      active_.push_back(runs_[nextRun]);
      changed = true;
    }
    const size_t begin = row_begin(r), end = rowStarts_[size_t(r)];
    if (begin == end && !changed && runsOnly) {
      // Identical rows up to the next row with cells or the next run ending or starting.
      int32_t next = nextRun < runs_.size() ? runs_[nextRun].from : countEy_;
      for (const VerticalRun& run : active_) next = std::min(next, run.to);
      int32_t last = r + 1;
      while (last < next && row_begin(last) == rowStarts_[size_t(last)]) ++last;
      if (!spans_.empty()) sink_->rows(uint32_t(minEy_ + r), uint32_t(last - r), spans_.data(), spans_.size());
      r = last;
      continue;
    }
    if (begin == end && active_.empty()) {
      runsOnly = false;
      ++r;
      continue;
    }
    if (active_.empty()) {
      sweep_cells(sorted_.data() + begin, end - begin);
    } else {
      rowCells_.assign(sorted_.begin() + ptrdiff_t(begin), sorted_.begin() + ptrdiff_t(end));
      for (const VerticalRun& run : active_) rowCells_.push_back({r, run.column, run.area, run.cover});
      sweep_cells(rowCells_.data(), rowCells_.size());
    }
    runsOnly = begin == end;
    if (!spans_.empty()) sink_->row(uint32_t(minEy_ + r), spans_.data(), spans_.size());
    ++r;
  }
}

void RasterizerWorker::rasterize(const Path& path, int64_t tx, int64_t ty, uint32_t width, uint32_t height,
                                 SpanSink& sink, uint32_t bandHeight) {
  if (width == 0 || height == 0 || width > kMaxRasterSide || height > kMaxRasterSide) return;
  if (bandHeight == 0) bandHeight = kRasterBandHeight;
  sink_ = &sink;
  countEx_ = int32_t(width);
  boxHeight_ = int32_t(height);
  evenOdd_ = path.fill_rule == FillRule::EvenOdd;
  // Any shift beyond this puts the whole path far outside the mask anyway.
  constexpr int64_t kShiftLimit = int64_t{1} << 40;
  tx_ = std::clamp(tx, -kShiftLimit, kShiftLimit);
  ty_ = std::clamp(ty, -kShiftLimit, kShiftLimit);
  for (uint32_t band = 0; band < height; band += bandHeight) {
    minEy_ = int32_t(band);
    maxEy_ = int32_t(std::min(height, band + bandHeight));
    countEy_ = maxEy_ - minEy_;
    cells_.clear();
    runs_.clear();
    invalid_ = true;
    area_ = cover_ = 0;
    cellX_ = INT32_MIN;
    position_ = {INT64_MIN, INT64_MIN};
    for (size_t c = 0; c < path.contour_count(); ++c) {
      const size_t segments = path.segment_count(c);
      Point p[4];
      path.segment(c, 0, &p[0], nullptr, nullptr, nullptr);
      const Vec first = to_fixed(p[0]);
      pen_ = first;
      for (size_t s = 0; s < segments; ++s) {
        switch (path.segment(c, s, &p[0], &p[1], &p[2], &p[3])) {
          case PathSegmentKind::Line:
            edge(to_fixed(p[1]));
            break;
          case PathSegmentKind::Quadratic:
            quadratic(to_fixed(p[2]), to_fixed(p[1]));
            break;
          case PathSegmentKind::Cubic:
            cubic(to_fixed(p[2]), to_fixed(p[3]), to_fixed(p[1]));
            break;
          case PathSegmentKind::None:
            __builtin_trap();  // a path never stores kind 0
        }
      }
      if (path.is_contour_closed(c)) edge(first);
    }
    if (!invalid_) record_cell();
    invalid_ = true;
    sweep();
  }
  sink_ = nullptr;
}

}  // namespace

void SpanSink::row(uint32_t row, const CoverageSpan* spans, size_t count) {
  for (size_t i = 0; i < count; ++i) span(row, spans[i].column, spans[i].length, spans[i].coverage);
}

void SpanSink::rows(uint32_t row, uint32_t rows, const CoverageSpan* spans, size_t count) {
  for (uint32_t r = 0; r < rows; ++r) this->row(row + r, spans, count);
}

namespace {

class MaskWriter final : public SpanSink {
 public:
  explicit MaskWriter(const CoverageMask& mask) : mask_(mask) {}
  void span(uint32_t row, uint32_t column, uint32_t length, uint8_t coverage) override {
    const CoverageSpan one{column, length, coverage};
    this->row(row, &one, 1);
  }
  void row(uint32_t row, const CoverageSpan* spans, size_t count) override {
    uint8_t* line = mask_.data + size_t(mask_.height - 1 - row) * mask_.bytes_per_row;
    for (size_t i = 0; i < count; ++i) std::memset(line + spans[i].column, spans[i].coverage, spans[i].length);
  }

 private:
  const CoverageMask& mask_;
};

}  // namespace

void rasterize_path_into(const Path& path, int64_t translate_x, int64_t translate_y, uint32_t width, uint32_t height,
                         SpanSink& sink, uint32_t band_height) {
  static thread_local std::unique_ptr<RasterizerWorker> worker;
  if (!worker) worker = std::make_unique<RasterizerWorker>();
  worker->rasterize(path, translate_x, translate_y, width, height, sink, band_height);
}

void rasterize_path_into(const Path& path, int64_t translate_x, int64_t translate_y, const CoverageMask& mask,
                         uint32_t band_height) {
  if (mask.data == nullptr) return;
  MaskWriter writer(mask);
  rasterize_path_into(path, translate_x, translate_y, mask.width, mask.height, writer, band_height);
}

}  // namespace veltrix::graphics
