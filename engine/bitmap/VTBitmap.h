#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "engine/base/Bitmap.h"
#include "engine/base/IntrusivePtr.h"
#include "engine/base/RenderTarget.h"
#include "engine/base/VTObject.h"

// The engine's bitmap as the flat interface hands it out: one engine bitmap,
// its backing type, a mutex held from a successful VTBitmapLock to its
// VTBitmapUnlock, and the render target pages are drawn with.
class VTBitmap final : public VTObject {
 public:
  VTBitmap(veltrix::utility::IntrusivePtr<veltrix::graphics::Bitmap> bitmap, VTBitmapBackingType backing);
  ~VTBitmap() override;
  VTTypeID type_id() const override;

  // Makes a target over the bitmap (replacing any kept one), keeps it and returns it.
  veltrix::graphics::RenderTarget* create_rasterizer();
  veltrix::graphics::RenderTarget* rasterizer() const { return rasterizer_.get(); }

  veltrix::graphics::Bitmap& bitmap() const { return *bitmap_; }
  VTBitmapBackingType backing_type() const { return backing_; }
  std::mutex& mutex() { return mutex_; }

 private:
  veltrix::utility::IntrusivePtr<veltrix::graphics::Bitmap> bitmap_;
  VTBitmapBackingType backing_;
  std::unique_ptr<veltrix::graphics::RenderTarget> rasterizer_;
  std::mutex mutex_;
};

VTTypeID VTBitmapGetTypeID();

// A new bitmap with one reference, or NULL after a level-4 message (zero
// size, short rows, no memory). Formats above 6, backing 5 and backings
// above 5 are fatal. bytes_per_row 0 means the minimum.
VTBitmap* VTBitmapCreate(uint64_t width, uint64_t height, uint64_t bytes_per_row, VTBitmapFormat format,
                         VTBitmapBackingType backing_type, bool flipped, bool zero_filled);
// Backing 5 over `platform_gl_context`, an EAGLContext*; the row size is the
// pixel buffer's. NULL with "VTBitmap: Failed to create bitmap." when the
// pointer is no live context or GL is unavailable; formats other than 0, 1 and
// 6 stop the process.
VTBitmap* VTBitmapCreateOpenGLBacked(uint64_t width, uint64_t height, uint64_t bytes_per_row, VTBitmapFormat format,
                                     const void* platform_gl_context, bool flipped, bool zero_filled);
// Backing 0, not flipped; NULL after a level-4 message for a bad name or file.
VTBitmap* VTBitmapCreateWithContentsOfPNGFile(const char* filename);

uint64_t VTBitmapGetWidth(VTBitmap* bitmap);
uint64_t VTBitmapGetHeight(VTBitmap* bitmap);
uint64_t VTBitmapGetBytesPerRow(VTBitmap* bitmap);
VTBitmapFormat VTBitmapGetFormat(VTBitmap* bitmap);
VTBitmapBackingType VTBitmapGetBackingType(VTBitmap* bitmap);
bool VTBitmapIsFlipped(VTBitmap* bitmap);
bool VTBitmapIsLocked(VTBitmap* bitmap);
// The pixels; purgeable bitmaps only while locked (else fatal).
const void* VTBitmapGetBytePtr(VTBitmap* bitmap);
void* VTBitmapGetMutableBytePtr(VTBitmap* bitmap);

// Takes the mutex, then the bitmap's lock; on failure the mutex is released
// and false returned. Not re-entrant.
bool VTBitmapLock(VTBitmap* bitmap);
// Only after a successful VTBitmapLock, on the same thread.
void VTBitmapUnlock(VTBitmap* bitmap);
// Whether the whole file was written; when not, errno says why if a call to
// the system failed (nothing is left behind). Writes nothing for a NULL or
// empty name (EINVAL).
bool VTBitmapWriteToPNGFile(VTBitmap* bitmap, const char* filename);

// Fatal for bitmaps of any backing other than 5.
void VTBitmapFlushOpenGLBacked(VTBitmap* bitmap);
void VTBitmapBindOpenGLBacked(VTBitmap* bitmap);
void VTBitmapUnbindOpenGLBacked(VTBitmap* bitmap);
