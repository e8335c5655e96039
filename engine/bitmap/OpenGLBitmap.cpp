/*
 * Keeps a bitmap's pixels in a pixel buffer that the CPU writes and OpenGL ES reads as a texture.
 * The factory settles format, context, size limit and pixel memory before the constructor makes
 * any GL object, and a texture name of 0 afterwards means failure. A frame goes through lock,
 * drawing by way of the data pointer, unlock, flush to refresh the texture, then bind, the
 * caller's quad and unbind. GL calls act on whichever context is current, so creation and
 * destruction make the bitmap's own context current, while flush, bind and unbind leave that to
 * the caller.
 */
#include "engine/bitmap/OpenGLBitmap.h"

#include <GLES/glext.h>

#include "engine/base/Fatal.h"
#include "engine/base/Logger.h"
#include "platform/gles/EAGLContext.h"
#include "platform/gles/GLPixelBuffer.h"
#include "platform/gles/GLTextureCache.h"

namespace veltrix::graphics {

namespace {

// Leaves the row untouched and returns false for a format with no GL equivalent here, which the
// factory treats as fatal.
bool format_row(VTBitmapFormat format, OpenGLBitmap::FormatRow& row) {
  switch (format) {
    case VTBitmapFormatBGRAPremultiplied:
      row = {GL_RGBA, GL_BGRA_EXT, GL_UNSIGNED_BYTE, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
      return true;
    case VTBitmapFormatBGRA:
      row = {GL_RGBA, GL_BGRA_EXT, GL_UNSIGNED_BYTE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
      return true;
    case VTBitmapFormatAlpha:
      row = {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
      return true;
    default:
      return false;
  }
}

}  // namespace

utility::IntrusivePtr<OpenGLBitmap> OpenGLBitmap::create(uint64_t width, uint64_t height, VTBitmapFormat format,
                                                         Ref<EAGLContext> context, bool flipped) {
  FormatRow row;
  if (!format_row(format, row)) {
    utility::Logger::default_logger()->log(2, "OpenGLBitmap: Unsupported bitmap format %u.", format);
    VELTRIX_FATAL();
  }
  if (!context) return nullptr;
  // Starting from 0 means that a query which writes nothing refuses every non-empty size. The
  // limit belongs to the current context, so the context is set before it is asked.
  GLint maximum = 0;
  if (!EAGLContext::setCurrentContext(context)) return nullptr;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maximum);
  // Compared in 64 bits, before flush narrows both sides to GLsizei. With a limit of 4096, a width
  // of 4097 is refused here and no pixel memory is taken.
  if (width > static_cast<uint64_t>(maximum) || height > static_cast<uint64_t>(maximum)) {
    utility::Logger::default_logger()->log(4, "OpenGLBitmap: %llux%llu is larger than a texture may be.",
                                           static_cast<unsigned long long>(width),
                                           static_cast<unsigned long long>(height));
    return nullptr;
  }
  std::unique_ptr<GLPixelBuffer> pixels = GLPixelBuffer::create(width, height);
  if (!pixels) return nullptr;
  auto bitmap = utility::make_intrusive<OpenGLBitmap>(width, height, format, flipped, std::move(context),
                                                      std::move(pixels), row);
  // The constructor cannot return an error, so a failed first flush shows as name 0; dropping the
  // pointer then runs the destructor, which frees what was made.
  if (bitmap->texture_.name == 0) return nullptr;
  return bitmap;
}

// The base class is built before the members, so it can still read the row size through the pixels
// parameter before that is moved into pixels_. The cache is built from context_, which must
// therefore stay declared ahead of cache_.
OpenGLBitmap::OpenGLBitmap(uint64_t width, uint64_t height, VTBitmapFormat format, bool flipped,
                           Ref<EAGLContext> context, std::unique_ptr<GLPixelBuffer> pixels, const FormatRow& row)
    : Bitmap(width, height, pixels->bytesPerRow(), format, flipped),
      context_(std::move(context)),
      pixels_(std::move(pixels)),
      cache_(std::make_unique<GLTextureCache>(context_)),
      internalFormat_(row.internalFormat),
      glFormat_(row.format),
      type_(row.type),
      blendSource_(row.blendSource),
      blendDestination_(row.blendDestination) {
  // The format members are already set, as flush needs them to make the first texture.
  flush();
  // Lower left, upper left, lower right, upper right: a triangle strip over the
  // quad. The texture's first row is the bitmap's row 0, the top of the
  // picture unless the bitmap is flipped.
  const GLfloat bottom = is_flipped() ? 0.0f : 1.0f;
  const GLfloat top = 1.0f - bottom;
  // Unflipped, this gives (0,1), (0,0), (1,1), (1,0): the lower left corner shows the last row.
  // Flipped, it gives (0,0), (0,1), (1,0), (1,1), and the lower left corner shows row 0.
  const GLfloat coordinates[8] = {0, bottom, 0, top, 1, bottom, 1, top};
  // The caller's array buffer binding is put back afterwards, so making a bitmap does not redirect
  // its later pointer calls.
  GLint previous = 0;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previous);
  glGenBuffers(1, &coordinateBuffer_);
  glBindBuffer(GL_ARRAY_BUFFER, coordinateBuffer_);
  glBufferData(GL_ARRAY_BUFFER, sizeof coordinates, coordinates, GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previous));
}

OpenGLBitmap::~OpenGLBitmap() {
  if (EAGLContext::setCurrentContext(context_)) {
    // The buffer and the cache are released in the body, while the context is known to be current,
    // rather than left to member destruction.
    if (coordinateBuffer_ != 0) glDeleteBuffers(1, &coordinateBuffer_);
    cache_.reset();
  } else {
    // The context is current on another thread: its objects stay until the
    // context goes, which frees them with it.
    utility::Logger::default_logger()->log(4, "OpenGLBitmap: GL objects are left to the context.");
    cache_->abandon();
    cache_.reset();
  }
}

void* OpenGLBitmap::data() {
  if (!is_locked()) {
    utility::Logger::default_logger()->log(2, "%s",
                                           "Attempting to access raw data from unlocked bitmap is a nasty idea.");
    VELTRIX_FATAL();
  }
  return pixels_->baseAddress();
}

bool OpenGLBitmap::lock() {
  // The flag goes up before the buffer is locked and is taken back if that fails, so after a
  // failed lock the data pointer stays out of reach.
  set_locked(true);
  if (pixels_->lockBaseAddress() != 0) {
    set_locked(false);
    return false;
  }
  return true;
}

void OpenGLBitmap::unlock() {
  pixels_->unlockBaseAddress();
  set_locked(false);
}

void OpenGLBitmap::flush() {
  // Asks the cache for a texture over the same pixel buffer each time, so the name may change
  // between flushes; callers should read texture_name() again rather than keep it.
  GLTexture texture = cache_->textureFromPixelBuffer(*pixels_, internalFormat_, static_cast<GLsizei>(width()),
                                                     static_cast<GLsizei>(height()), glFormat_, type_);
  texture_.target = texture.target;
  texture_.name = texture.name;
  // The name is already stored as 0 here, which is how the factory learns of the failure.
  if (texture.name == 0) return;
  glEnable(texture_.target);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(texture_.target, texture_.name);
  // Filter and wrap settings belong to the texture object, so each texture needs them anew. GL's
  // default minifying filter expects mipmaps, and without them the texture would count as
  // incomplete.
  glTexParameteri(texture_.target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(texture_.target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(texture_.target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(texture_.target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glDisable(texture_.target);
}

// Sets everything for the quad except the positions: the caller supplies four vertices in the
// order of the texture coordinates, lower left, upper left, lower right, upper right.
void OpenGLBitmap::bind() {
  glEnable(GL_BLEND);
  glBlendFunc(blendSource_, blendDestination_);
  glEnable(texture_.target);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(texture_.target, texture_.name);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glBindBuffer(GL_ARRAY_BUFFER, coordinateBuffer_);
  // With a buffer bound, the null pointer means offset 0 in that buffer, and GL remembers the
  // buffer along with the pointer.
  glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
  glEnableClientState(GL_VERTEX_ARRAY);
  // Unbinding does not disturb the coordinates just set, and it lets the caller's glVertexPointer
  // take a plain memory address.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Switches the states off rather than restoring them: blending that was on before bind is off
// afterwards, and the blend function and texture binding stay as bind left them.
void OpenGLBitmap::unbind() {
  glDisable(GL_BLEND);
  glDisable(texture_.target);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

}  // namespace veltrix::graphics
