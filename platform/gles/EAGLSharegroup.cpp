/*
 * Lazily makes one EGL context for a group's members to share with and destroys it with the group;
 * one mutex guards both it and the label, so calls may come from several threads.
 */
#include "platform/gles/EAGLSharegroup.h"

#include <EGL/eglext.h>

#include "platform/gles/GLDisplay.h"

Ref<EAGLSharegroup> EAGLSharegroup::create() { return std::make_shared<EAGLSharegroup>(); }

EAGLSharegroup::~EAGLSharegroup() {
  if (anchor_ != EGL_NO_CONTEXT) eglDestroyContext(GLDisplay::shared().display, anchor_);
}

std::string EAGLSharegroup::debugLabel() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return debugLabel_;
}

void EAGLSharegroup::setDebugLabel(std::string label) {
  std::lock_guard<std::mutex> lock(mutex_);
  debugLabel_ = std::move(label);
}

// The lock keeps two first callers from each making an anchor. When creation fails, anchor_ stays
// EGL_NO_CONTEXT and the next call tries again.
EGLContext EAGLSharegroup::shareContext() {
  std::lock_guard<std::mutex> lock(mutex_);
  const GLDisplay& display = GLDisplay::shared();
  if (anchor_ == EGL_NO_CONTEXT && display.isAvailable()) {
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    anchor_ = eglCreateContext(display.display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  }
  return anchor_;
}
