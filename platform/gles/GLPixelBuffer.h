#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

// Pixels the CPU draws into and OpenGL ES uploads from: rows of 4-byte pixels
// whose stride is rounded up to 64 bytes, as a texture upload likes them.
class GLPixelBuffer {
 public:
  static constexpr uint64_t kRowAlignment = 64;

  // nullptr for a zero or overflowing size and when memory runs out.
  static std::unique_ptr<GLPixelBuffer> create(uint64_t width, uint64_t height);
  ~GLPixelBuffer();
  GLPixelBuffer(const GLPixelBuffer&) = delete;
  GLPixelBuffer& operator=(const GLPixelBuffer&) = delete;

  uint64_t width() const { return width_; }
  uint64_t height() const { return height_; }
  uint64_t bytesPerRow() const { return bytesPerRow_; }
  // Zero-filled at creation.
  void* baseAddress() const { return data_; }

  // 0 on success; the CPU owns the pixels until the matching unlock.
  int lockBaseAddress();
  void unlockBaseAddress();
  bool isLocked() const { return locks_.load(std::memory_order_acquire) > 0; }

 private:
  GLPixelBuffer(uint64_t width, uint64_t height, uint64_t bytesPerRow, void* data);

  uint64_t width_;
  uint64_t height_;
  uint64_t bytesPerRow_;
  void* data_;
  std::atomic<int> locks_{0};
};
