/*
 * Allocates zeroed, 64-byte aligned pixel rows and counts the CPU's locks on them; the count is
 * bookkeeping and makes no thread wait.
 */
#include "platform/gles/GLPixelBuffer.h"

#include <cstdlib>
#include <cstring>

std::unique_ptr<GLPixelBuffer> GLPixelBuffer::create(uint64_t width, uint64_t height) {
  if (width == 0 || height == 0) return nullptr;
  uint64_t rowBytes, size;
  if (__builtin_mul_overflow(width, 4, &rowBytes) || rowBytes > UINT64_MAX - kRowAlignment) return nullptr;
  // Rounds up to a multiple of 64: a width of 17 needs 68 bytes and gets a stride of 128. This
  // also makes the total size a multiple of the alignment, as aligned_alloc wants it.
  rowBytes = (rowBytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
  if (__builtin_mul_overflow(rowBytes, height, &size) || size > SIZE_MAX) return nullptr;
  void* data = std::aligned_alloc(kRowAlignment, size);
  if (data == nullptr) return nullptr;
  std::memset(data, 0, size);
  return std::unique_ptr<GLPixelBuffer>(new GLPixelBuffer(width, height, rowBytes, data));
}

GLPixelBuffer::GLPixelBuffer(uint64_t width, uint64_t height, uint64_t bytesPerRow, void* data)
    : width_(width), height_(height), bytesPerRow_(bytesPerRow), data_(data) {}

GLPixelBuffer::~GLPixelBuffer() { std::free(data_); }

int GLPixelBuffer::lockBaseAddress() {
  locks_.fetch_add(1, std::memory_order_acq_rel);
  return 0;
}

void GLPixelBuffer::unlockBaseAddress() {
  int locks = locks_.load(std::memory_order_acquire);
  // A surplus unlock leaves the count at 0. A failed exchange reloads `locks` before the test is
  // repeated.
  while (locks > 0 && !locks_.compare_exchange_weak(locks, locks - 1, std::memory_order_acq_rel)) {
  }
}
