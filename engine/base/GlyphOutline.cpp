/*
 * Turns a FreeType outline into a path: FreeType walks the contours and calls back once per
 * segment, and each callback appends to the path under construction, with 26.6 coordinates
 * converted to pixels (96 becomes 1.5).
 */
#include "engine/base/GlyphOutline.h"

#include <ft2build.h>
#include FT_OUTLINE_H

namespace veltrix::font {

namespace {

// 26.6 fixed point: the low 32 bits as a signed number, in 64ths of a pixel.
double pixels(FT_Pos value) { return double(int32_t(uint32_t(value))) / 64.0; }

// Casts to GlyphOutline, the type passed in as user, so that the compiler can find its Path base
// from there.
graphics::Path& path(void* user) { return *static_cast<GlyphOutline*>(user); }

int moveTo(const FT_Vector* to, void* user) {
  path(user).move_to(pixels(to->x), pixels(to->y));
  // A nonzero result would end the walk.
  return 0;
}

int lineTo(const FT_Vector* to, void* user) {
  path(user).line_to(pixels(to->x), pixels(to->y));
  return 0;
}

int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  // FreeType passes the control point first, while quad_to takes the end point first.
  path(user).quad_to(pixels(to->x), pixels(to->y), pixels(control->x), pixels(control->y));
  return 0;
}

int cubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
  path(user).cubic_to(pixels(to->x), pixels(to->y), pixels(control1->x), pixels(control1->y), pixels(control2->x),
                      pixels(control2->y));
  return 0;
}

}  // namespace

GlyphOutline::GlyphOutline(const FT_Outline_& outline) {
  static const FT_Outline_Funcs funcs = {moveTo, lineTo, conicTo, cubicTo, 0, 0};
  FT_Outline_Decompose(const_cast<FT_Outline*>(&outline), &funcs, this);
  shrink_to_fit();
  if (outline.flags & FT_OUTLINE_EVEN_ODD_FILL) fill_rule = graphics::FillRule::EvenOdd;
}

}  // namespace veltrix::font
