#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "engine/bitmap/VTBitmap.h"
#include "platform/foundation/NSObject.h"
#include "platform/graphics/CGColor.h"
#include "platform/graphics/CGGeometry.h"

class CGContext;
class CGImage;
class NSShadow;
class UIImage;

// The engine's numbering: 0 BGRA premultiplied, 1 BGRA, 2 BGR, 3 grey and
// alpha premultiplied, 4 grey and alpha, 5 grey, 6 alpha only.
using VXBitmapFormat = VTBitmapFormat;
// 0 automatic, 1 heap, 2 pages, 3 purgeable pages, 4 unlinked file, 5 OpenGL ES.
using VXBitmapBackingType = VTBitmapBackingType;

// The option word given at creation.
using VXBitmapOptions = uint64_t;
inline constexpr VXBitmapOptions VXBitmapOptionsFlipped = 1;
inline constexpr VXBitmapOptions VXBitmapOptionsZeroFilled = 2;
// Rows aligned for the backing type: cache line for automatic and heap,
// pages for page, purgeable and file backings, a power of two for textures.
inline constexpr VXBitmapOptions VXBitmapOptionsUseOptimizedBackingAlignment = 4;
// Explicit row alignment: 0 none, 1 16 bytes, 2 cache line, 3 page, 4 power of two.
constexpr VXBitmapOptions VXBitmapOptionsBackingAlignment(uint64_t alignment) { return alignment << 56; }
constexpr VXBitmapOptions VXBitmapOptionsBackingType(uint64_t backing) { return backing << 60; }

// The kit's bitmap: one engine bitmap with creation from a size, a format and
// options or from a PNG file, locking around CPU access, fills, copies, PNG
// writing, bridges to the platform's images and contexts, and the image
// operations a text shadow needs (on 32-bit formats 0 and 1).
class VXBitmap : public NSObject {
 public:
  // The size is rounded up to whole pixels; nullptr after a message for a
  // size not above zero, clashing alignment options, backing 5 or a bitmap the
  // engine cannot make.
  static Ref<VXBitmap> bitmapWithSize(CGSize size, VXBitmapFormat format, VXBitmapOptions options);
  // Backing 0 or 5 only; `context` is an EAGLContext*. The engine picks the
  // row size and takes formats 0, 1 and 6.
  static Ref<VXBitmap> openGLBackedBitmapWithSize(CGSize size, VXBitmapFormat format, const void* context,
                                                  VXBitmapOptions options);
  static Ref<VXBitmap> bitmapWithContentsOfPNGFile(const std::string& path);
  // The processor's cache-line size, read once at load.
  static uint64_t cacheLineSize();

  explicit VXBitmap(VTBitmap* owned) : bitmap_(owned) {}
  ~VXBitmap() override;

  CGSize size() const;
  uint64_t width() const { return VTBitmapGetWidth(bitmap_); }
  uint64_t height() const { return VTBitmapGetHeight(bitmap_); }
  uint64_t bytesPerRow() const { return VTBitmapGetBytesPerRow(bitmap_); }
  VXBitmapFormat format() const { return VTBitmapGetFormat(bitmap_); }
  VXBitmapBackingType backingType() const { return VTBitmapGetBackingType(bitmap_); }
  bool isFlipped() const { return VTBitmapIsFlipped(bitmap_); }
  // The pixels; use them only between a successful lock and its unlock.
  const uint8_t* bytePtr() const { return static_cast<const uint8_t*>(VTBitmapGetBytePtr(bitmap_)); }
  uint8_t* mutableBytePtr() { return static_cast<uint8_t*>(VTBitmapGetMutableBytePtr(bitmap_)); }
  bool isLocked() const { return VTBitmapIsLocked(bitmap_); }
  bool lock() { return VTBitmapLock(bitmap_); }
  void unlock();
  // The held reference, not retained.
  VTBitmap* internalBitmap() const { return bitmap_; }

  // Backing 5 only (the engine stops for others), with the bitmap's context
  // current: CPU writes reach the texture; the texture is set up for a quad
  // and torn down again.
  void flushOpenGLBacked() { VTBitmapFlushOpenGLBacked(bitmap_); }
  void bindOpenGLBacked() { VTBitmapBindOpenGLBacked(bitmap_); }
  void unbindOpenGLBacked() { VTBitmapUnbindOpenGLBacked(bitmap_); }
  // The texture of a backing-5 bitmap as last flushed; 0 for other backings.
  uint32_t textureNameOpenGLBacked() const;

  // Every byte zero.
  void wipeout();
  // Every pixel the colour (premultiplied where the format is); no colour means wipeout.
  void wipeoutWithCGColor(const std::optional<CGColor>& color);
  // Copies the pixel bytes into the other bitmap, bounded by the smaller
  // height and row; true at once for this bitmap itself.
  bool copyDataToBitmap(VXBitmap& other);
  // Same size and format, optimised alignment, automatic backing, not flipped.
  Ref<VXBitmap> copy();
  // "VXBitmap<bytePtr=…,size={w, h}>"
  std::string description() const;

  // Whether the whole file was written; errno as VTBitmapWriteToPNGFile leaves it.
  bool writeToPNGFile(const std::string& path);

  // An image of the pixels as they are; kept until the pixels change.
  Ref<CGImage> cgImage();
  // A context drawing into the pixels (formats 0 and 1 only), kept.
  Ref<CGContext> cgContext();
  // cgImage at the current backing scale, mirrored upright for a flipped bitmap.
  Ref<UIImage> uiImage();

  // --- Image operations (formats 0 and 1). A bitmap may not take two roles,
  // except the tint's destination; sources and destinations must match in size.
  // Destination = the colour scaled by this bitmap's alpha; no colour means black at alpha 85.
  void applyShadowTintColor(const std::optional<CGColor>& color);
  void applyShadowTintColor(const std::optional<CGColor>& color, VXBitmap& destination);
  // This bitmap = top over bottom, premultiplied; straight-alpha inputs come back as they were.
  void applyAlphaBlendWithTopBitmap(VXBitmap& top, VXBitmap& bottom);
  // Warps in place through a copy; nothing for the identity.
  void applyAffineWarp(const CGAffineTransform& transform);
  // Destination = this bitmap mapped through the transform (pixel coordinates,
  // rows downward), sampled bilinearly, transparent outside.
  void applyAffineWarp(const CGAffineTransform& transform, VXBitmap& destination);
  // One box blur, edges extended; kernel 0 copies, an even kernel grows by one.
  void applyBoxConvolutionWithKernelSize(uint64_t kernelSize, VXBitmap& destination);
  // Three box blurs through the temporary bitmap (made when null).
  void applyGaussianConvolutionWithKernelSize(uint64_t kernelSize, VXBitmap& destination,
                                              VXBitmap* temporaryBitmap = nullptr);
  void applyGaussianConvolutionWithRadius(double radius, VXBitmap& destination, VXBitmap* temporaryBitmap = nullptr);
  // The three-box kernel that approximates a Gaussian of the radius; 0 below machine epsilon.
  static uint64_t kernelSizeForRadius(double radius);
  // Replaces the contents by the contents over their shadow.
  void applyContentsShadow(const NSShadow& shadow);
  void applyContentsShadow(const NSShadow& shadow, double contentsScale);

 private:
  bool lockWithMessage(const char* message);
  // Locks distinct bitmaps always in one order (by engine bitmap), so that two
  // threads working on the same pair in opposite roles cannot deadlock; on a
  // failure logs and unlocks those already locked.
  static bool lockTogether(std::initializer_list<VXBitmap*> bitmaps, const char* message);
  void boxBlur(uint64_t kernelSize, VXBitmap& destination);

  VTBitmap* bitmap_;
  Ref<CGImage> cgImage_;
  Ref<CGContext> cgContext_;
};
