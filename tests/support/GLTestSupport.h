#pragma once

#include <GLES/gl.h>
#include <GLES/glext.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gles/EAGLContext.h"
#include "platform/gles/GLDisplay.h"

// Skips the calling test, with the reason, on a machine without OpenGL ES.
#define QOR_REQUIRE_GL()                                                          \
  do {                                                                            \
    if (!GLDisplay::shared().isAvailable())                                       \
      GTEST_SKIP() << "OpenGL ES is unavailable: " << GLDisplay::shared().unavailableReason; \
  } while (0)

// An offscreen RGBA framebuffer of the current context, bound while it lives,
// with a projection of one unit a pixel and y going down.
class GLTestFramebuffer {
 public:
  GLTestFramebuffer(GLsizei width, GLsizei height) : width_(width), height_(height) {
    const GLDisplay& gl = GLDisplay::shared();
    gl.glGenFramebuffersOES(1, &framebuffer_);
    gl.glGenRenderbuffersOES(1, &renderbuffer_);
    gl.glBindRenderbufferOES(GL_RENDERBUFFER_OES, renderbuffer_);
    gl.glRenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_RGBA8_OES, width, height);
    gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer_);
    gl.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, renderbuffer_);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0, static_cast<GLfloat>(width), static_cast<GLfloat>(height), 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  ~GLTestFramebuffer() {
    const GLDisplay& gl = GLDisplay::shared();
    gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, 0);
    gl.glDeleteFramebuffersOES(1, &framebuffer_);
    gl.glDeleteRenderbuffersOES(1, &renderbuffer_);
  }
  bool isComplete() const {
    return GLDisplay::shared().glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES;
  }
  // RGBA rows, the top row (y = 0 of the projection) first.
  std::vector<uint8_t> pixels() const {
    std::vector<uint8_t> rgba(static_cast<size_t>(width_) * height_ * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<uint8_t> flipped(rgba.size());
    const size_t row = static_cast<size_t>(width_) * 4;
    for (GLsizei y = 0; y < height_; ++y) {
      std::copy_n(&rgba[static_cast<size_t>(height_ - 1 - y) * row], row, &flipped[static_cast<size_t>(y) * row]);
    }
    return flipped;
  }
  // The vertices of a quad over x, y, width, height in the strip order lower
  // left, upper left, lower right, upper right.
  static std::vector<GLfloat> quad(GLfloat x, GLfloat y, GLfloat w, GLfloat h) {
    return {x, y + h, x, y, x + w, y + h, x + w, y};
  }

 private:
  GLsizei width_, height_;
  GLuint framebuffer_ = 0, renderbuffer_ = 0;
};
