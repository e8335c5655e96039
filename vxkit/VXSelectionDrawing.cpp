/*
 * Draws text selections with OpenGL ES around a page bitmap: backgrounds first, then the page,
 * then underlines and pins. The marks are client-side quads drawn between beginMarks and endMarks,
 * which set up and undo the vertex array and the shift to the page's point. Pin heads come from
 * images turned into OpenGL backed bitmaps, kept in a mutex-guarded cache until the image is
 * deallocated. The drawing functions issue plain GL calls, so a context must be current.
 */
#include "vxkit/VXSelectionDrawing.h"

#include <GLES/gl.h>

#include <cmath>
#include <mutex>
#include <unordered_map>

#include "platform/gles/EAGLContext.h"
#include "platform/graphics/CGContext.h"
#include "vxkit/VXBitmap.h"
#include "vxkit/VXStyleSheet.h"

namespace {

constexpr double kPinLineWidth = 3;
// How far the head reaches over the end of the pin's line.
constexpr double kPinHeadOverlap = 5;

// Without a colour the marks are drawn in transparent black.
void setColor(const Ref<UIColor>& color) {
  if (!color) {
    glColor4f(0, 0, 0, 0);
    return;
  }
  // Alpha is in the top byte, then red, green and blue: 0xFF336699 gives alpha 1, red 0.2, green
  // 0.4 and blue 0.6.
  const uint32_t packed = VXPackCGColor(color->CGColor());
  constexpr float k = 1.0f / 255;
  glColor4f(((packed >> 16) & 0xFF) * k, ((packed >> 8) & 0xFF) * k, (packed & 0xFF) * k, (packed >> 24) * k);
}

// Needs array buffer 0 and the vertex array on, as beginMarks leaves them, because the vertices
// are read from this function's own stack. The corner order makes two triangles of a four-vertex
// strip.
void fillRect(const CGRect& r) {
  const GLfloat minX = static_cast<GLfloat>(CGRectGetMinX(r)), maxX = static_cast<GLfloat>(CGRectGetMaxX(r));
  const GLfloat minY = static_cast<GLfloat>(CGRectGetMinY(r)), maxY = static_cast<GLfloat>(CGRectGetMaxY(r));
  const GLfloat vertices[8] = {minX, minY, minX, maxY, maxX, minY, maxX, maxY};
  glVertexPointer(2, GL_FLOAT, 0, vertices);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// Array buffer 0, the vertex array on, the model-view matrix pushed and moved.
void beginMarks(CGPoint point) {
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glEnableClientState(GL_VERTEX_ARRAY);
  // The matrix mode stays on model-view, so endMarks pops the matrix pushed here. Code between the
  // two must not switch the mode.
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glTranslatef(static_cast<GLfloat>(point.x), static_cast<GLfloat>(point.y), 0);
}

void endMarks() {
  glPopMatrix();
  glDisableClientState(GL_VERTEX_ARRAY);
}

template <class Count, class At>
void fillSelections(CGPoint point, const Ref<UIColor>& color, Count count, At at) {
  setColor(color);
  beginMarks(point);
  // Counts are asked again each time round: a provider may change under us.
  for (uint64_t s = 0; s < count(); ++s) {
    Ref<VXTextSelectionMnemonicInfo> info = at(s);
    // A selection that has gone since it was counted may come back null and is passed over.
    if (!info) continue;
    for (uint64_t r = 0; r < info->numberOfRects(); ++r) fillRect(info->rectAtIndex(r));
  }
  endMarks();
}

// Guards the map below. Its keys are plain addresses that do not keep the images alive.
std::mutex gHeadMutex;
std::unordered_map<const UIImage*, Ref<VXBitmap>> gHeadBitmaps;

}  // namespace

void VXDrawBackgroundSelections(CGPoint point, VXTextSelectionMnemonicProvider* provider) {
  // Leaving early spares the GL state changes when there is nothing to mark.
  if (provider == nullptr || provider->numberOfBackgroundSelections() == 0) return;
  fillSelections(
      point, provider->backgroundSelectionColor(), [&] { return provider->numberOfBackgroundSelections(); },
      [&](uint64_t i) { return provider->backgroundSelectionMnemonicAtIndex(i); });
}

void VXDrawUnderlineSelections(CGPoint point, VXTextSelectionMnemonicProvider* provider) {
  if (provider == nullptr || provider->numberOfUnderlineSelections() == 0) return;
  fillSelections(
      point, provider->underlineSelectionColor(), [&] { return provider->numberOfUnderlineSelections(); },
      [&](uint64_t i) { return provider->underlineSelectionMnemonicAtIndex(i); });
}

Ref<VXBitmap> VXOpenGLBackedBitmapFromUIImage(const Ref<UIImage>& image) {
  // Callers must expect nullptr, both for a missing image and for a bitmap that cannot be made.
  if (!image || !image->CGImage()) return nullptr;
  {
    std::lock_guard<std::mutex> lock(gHeadMutex);
    auto found = gHeadBitmaps.find(image.get());
    if (found != gHeadBitmaps.end()) return found->second;
  }
  // An image of 11 x 11 points at scale 2 gets a bitmap of 22 x 22 pixels.
  const CGSize pixels = {image->size().width * image->scale(), image->size().height * image->scale()};
  Ref<VXBitmap> bitmap = VXBitmap::openGLBackedBitmapWithSize(
      pixels, VTBitmapFormatBGRA, EAGLContext::currentContext().get(),
      VXBitmapOptionsBackingType(VTBitmapOpenGLBacking) | VXBitmapOptionsUseOptimizedBackingAlignment);
  if (!bitmap) return nullptr;
  // Cleared before drawing, so transparent parts of the image do not show old memory content.
  bitmap->wipeout();
  if (bitmap->lock()) {
    if (Ref<CGContext> context = bitmap->cgContext()) {
      context->drawImage({0, 0, static_cast<double>(bitmap->width()), static_cast<double>(bitmap->height())},
                         *image->CGImage());
    }
    bitmap->unlock();
  }
  bitmap->flushOpenGLBacked();
  // The handler captures this address and not a reference, which would keep the image alive so
  // that the handler never ran.
  const UIImage* key = image.get();
  {
    std::lock_guard<std::mutex> lock(gHeadMutex);
    gHeadBitmaps[key] = bitmap;
  }
  // The bitmap lives as long as the image.
  image->addDeallocationHandler([key] {
    // Declared before the lock and so destroyed after it: if this is the last reference, the
    // bitmap is torn down outside the mutex.
    Ref<VXBitmap> gone;
    std::lock_guard<std::mutex> lock(gHeadMutex);
    auto found = gHeadBitmaps.find(key);
    // The entry may already be gone when a handler was added twice for the same image.
    if (found == gHeadBitmaps.end()) return;
    gone = std::move(found->second);
    gHeadBitmaps.erase(found);
  });
  return bitmap;
}

void VXDrawBackgroundSelectionPins(CGPoint point, VXTextSelectionMnemonicProvider* provider) {
  if (provider == nullptr || provider->numberOfBackgroundSelections() == 0) return;
  const Ref<UIColor> pinColor = provider->backgroundSelectionPinColor();
  const Ref<UIImage> headImage = provider->backgroundSelectionPinHeadImage();
  const Ref<VXBitmap> head = VXOpenGLBackedBitmapFromUIImage(headImage);
  // The head is drawn at the image's size in points, not at the bitmap's size in pixels.
  const CGSize headSize = head ? headImage->size() : CGSizeZero;
  beginMarks(point);
  auto drawHead = [&](const CGRect& rect) {
    head->bindOpenGLBacked();
    // White leaves the texture's own colours unchanged; the pin colour set for the line would tint
    // them.
    glColor4f(1, 1, 1, 1);
    fillRect(rect);
    head->unbindOpenGLBacked();
    // The next fillRect needs the vertex array, so it is turned on again whatever the unbinding
    // did to it.
    glEnableClientState(GL_VERTEX_ARRAY);
  };
  for (uint64_t s = 0; s < provider->numberOfBackgroundSelections(); ++s) {
    Ref<VXTextSelectionMnemonicInfo> info = provider->backgroundSelectionMnemonicAtIndex(s);
    if (!info || info->numberOfRects() == 0) continue;
    if (info->includesStartRect()) {
      // The start pin stands on the left edge of the first rectangle. For a rectangle at (10, 20)
      // with height 16 and a head of 11 x 11, the line is at x 10, and the head at x 10 + (3 - 11)
      // / 2 = 6 and y 36 - 5 = 31.
      const CGRect r = info->rectAtIndex(0);
      const CGRect line{CGRectGetMinX(r), CGRectGetMinY(r), kPinLineWidth, r.size.height};
      setColor(pinColor);
      fillRect(line);
      if (head) {
        drawHead({CGRectGetMinX(line) + (kPinLineWidth - headSize.width) / 2, CGRectGetMaxY(line) - kPinHeadOverlap,
                  headSize.width, headSize.height});
      }
    }
    if (info->includesEndRect()) {
      // The end pin lies just inside the right edge of the last rectangle, with its head at the
      // opposite end. With a right edge at 100, a lower edge at 20 and the same head, the line
      // starts at x 97 and the head at y 20 + 5 - 11 = 14.
      const CGRect r = info->rectAtIndex(info->numberOfRects() - 1);
      const CGRect line{CGRectGetMaxX(r) - kPinLineWidth, CGRectGetMinY(r), kPinLineWidth, r.size.height};
      setColor(pinColor);
      fillRect(line);
      if (head) {
        drawHead({CGRectGetMinX(line) + (kPinLineWidth - headSize.width) / 2,
                  CGRectGetMinY(line) + kPinHeadOverlap - headSize.height, headSize.width, headSize.height});
      }
    }
  }
  endMarks();
}

// The order decides what covers what: backgrounds lie under the page, underlines and pins over it.
// The point moves only the marks; the page quad appears where the buffer's corners put it.
void VXDrawPageWithSelections(VXBitmap& pageBitmap, GLuint quadBuffer, CGPoint point,
                              VXTextSelectionMnemonicProvider* provider) {
  VXDrawBackgroundSelections(point, provider);
  pageBitmap.bindOpenGLBacked();
  glColor4f(1, 1, 1, 1);
  glEnableClientState(GL_VERTEX_ARRAY);
  glBindBuffer(GL_ARRAY_BUFFER, quadBuffer);
  glVertexPointer(2, GL_FLOAT, 0, nullptr);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  // Left bound, this buffer would turn later client memory pointers into offsets.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDisableClientState(GL_VERTEX_ARRAY);
  pageBitmap.unbindOpenGLBacked();
  VXDrawUnderlineSelections(point, provider);
  VXDrawBackgroundSelectionPins(point, provider);
}

// Stores the corners in the strip order that VXDrawPageWithSelections draws, replacing what the
// buffer held before.
void VXFillQuadBuffer(GLuint buffer, CGRect rect) {
  const GLfloat minX = static_cast<GLfloat>(CGRectGetMinX(rect)), maxX = static_cast<GLfloat>(CGRectGetMaxX(rect));
  const GLfloat minY = static_cast<GLfloat>(CGRectGetMinY(rect)), maxY = static_cast<GLfloat>(CGRectGetMaxY(rect));
  const GLfloat quad[8] = {minX, minY, minX, maxY, maxX, minY, maxX, maxY};
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}
