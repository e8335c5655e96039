#pragma once

// Points, sizes and rectangles of the flat interface, in points; the origin is
// a page's lower-left corner and y grows upward.
struct VTPoint {
  double x;
  double y;
};

struct VTSize {
  double width;
  double height;
};

struct VTRect {
  double x;
  double y;
  double width;
  double height;
};
