/*
 * Draws an enlarged part of another object's texture as one textured quad, and holds the
 * process-wide share group setting for loupe contexts. The vertex buffer is created in prepare,
 * filled in reshape and read in display, which works out the texture coordinates afresh from the
 * point, the level and the bounds. The target is held weakly and stays locked for the whole draw.
 */
#include "vxkit/VXMagnifierLayer.h"

namespace {

std::mutex gSharegroupMutex;
Ref<EAGLSharegroup> gLoupeSharegroup;

}  // namespace

Ref<EAGLSharegroup> VXMagnifierLayer::loupeSharegroup() {
  {
    // The lock's scope ends before kitSharegroup is called, so that call does not run under this
    // mutex.
    std::lock_guard<std::mutex> lock(gSharegroupMutex);
    if (gLoupeSharegroup) return gLoupeSharegroup;
  }
  return kitSharegroup();
}

void VXMagnifierLayer::setEAGLSharegroup(Ref<EAGLSharegroup> sharegroup) {
  std::lock_guard<std::mutex> lock(gSharegroupMutex);
  gLoupeSharegroup = std::move(sharegroup);
}

VXMagnifierLayer::~VXMagnifierLayer() { deleteBufferInContext(vertexBuffer_); }

void VXMagnifierLayer::prepare() { glGenBuffers(1, &vertexBuffer_); }

void VXMagnifierLayer::reshape() { fillQuadBuffer(vertexBuffer_); }

void VXMagnifierLayer::layoutSublayers() {
  VXCommonCAEAGLLayer::layoutSublayers();
  // The enlarged region is derived from the bounds, so a new layout needs a new drawing.
  setNeedsDisplay();
}

void VXMagnifierLayer::display() {
  Ref<VXMagnifiable> target = target_.lock();
  // A level of 0 would divide by zero: nothing is shown until it is set.
  if (!target || !(magnificationLevel_ > 0)) return;
  // Held until the function returns, so the texture cannot change between reading its name and
  // drawing it.
  std::lock_guard<std::recursive_mutex> targetLock(target->magnifiableLock());
  const GLuint texture = target->magnifiableTexture();
  if (texture == 0) return;
  const CGSize size = target->magnifiableSize();
  if (!(size.width > 0) || !(size.height > 0)) return;
  // With bounds 100 wide, level 2, a point at x 100 and content 200 wide, the region is 50 wide
  // and runs from 75 / 200 = 0.375 to 125 / 200 = 0.625.
  const double width = bounds().size.width / magnificationLevel_;
  const double height = bounds().size.height / magnificationLevel_;
  // Texture rows run from the top of the content down, like the point's y, so
  // the quad's lower corners take the region's larger t.
  const GLfloat left = static_cast<GLfloat>((magnificationPoint_.x - width / 2) / size.width);
  const GLfloat right = static_cast<GLfloat>((magnificationPoint_.x + width / 2) / size.width);
  const GLfloat top = static_cast<GLfloat>((magnificationPoint_.y - height / 2) / size.height);
  const GLfloat bottom = static_cast<GLfloat>((magnificationPoint_.y + height / 2) / size.height);
  const GLfloat coordinates[8] = {left, bottom, left, top, right, bottom, right, top};
  if (!beginRendering()) return;
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_TEXTURE_2D);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  // With buffer 0 bound the next pointer is a client memory address; with another buffer it would
  // be read as an offset.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glTexCoordPointer(2, GL_FLOAT, 0, coordinates);
  glEnableClientState(GL_VERTEX_ARRAY);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  glVertexPointer(2, GL_FLOAT, 0, nullptr);
  glColor4f(1, 1, 1, 1);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
  commitRendering();
}
