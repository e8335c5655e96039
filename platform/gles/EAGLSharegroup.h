#pragma once

#include <EGL/egl.h>

#include <mutex>
#include <string>

#include "platform/foundation/NSObject.h"

// Contexts of one share group see each other's textures, buffers and
// renderbuffers. The group keeps an EGL context of its own that every member
// is created to share with, so members may come and go in any order.
class EAGLSharegroup : public NSObject {
 public:
  static Ref<EAGLSharegroup> create();
  ~EAGLSharegroup() override;

  std::string debugLabel() const;
  void setDebugLabel(std::string label);

  // The EGL context new members share with, made on first use; EGL_NO_CONTEXT
  // when GL is unavailable.
  EGLContext shareContext();

 private:
  mutable std::mutex mutex_;
  std::string debugLabel_;
  EGLContext anchor_ = EGL_NO_CONTEXT;
};
