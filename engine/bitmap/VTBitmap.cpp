/*
 * Implements the flat bitmap interface by wrapping one engine bitmap of the requested backing in a
 * reference-counted handle. Creation checks size, format and row length first, then builds the
 * backing, and makes the handle only once pixels are known to exist. Failures a caller may meet in
 * normal use are logged at level 4 and give NULL or false, while misuse is logged at level 2 and
 * stops the process. Calls on an existing handle check its type before forwarding to the engine
 * bitmap. Locking spans two layers, the handle's mutex outside and the bitmap's own lock inside.
 */
#include "engine/bitmap/VTBitmap.h"

#include <cerrno>

#include "engine/base/Fatal.h"
#include "engine/base/Logger.h"
#include "engine/bitmap/BitmapBackings.h"
#include "engine/bitmap/CoreGraphicsRenderTarget.h"
#include "engine/bitmap/OpenGLBitmap.h"
#include "engine/bitmap/PNG.h"
#include "platform/gles/EAGLContext.h"

using veltrix::graphics::Bitmap;
using veltrix::utility::IntrusivePtr;
using veltrix::utility::make_intrusive;

namespace {

VELTRIX_DEFINE_TYPE_ID(kVTBitmapTypeID);

void log_warning(const char* message) { veltrix::utility::Logger::default_logger()->log(4, "%s", message); }

// Marked noreturn, which is why the switch cases that end in it need no break or return.
[[noreturn]] void stop(const char* message) {
  veltrix::utility::Logger::default_logger()->log(2, "%s", message);
  VELTRIX_FATAL();
}

// Returns its argument so that the accessors can check and use the handle in one expression.
VTBitmap* checked(VTBitmap* bitmap) {
  veltrix::utility::check_object_type(bitmap, kVTBitmapTypeID);
  return bitmap;
}

// Steps shared by both creators: size, format and row checks. Zero when the
// caller is to return NULL.
uint64_t checked_bytes_per_row(uint64_t width, uint64_t height, uint64_t bytesPerRow, VTBitmapFormat format) {
  // Zero sizes are dealt with before the format, so an unknown format with zero width gives NULL
  // instead of stopping the process.
  if (width == 0 || height == 0) {
    log_warning("VTBitmap: Bitmap cannot have zero width or height.");
    return 0;
  }
  if (format >= 7) stop("VTBitmap: Unrecognized bitmap format.");
  uint64_t minimum;
  // The product is checked because a wrapped minimum would let a far too short row pass. At 4
  // bytes per pixel, a width of 2 to the power 62 overflows 64 bits and is refused.
  if (__builtin_mul_overflow(width, veltrix::graphics::bytes_per_pixel(format), &minimum)) {
    log_warning("VTBitmap: Invalid bytes_per_row.");
    return 0;
  }
  // For 100 pixels of 4 bytes the minimum is 400: a request of 0 yields 400, 399 is refused, and
  // 416 is kept as padding.
  if (bytesPerRow == 0) return minimum;
  if (bytesPerRow < minimum) {
    log_warning("VTBitmap: Invalid bytes_per_row.");
    return 0;
  }
  return bytesPerRow;
}

}  // namespace

VTBitmap::VTBitmap(IntrusivePtr<Bitmap> bitmap, VTBitmapBackingType backing)
    : bitmap_(std::move(bitmap)), backing_(backing) {}

// The target goes before the bitmap, since it was built on a surface over that bitmap.
VTBitmap::~VTBitmap() { rasterizer_.reset(); }

VTTypeID VTBitmap::type_id() const { return kVTBitmapTypeID; }

// The handle keeps ownership: the returned pointer is good until the next call replaces the target
// or the handle is destroyed. The new target is complete before the old one is dropped.
veltrix::graphics::RenderTarget* VTBitmap::create_rasterizer() {
  auto target = veltrix::graphics::make_render_target(make_intrusive<veltrix::graphics::BitmapRenderSurface>(bitmap_));
  if (!target) stop("VTBitmap: Failed to create rasterizer.");
  rasterizer_ = std::move(target);
  return rasterizer_.get();
}

VTTypeID VTBitmapGetTypeID() { return kVTBitmapTypeID; }

// zero_filled reaches only the automatic and heap backings; the other backings are built without
// it.
VTBitmap* VTBitmapCreate(uint64_t width, uint64_t height, uint64_t bytes_per_row, VTBitmapFormat format,
                         VTBitmapBackingType backing_type, bool flipped, bool zero_filled) {
  const uint64_t rowBytes = checked_bytes_per_row(width, height, bytes_per_row, format);
  if (rowBytes == 0) return nullptr;
  using namespace veltrix::graphics;
  IntrusivePtr<Bitmap> bitmap;
  switch (backing_type) {
    case VTBitmapAutomaticBacking:
      bitmap = make_intrusive<MemoryBitmap>(width, height, rowBytes, format, flipped, zero_filled);
      break;
    case VTBitmapHeapBacking:
      bitmap = make_intrusive<HeapBitmap>(width, height, rowBytes, format, flipped, zero_filled);
      break;
    case VTBitmapPageBacking:
      bitmap = make_intrusive<PageBitmap>(width, height, rowBytes, format, flipped);
      break;
    case VTBitmapPurgeableBacking: {
      auto purgeable = make_intrusive<PurgeableBitmap>(width, height, rowBytes, format, flipped);
      // Purgeable pixels may be touched only while locked, so their presence is asked through
      // has_memory instead of the data pointer used for the other backings below.
      if (!purgeable->has_memory()) {
        log_warning("VTBitmap: Failed to create bitmap.");
        return nullptr;
      }
      bitmap = purgeable;
      break;
    }
    case VTBitmapTemporaryFileBacking:
      bitmap = make_intrusive<TemporaryFileBitmap>(width, height, rowBytes, format, flipped);
      break;
    case VTBitmapOpenGLBacking:
      stop("VTBitmap: Please use VTBitmapCreateOpenGLBacked for VTBitmapOpenGLBacking.");
    default:
      stop("VTBitmap: Unrecognized backing type.");
  }
  // Pixels that could not be had (overflowing or exhausted memory) give no bitmap.
  if (backing_type != VTBitmapPurgeableBacking && bitmap->data() == nullptr) {
    log_warning("VTBitmap: Failed to create bitmap.");
    return nullptr;
  }
  // The handle takes over the engine bitmap, and its own first reference belongs to the caller.
  return new VTBitmap(std::move(bitmap), backing_type);
}

VTBitmap* VTBitmapCreateOpenGLBacked(uint64_t width, uint64_t height, uint64_t bytes_per_row, VTBitmapFormat format,
                                     const void* platform_gl_context, bool flipped, bool) {
  // The requested row size is validated but not passed on, because the pixel buffer chooses its
  // own. VTBitmapGetBytesPerRow may therefore report a value other than the one asked for.
  if (checked_bytes_per_row(width, height, bytes_per_row, format) == 0) return nullptr;
  if (platform_gl_context == nullptr) {
    log_warning("VTBitmap: platform_gl_context is NULL.");
    return nullptr;
  }
  // A context lookup that yields null is not tested here: OpenGLBitmap::create answers it with
  // null, which ends in the warning below.
  IntrusivePtr<veltrix::graphics::OpenGLBitmap> bitmap = veltrix::graphics::OpenGLBitmap::create(
      width, height, format, EAGLContext::contextWithOpaquePointer(platform_gl_context), flipped);
  if (!bitmap) {
    log_warning("VTBitmap: Failed to create bitmap.");
    return nullptr;
  }
  return new VTBitmap(std::move(bitmap), VTBitmapOpenGLBacking);
}

VTBitmap* VTBitmapCreateWithContentsOfPNGFile(const char* filename) {
  if (filename == nullptr || *filename == '\0') {
    log_warning("VTBitmap: Invalid filename.");
    return nullptr;
  }
  IntrusivePtr<veltrix::graphics::MemoryBitmap> bitmap = veltrix::graphics::read_png(filename);
  if (!bitmap) {
    veltrix::utility::Logger::default_logger()->log(4, "VTBitmap: Failed to read PNG file at %s", filename);
    return nullptr;
  }
  // The decoder produces a MemoryBitmap, the same class VTBitmapCreate uses for automatic backing,
  // so the handle reports that type.
  return new VTBitmap(std::move(bitmap), VTBitmapAutomaticBacking);
}

uint64_t VTBitmapGetWidth(VTBitmap* bitmap) { return checked(bitmap)->bitmap().width(); }
uint64_t VTBitmapGetHeight(VTBitmap* bitmap) { return checked(bitmap)->bitmap().height(); }
uint64_t VTBitmapGetBytesPerRow(VTBitmap* bitmap) { return checked(bitmap)->bitmap().bytes_per_row(); }
VTBitmapFormat VTBitmapGetFormat(VTBitmap* bitmap) { return checked(bitmap)->bitmap().format(); }
VTBitmapBackingType VTBitmapGetBackingType(VTBitmap* bitmap) { return checked(bitmap)->backing_type(); }
bool VTBitmapIsFlipped(VTBitmap* bitmap) { return checked(bitmap)->bitmap().is_flipped(); }
bool VTBitmapIsLocked(VTBitmap* bitmap) { return checked(bitmap)->bitmap().is_locked(); }
// The pointer comes straight from the backing, so an OpenGL bitmap must be locked here too, or its
// data call stops the process.
const void* VTBitmapGetBytePtr(VTBitmap* bitmap) { return checked(bitmap)->bitmap().data(); }
void* VTBitmapGetMutableBytePtr(VTBitmap* bitmap) { return checked(bitmap)->bitmap().data(); }

bool VTBitmapLock(VTBitmap* bitmap) {
  // Blocks while another thread holds the bitmap. A second lock from the same thread must not
  // happen, as std::mutex is not recursive.
  checked(bitmap)->mutex().lock();
  // Success returns with the mutex still held, so each true result needs exactly one
  // VTBitmapUnlock. A false result needs none.
  if (bitmap->bitmap().lock()) return true;
  bitmap->mutex().unlock();
  return false;
}

void VTBitmapUnlock(VTBitmap* bitmap) {
  // The reverse of locking: the bitmap is unlocked while the mutex is still held, so the next
  // thread to get the mutex never finds the previous lock in force.
  checked(bitmap)->bitmap().unlock();
  bitmap->mutex().unlock();
}

// Takes no lock itself. Backings whose pixels need one must be locked by the caller, or fetching
// the data stops the process.
bool VTBitmapWriteToPNGFile(VTBitmap* bitmap, const char* filename) {
  checked(bitmap);
  if (filename == nullptr || *filename == '\0') {
    log_warning("VTBitmap: Invalid filename.");
    // Set after the warning, so that logging cannot overwrite it.
    errno = EINVAL;
    return false;
  }
  return veltrix::graphics::write_png(bitmap->bitmap(), filename);
}

namespace {

// The backing type is what makes the downcast valid: in this code only VTBitmapCreateOpenGLBacked
// assigns the OpenGL type, and it always wraps an OpenGLBitmap.
veltrix::graphics::OpenGLBitmap& require_opengl(VTBitmap* bitmap) {
  if (checked(bitmap)->backing_type() != VTBitmapOpenGLBacking) stop("VTBitmap: Bitmap is not backed by OpenGL.");
  return static_cast<veltrix::graphics::OpenGLBitmap&>(bitmap->bitmap());
}

}  // namespace

// Belongs after VTBitmapUnlock and before the next bind, so that the texture shows what the CPU
// drew. Like the two calls below, it needs the bitmap's context to be current on the calling
// thread.
void VTBitmapFlushOpenGLBacked(VTBitmap* bitmap) { require_opengl(bitmap).flush(); }
void VTBitmapBindOpenGLBacked(VTBitmap* bitmap) { require_opengl(bitmap).bind(); }
void VTBitmapUnbindOpenGLBacked(VTBitmap* bitmap) { require_opengl(bitmap).unbind(); }
