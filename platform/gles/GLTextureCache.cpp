/*
 * Uploads a pixel buffer into one reused texture: it finds an unpack alignment that matches the
 * buffer's stride or else packs the rows, uploads, then puts the caller's unpack alignment and
 * texture binding back. The remembered size and internal format decide between new storage and an
 * update in place.
 */
#include "platform/gles/GLTextureCache.h"

#include <cstring>

#include "platform/foundation/NSLog.h"
#include "platform/gles/EAGLContext.h"
#include "platform/gles/GLPixelBuffer.h"

GLTextureCache::GLTextureCache(Ref<EAGLContext> context) : context_(std::move(context)) {}

GLTextureCache::~GLTextureCache() {
  if (texture_ != 0) glDeleteTextures(1, &texture_);
}

GLTexture GLTextureCache::textureFromPixelBuffer(const GLPixelBuffer& buffer, GLenum internalFormat, GLsizei width,
                                                 GLsizei height, GLenum format, GLenum type) {
  const uint64_t bytesPerPixel = format == GL_ALPHA ? 1 : 4;
  const void* pixels = buffer.baseAddress();
  const uint64_t rowBytes = static_cast<uint64_t>(width) * bytesPerPixel;
  // OpenGL ES 1 has no row length for uploads: rows that do not fit the
  // alignment rule are packed together first.
  GLint alignment = 1;
  // A 15-pixel RGBA row is 60 bytes, and in a 64-byte stride it matches alignment 8. A 10-pixel
  // row is 40 bytes, matches no alignment in that stride and is packed.
  if (buffer.bytesPerRow() == rowBytes) {
    alignment = rowBytes % 8 == 0 ? 8 : rowBytes % 4 == 0 ? 4 : rowBytes % 2 == 0 ? 2 : 1;
  } else if (buffer.bytesPerRow() == (rowBytes + 3) / 4 * 4) {
    alignment = 4;
  } else if (buffer.bytesPerRow() == (rowBytes + 7) / 8 * 8) {
    alignment = 8;
  } else {
    packed_.resize(rowBytes * static_cast<uint64_t>(height));
    for (GLsizei row = 0; row < height; ++row) {
      std::memcpy(&packed_[row * rowBytes], static_cast<const uint8_t*>(pixels) + row * buffer.bytesPerRow(),
                  rowBytes);
    }
    pixels = packed_.data();
  }
  // Drops errors left by earlier calls, which would otherwise be taken for a failure of this
  // upload.
  while (glGetError() != GL_NO_ERROR) {
  }
  GLint previousAlignment = 4, previousTexture = 0;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &previousAlignment);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  if (texture_ == 0) glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  if (width != width_ || height != height_ || internalFormat != internalFormat_) {
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, format, type, pixels);
    width_ = width;
    height_ = height;
    internalFormat_ = internalFormat;
  } else {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, type, pixels);
  }
  const GLenum error = glGetError();
  glPixelStorei(GL_UNPACK_ALIGNMENT, previousAlignment);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
  // A small packing buffer is kept for the next upload, one above 1 MiB is freed; the swap gives
  // the memory back, which clear() would not.
  if (packed_.size() > (1u << 20)) std::vector<uint8_t>().swap(packed_);
  if (error != GL_NO_ERROR) {
    NSLog("GLTextureCache: the texture upload failed (error 0x%04X).", error);
    // Forgetting the size makes the next upload of a non-zero size specify the whole image again.
    width_ = height_ = 0;
    return {GL_TEXTURE_2D, 0};
  }
  return {GL_TEXTURE_2D, texture_};
}
