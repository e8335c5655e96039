#pragma once

#include <EGL/egl.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "platform/gles/EAGLSharegroup.h"

enum EAGLRenderingAPI : uint64_t {
  kEAGLRenderingAPIOpenGLES1 = 1,
  kEAGLRenderingAPIOpenGLES2 = 2,
  kEAGLRenderingAPIOpenGLES3 = 3,
};

// Keys and values of a drawable's properties.
inline constexpr const char* kEAGLDrawablePropertyRetainedBacking = "kEAGLDrawablePropertyRetainedBacking";
inline constexpr const char* kEAGLDrawablePropertyColorFormat = "kEAGLDrawablePropertyColorFormat";
inline constexpr const char* kEAGLColorFormatRGBA8 = "EAGLColorFormatRGBA8";
inline constexpr const char* kEAGLColorFormatRGB565 = "EAGLColorFormatRGB565";

// What a renderbuffer's storage can come from: a layer that shows what is
// presented into it.
class EAGLDrawable {
 public:
  virtual ~EAGLDrawable() = default;
  // The storage's size in pixels; zero sizes get no storage.
  virtual void drawablePixelSize(int32_t& width, int32_t& height) const = 0;
  // kEAGLColorFormatRGBA8 or kEAGLColorFormatRGB565.
  virtual std::string drawableColorFormat() const { return kEAGLColorFormatRGBA8; }
  // The presented pixels: RGBA, 4 bytes a pixel, the top row first.
  virtual void presentDrawablePixels(int32_t width, int32_t height, std::vector<uint8_t> rgba) = 0;
};

// An OpenGL ES rendering context over an EGL context without a surface. At
// most one context is current per thread, and a context is current on at most
// one thread; the current context is retained while it is current.
class EAGLContext : public NSObject {
 public:
  // nullptr when GL is unavailable or the API is not OpenGL ES 1 (the only one
  // this platform offers); a new share group when none is given.
  static Ref<EAGLContext> initWithAPI(EAGLRenderingAPI api);
  static Ref<EAGLContext> initWithAPI(EAGLRenderingAPI api, Ref<EAGLSharegroup> sharegroup);
  // A root context of OpenGL ES 1 in a new share group, each given its debug
  // label: the context others are made to share with. nullptr without GL.
  static Ref<EAGLContext> initRootWithLabels(std::string contextLabel, std::string sharegroupLabel);
  ~EAGLContext() override;

  // Makes `context` (or none) current on the calling thread; false, with a
  // log line, when EGL refuses (the context is current on another thread).
  static bool setCurrentContext(const Ref<EAGLContext>& context);
  static Ref<EAGLContext> currentContext();
  // The live context at this address, else nullptr: the engine receives
  // contexts as untyped pointers.
  static Ref<EAGLContext> contextWithOpaquePointer(const void* pointer);

  EAGLRenderingAPI API() const { return api_; }
  const Ref<EAGLSharegroup>& sharegroup() const { return sharegroup_; }
  std::string debugLabel() const;
  void setDebugLabel(std::string label);

  // Gives the renderbuffer bound to `target` storage of the drawable's size and
  // colour format; the context must be current. False when the drawable has
  // no pixels (the renderbuffer then has none either).
  bool renderbufferStorage(uint32_t target, const Ref<EAGLDrawable>& drawable);
  // Reads the bound renderbuffer back and hands it to its drawable; the
  // context must be current. False when the renderbuffer has no drawable.
  bool presentRenderbuffer(uint32_t target);

  // The pixels of the bound framebuffer's lower left width × height, RGBA, the
  // top row first; the context must be current.
  static std::vector<uint8_t> readFramebufferPixels(int32_t width, int32_t height);

  EGLContext eglContext() const { return context_; }

  EAGLContext(EAGLRenderingAPI api, Ref<EAGLSharegroup> sharegroup, EGLContext context);

 private:
  EAGLRenderingAPI api_;
  Ref<EAGLSharegroup> sharegroup_;
  EGLContext context_;
  mutable std::mutex mutex_;
  std::string debugLabel_;
  // Renderbuffer name → the drawable its storage came from.
  std::map<uint32_t, Weak<EAGLDrawable>> drawables_;
  // Framebuffer used to read renderbuffers back; made on first present.
  uint32_t readFramebuffer_ = 0;
};
