/*
 * Opens EGL's surfaceless display once and hands out the same read-only result for the rest of the
 * process, whether it worked or not. shared() runs open() inside a static's initialiser; open()
 * stops at the first step that fails, leaving `display` unset and giving a reason. A simulated
 * failure has to be set before that first shared() call, because open() reads it only then.
 */
#include "platform/gles/GLDisplay.h"

#include <EGL/eglext.h>

#include <cstdio>
#include <mutex>

#include "platform/foundation/NSLog.h"

namespace {

std::mutex gDisplayMutex;
// Set under gDisplayMutex before open() runs, so that simulateUnavailable can tell when a reason
// would come too late.
bool gOpened = false;
std::string gSimulatedReason;

template <class F>
void load(F& pointer, const char* name) {
  pointer = reinterpret_cast<F>(eglGetProcAddress(name));
}

GLDisplay open() {
  GLDisplay result;
  if (!gSimulatedReason.empty()) {
    result.unavailableReason = gSimulatedReason;
    return result;
  }
  // Client extensions are asked for without a display; EGL returns null when it does not support
  // such a query.
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (clientExtensions == nullptr || std::string(clientExtensions).find("EGL_MESA_platform_surfaceless") == std::string::npos) {
    result.unavailableReason = "EGL offers no surfaceless platform";
    return result;
  }
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getPlatformDisplay == nullptr) {
    result.unavailableReason = "EGL has no eglGetPlatformDisplayEXT";
    return result;
  }
  EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
    char reason[80];
    std::snprintf(reason, sizeof reason, "the surfaceless EGL display cannot be initialised (error 0x%04X)",
                  static_cast<unsigned>(eglGetError()));
    result.unavailableReason = reason;
    return result;
  }
  // The share group makes its context with EGL_NO_CONFIG_KHR, which needs one of these two
  // extensions.
  const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
  const std::string displayExtensions = extensions ? extensions : "";
  if (displayExtensions.find("EGL_KHR_no_config_context") == std::string::npos &&
      displayExtensions.find("EGL_MESA_configless_context") == std::string::npos) {
    result.unavailableReason = "EGL cannot make contexts without a configuration";
    return result;
  }
  if (!eglBindAPI(EGL_OPENGL_ES_API)) {
    result.unavailableReason = "EGL does not offer OpenGL ES";
    return result;
  }
  // Set only after every check has passed, since isAvailable() looks at nothing but this field.
  result.display = display;
  load(result.glGenFramebuffersOES, "glGenFramebuffersOES");
  load(result.glDeleteFramebuffersOES, "glDeleteFramebuffersOES");
  load(result.glBindFramebufferOES, "glBindFramebufferOES");
  load(result.glFramebufferRenderbufferOES, "glFramebufferRenderbufferOES");
  load(result.glFramebufferTexture2DOES, "glFramebufferTexture2DOES");
  load(result.glCheckFramebufferStatusOES, "glCheckFramebufferStatusOES");
  load(result.glGenRenderbuffersOES, "glGenRenderbuffersOES");
  load(result.glDeleteRenderbuffersOES, "glDeleteRenderbuffersOES");
  load(result.glBindRenderbufferOES, "glBindRenderbufferOES");
  load(result.glRenderbufferStorageOES, "glRenderbufferStorageOES");
  load(result.glGetRenderbufferParameterivOES, "glGetRenderbufferParameterivOES");
  return result;
}

}  // namespace

const GLDisplay& GLDisplay::shared() {
  // The language runs this initialiser once even if several threads arrive together; the others
  // wait for it. The mutex is there for simulateUnavailable, which uses the same globals.
  static const GLDisplay display = [] {
    std::lock_guard<std::mutex> lock(gDisplayMutex);
    gOpened = true;
    GLDisplay opened = open();
    if (!opened.isAvailable()) NSLog("OpenGL ES is unavailable: %s.", opened.unavailableReason.c_str());
    return opened;
  }();
  return display;
}

bool GLDisplay::simulateUnavailable(const std::string& reason) {
  std::lock_guard<std::mutex> lock(gDisplayMutex);
  if (gOpened) return false;
  // open() takes an empty string to mean that nothing is simulated, so an empty reason is
  // replaced.
  gSimulatedReason = reason.empty() ? "unavailable" : reason;
  return true;
}
