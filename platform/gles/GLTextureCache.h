#pragma once

#include <GLES/gl.h>

#include <vector>

#include "platform/dispatch/Ref.h"

class EAGLContext;
class GLPixelBuffer;

struct GLTexture {
  GLenum target = 0;
  GLuint name = 0;
};

// Textures made from pixel buffers in one context: each upload refreshes the
// cache's one texture with the buffer's pixels (the whole image the first time
// and whenever the size or format changes, in place otherwise).
class GLTextureCache {
 public:
  explicit GLTextureCache(Ref<EAGLContext> context);
  // The context must be current (the texture is deleted in it).
  ~GLTextureCache();
  GLTextureCache(const GLTextureCache&) = delete;
  GLTextureCache& operator=(const GLTextureCache&) = delete;

  // Uploads `buffer` as a width × height texture of `format`; the context must
  // be current. GL_ALPHA reads the first width bytes of each row. A texture of
  // name 0 when GL refused the upload.
  GLTexture textureFromPixelBuffer(const GLPixelBuffer& buffer, GLenum internalFormat, GLsizei width,
                                   GLsizei height, GLenum format, GLenum type);

  // Forgets the texture without deleting it, for a cache that goes while its
  // context is current elsewhere (the context frees the texture with itself).
  void abandon() { texture_ = 0; }

  const Ref<EAGLContext>& context() const { return context_; }

 private:
  Ref<EAGLContext> context_;
  GLuint texture_ = 0;
  GLsizei width_ = 0;
  GLsizei height_ = 0;
  GLenum internalFormat_ = 0;
  std::vector<uint8_t> packed_;
};
