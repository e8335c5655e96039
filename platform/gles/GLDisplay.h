#pragma once

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <GLES/glext.h>

#include <string>

// The process's one EGL display on Mesa's surfaceless platform, opened on first
// use and kept open, with the OpenGL ES extension entry points the layers need.
struct GLDisplay {
  EGLDisplay display = EGL_NO_DISPLAY;
  // Why GL cannot be had here; empty when the display is usable.
  std::string unavailableReason;

  PFNGLGENFRAMEBUFFERSOESPROC glGenFramebuffersOES = nullptr;
  PFNGLDELETEFRAMEBUFFERSOESPROC glDeleteFramebuffersOES = nullptr;
  PFNGLBINDFRAMEBUFFEROESPROC glBindFramebufferOES = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFEROESPROC glFramebufferRenderbufferOES = nullptr;
  PFNGLFRAMEBUFFERTEXTURE2DOESPROC glFramebufferTexture2DOES = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSOESPROC glCheckFramebufferStatusOES = nullptr;
  PFNGLGENRENDERBUFFERSOESPROC glGenRenderbuffersOES = nullptr;
  PFNGLDELETERENDERBUFFERSOESPROC glDeleteRenderbuffersOES = nullptr;
  PFNGLBINDRENDERBUFFEROESPROC glBindRenderbufferOES = nullptr;
  PFNGLRENDERBUFFERSTORAGEOESPROC glRenderbufferStorageOES = nullptr;
  PFNGLGETRENDERBUFFERPARAMETERIVOESPROC glGetRenderbufferParameterivOES = nullptr;

  bool isAvailable() const { return display != EGL_NO_DISPLAY; }

  // The display; the first call opens it and logs the reason once when it cannot.
  static const GLDisplay& shared();
  // Before the first shared(): makes the display unavailable for `reason`, as on
  // a machine without EGL. False when the display was already opened.
  static bool simulateUnavailable(const std::string& reason);
};
