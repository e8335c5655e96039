#pragma once

#include <GLES/gl.h>

#include <cstdint>
#include <memory>

#include "engine/base/Bitmap.h"
#include "platform/dispatch/Ref.h"

class EAGLContext;
class GLPixelBuffer;
class GLTextureCache;

namespace veltrix::graphics {

// Backing 5: pixels in a pixel buffer that an OpenGL ES texture shows. The CPU
// draws between lock and unlock; flush refreshes the texture; bind and unbind
// set up and tear down the state that draws it as a textured quad.
class OpenGLBitmap : public Bitmap {
 public:
  // Formats 0, 1 and 6 (any other stops the process). The row size is the
  // pixel buffer's. Null when GL or the pixel memory cannot be had. Makes the
  // context current on the calling thread and leaves it so.
  static utility::IntrusivePtr<OpenGLBitmap> create(uint64_t width, uint64_t height, VTBitmapFormat format,
                                                    Ref<EAGLContext> context, bool flipped);
  // Makes the context current to free the GL objects.
  ~OpenGLBitmap() override;

  // Fatal while unlocked.
  void* data() override;
  bool lock() override;
  void unlock() override;
  // These three expect the bitmap's context to be current on the calling thread.
  virtual void flush();
  virtual void bind();
  virtual void unbind();

  GLenum texture_target() const { return texture_.target; }
  GLuint texture_name() const { return texture_.name; }
  GLuint coordinate_buffer() const { return coordinateBuffer_; }
  GLenum blend_source() const { return blendSource_; }
  GLenum blend_destination() const { return blendDestination_; }
  const Ref<EAGLContext>& context() const { return context_; }

  struct FormatRow {
    GLenum internalFormat, format, type, blendSource, blendDestination;
  };
  OpenGLBitmap(uint64_t width, uint64_t height, VTBitmapFormat format, bool flipped, Ref<EAGLContext> context,
               std::unique_ptr<GLPixelBuffer> pixels, const FormatRow& row);

 private:
  Ref<EAGLContext> context_;
  std::unique_ptr<GLPixelBuffer> pixels_;
  std::unique_ptr<GLTextureCache> cache_;
  struct {
    GLenum target = GL_TEXTURE_2D;
    GLuint name = 0;
  } texture_;
  GLuint coordinateBuffer_ = 0;
  GLenum internalFormat_, glFormat_, type_;
  GLenum blendSource_, blendDestination_;
};

}  // namespace veltrix::graphics
