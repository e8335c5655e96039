#include "engine/base/FreeTypeContext.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace veltrix::font {

FreeTypeContext& FreeTypeContext::shared() {
  // Never torn down: faces may be released by other static destructors at exit.
  static FreeTypeContext* context = [] {
    auto* made = new FreeTypeContext;
    if (FT_Init_FreeType(&made->library) != 0) made->library = nullptr;
    return made;
  }();
  return *context;
}

}  // namespace veltrix::font
