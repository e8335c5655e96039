/*
 * Drives OpenGL ES contexts through creation, sharing, threading and presentation, then pixel
 * buffers and the textures made from them. A context has to be made current on the calling thread
 * before GL calls work, so the tests set it first and clear it at the end. Objects such as
 * textures belong to a sharegroup, not to the single context that made them. Results are judged by
 * reading pixels back or by catching log lines.
 */
#include "platform/gles/EAGLContext.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "platform/foundation/NSLog.h"
#include "platform/gles/GLPixelBuffer.h"
#include "platform/gles/GLTextureCache.h"
#include "tests/support/GLTestSupport.h"

namespace {

// Collects log lines for as long as it lives and then puts the previous handler back. The handler
// captures this object, so it must not outlive it. The mutex is there because a line may be logged
// from a thread other than the one that searches.
class LogLines {
 public:
  LogLines() {
    previous_ = NSLogSetHandler([this](const std::string& line) {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back(line);
    });
  }
  ~LogLines() { NSLogSetHandler(previous_); }
  bool contains(const std::string& needle) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& line : lines_) {
      if (line.find(needle) != std::string::npos) return true;
    }
    return false;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
  NSLogHandler previous_;
};

TEST(EAGLContextTest, OnlyOpenGLES1IsOffered) {
  QOR_REQUIRE_GL();
  Ref<EAGLContext> context = EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES1);
  ASSERT_TRUE(context);
  EXPECT_EQ(context->API(), kEAGLRenderingAPIOpenGLES1);
  ASSERT_TRUE(context->sharegroup());
  // The capture starts only now, so the line found below comes from the refused request and not
  // from the successful one above.
  LogLines log;
  EXPECT_FALSE(EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES2));
  EXPECT_TRUE(log.contains("EAGLContext: only OpenGL ES 1 is available."));

  ASSERT_TRUE(EAGLContext::setCurrentContext(context));
  EXPECT_EQ(EAGLContext::currentContext(), context);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(glGetString(GL_VERSION))).rfind("OpenGL ES-CM 1.1", 0), 0u);
  context->setDebugLabel("root");
  EXPECT_EQ(context->debugLabel(), "root");
  ASSERT_TRUE(EAGLContext::setCurrentContext(nullptr));
  EXPECT_FALSE(EAGLContext::currentContext());
}

TEST(EAGLContextTest, OpaquePointersFindOnlyLiveContexts) {
  QOR_REQUIRE_GL();
  Ref<EAGLContext> context = EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES1);
  ASSERT_TRUE(context);
  // A bare address does not keep the context alive. It is looked up again after the last reference
  // is gone, when it must find nothing although its value is unchanged.
  const void* address = context.get();
  EXPECT_EQ(EAGLContext::contextWithOpaquePointer(address), context);
  int notAContext = 0;
  // The address of an unrelated object has to be rejected by comparing it with known contexts,
  // since reading through it as a context would be invalid.
  EXPECT_FALSE(EAGLContext::contextWithOpaquePointer(&notAContext));
  EXPECT_FALSE(EAGLContext::contextWithOpaquePointer(nullptr));
  context.reset();
  EXPECT_FALSE(EAGLContext::contextWithOpaquePointer(address));
}

TEST(EAGLContextTest, ContextsOfOneSharegroupSeeEachOthersTextures) {
  QOR_REQUIRE_GL();
  Ref<EAGLSharegroup> group = EAGLSharegroup::create();
  group->setDebugLabel("shared");
  Ref<EAGLContext> first = EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES1, group);
  Ref<EAGLContext> second = EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES1, group);
  // Created without a group, so it gets one of its own and serves as the counterexample below.
  Ref<EAGLContext> stranger = EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES1);
  ASSERT_TRUE(first && second && stranger);
  EXPECT_EQ(second->sharegroup(), group);
  EXPECT_NE(stranger->sharegroup(), group);
  EXPECT_EQ(group->debugLabel(), "shared");

  ASSERT_TRUE(EAGLContext::setCurrentContext(first));
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  const uint8_t pixel[4] = {1, 2, 3, 4};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  // Completes the upload before another context looks at the texture, as commands of different
  // contexts have no order between them otherwise.
  glFinish();
  // The first context may go: the group's own context keeps the shared objects.
  ASSERT_TRUE(EAGLContext::setCurrentContext(nullptr));
  first.reset();
  ASSERT_TRUE(EAGLContext::setCurrentContext(second));
  EXPECT_TRUE(glIsTexture(texture));
  ASSERT_TRUE(EAGLContext::setCurrentContext(stranger));
  // Texture names have meaning only within a sharegroup, so the same number names nothing here.
  EXPECT_FALSE(glIsTexture(texture));
  EAGLContext::setCurrentContext(nullptr);
}

TEST(EAGLContextTest, AContextIsCurrentOnOneThreadAtATime) {
  QOR_REQUIRE_GL();
  Ref<EAGLContext> context = EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES1);
  ASSERT_TRUE(context);
  ASSERT_TRUE(EAGLContext::setCurrentContext(context));
  LogLines log;
  bool madeCurrentElsewhere = true;
  // Joining at once makes the result readable without a lock and ensures that the attempt happens
  // while this thread still holds the context.
  std::thread([&] { madeCurrentElsewhere = EAGLContext::setCurrentContext(context); }).join();
  EXPECT_FALSE(madeCurrentElsewhere);
  EXPECT_TRUE(log.contains("EAGLContext: cannot make the context current on this thread"));
  // The context has to be released here first, or the next thread would be refused just as the
  // last one was.
  ASSERT_TRUE(EAGLContext::setCurrentContext(nullptr));

  // A thread that ends with the context current lets go of it.
  std::thread([&] { madeCurrentElsewhere = EAGLContext::setCurrentContext(context); }).join();
  EXPECT_TRUE(madeCurrentElsewhere);
  EXPECT_TRUE(EAGLContext::setCurrentContext(context));
  EAGLContext::setCurrentContext(nullptr);
}

TEST(EAGLContextTest, ContextsOfOneGroupDrawOnSeveralThreadsAtOnce) {
  QOR_REQUIRE_GL();
  Ref<EAGLSharegroup> group = EAGLSharegroup::create();
  // Threads count their successes here instead of asserting. One that returns early for lack of a
  // context leaves the count below 4 and so fails the test at the end.
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The loop counter is captured by value because it moves on while the thread runs. The other
    // captures outlive the threads, which are joined below.
    threads.emplace_back([&, t] {
      Ref<EAGLContext> context = EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES1, group);
      if (!context || !EAGLContext::setCurrentContext(context)) return;
      GLTestFramebuffer framebuffer(8, 8);
      glClearColor(t / 4.0f, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      std::vector<uint8_t> pixels = framebuffer.pixels();
      // Each thread clears to its own shade of red, so drawing into another thread's framebuffer
      // would show. For t = 1 the expected value is 63.75, and the tolerance of 1 allows for
      // rounding to a whole byte.
      if (std::abs(pixels[0] - t * 255 / 4.0) <= 1) ++good;
      EAGLContext::setCurrentContext(nullptr);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(good.load(), 4);
}

// Stands in for a layer on screen: it reports a size that the test can change and keeps the last
// pixels handed to it.
class RecordingDrawable : public EAGLDrawable {
 public:
  int32_t width = 4, height = 2;
  std::vector<uint8_t> presented;
  int32_t presentedWidth = 0, presentedHeight = 0;
  void drawablePixelSize(int32_t& w, int32_t& h) const override {
    w = width;
    h = height;
  }
  // The pixels arrive by value, so the drawable owns them and can move them into its member
  // without a copy.
  void presentDrawablePixels(int32_t w, int32_t h, std::vector<uint8_t> rgba) override {
    presentedWidth = w;
    presentedHeight = h;
    presented = std::move(rgba);
  }
};

TEST(EAGLContextTest, APresentedRenderbufferReachesItsDrawableTopRowFirst) {
  QOR_REQUIRE_GL();
  Ref<EAGLContext> context = EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES1);
  ASSERT_TRUE(context && EAGLContext::setCurrentContext(context));
  const GLDisplay& gl = GLDisplay::shared();
  auto drawable = std::make_shared<RecordingDrawable>();
  GLuint framebuffer = 0, renderbuffer = 0;
  gl.glGenFramebuffersOES(1, &framebuffer);
  gl.glGenRenderbuffersOES(1, &renderbuffer);
  gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer);
  gl.glBindRenderbufferOES(GL_RENDERBUFFER_OES, renderbuffer);
  EXPECT_FALSE(context->presentRenderbuffer(GL_RENDERBUFFER_OES)) << "no drawable yet";
  // Storage takes its size from the drawable, 4 by 2 pixels, and ties the bound renderbuffer to it
  // for the later present.
  ASSERT_TRUE(context->renderbufferStorage(GL_RENDERBUFFER_OES, drawable));
  gl.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, renderbuffer);
  ASSERT_EQ(gl.glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_OES));
  glViewport(0, 0, 4, 2);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // Paint GL's bottom row (row 0) red.
  glEnable(GL_SCISSOR_TEST);
  // A clear ignores the viewport but obeys the scissor box, so only the lower of the two rows
  // turns red.
  glScissor(0, 0, 4, 1);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER_OES));
  ASSERT_EQ(drawable->presentedWidth, 4);
  ASSERT_EQ(drawable->presentedHeight, 2);
  // Four pixels of 4 bytes make a row of 16. Byte 2 is the blue of the first pixel in the top row,
  // and byte 16 is the red of the first pixel in the second row. GL numbers rows from the bottom,
  // so the rows must have been flipped on the way.
  EXPECT_EQ(drawable->presented[2], 255) << "top row blue";
  EXPECT_EQ(drawable->presented[16], 255) << "bottom row red";
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &bound);
  // Presenting has to read the pixels back, and any binding it changes for that must be restored,
  // or the caller's next draw would land elsewhere.
  EXPECT_EQ(static_cast<GLuint>(bound), framebuffer) << "the caller's framebuffer stays bound";

  // A drawable without pixels gives no storage.
  drawable->width = 0;
  EXPECT_FALSE(context->renderbufferStorage(GL_RENDERBUFFER_OES, drawable));
  // The failed request also ends the earlier tie to the drawable, so there is nothing left to
  // present.
  EXPECT_FALSE(context->presentRenderbuffer(GL_RENDERBUFFER_OES));
  gl.glDeleteFramebuffersOES(1, &framebuffer);
  gl.glDeleteRenderbuffersOES(1, &renderbuffer);
  EAGLContext::setCurrentContext(nullptr);
}

TEST(GLTextureCacheTest, AlphaTexturesReadTheFirstWidthBytesOfEachRow) {
  QOR_REQUIRE_GL();
  Ref<EAGLContext> context = EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES1);
  ASSERT_TRUE(context && EAGLContext::setCurrentContext(context));
  std::unique_ptr<GLPixelBuffer> buffer = GLPixelBuffer::create(3, 2);
  ASSERT_TRUE(buffer);
  // Rows are padded to a multiple of 64 bytes, so even three pixels take 64.
  EXPECT_EQ(buffer->bytesPerRow(), 64u);
  ASSERT_EQ(buffer->lockBaseAddress(), 0);
  auto* bytes = static_cast<uint8_t*>(buffer->baseAddress());
  for (int x = 0; x < 3; ++x) bytes[x] = 255;   // top row opaque
  // Fills the padding with opaque bytes as a trap. An upload that took rows to be tightly packed
  // would read the second row from here and show it opaque. That row is itself never written, and
  // the check for alpha 0 relies on a new buffer starting out as zeros.
  for (int x = 3; x < 64; ++x) bytes[x] = 255;  // beyond the width: must not show
  buffer->unlockBaseAddress();
  {
    // The inner block makes the cache, the texture and the framebuffer go away while the context
    // is still current.
    GLTextureCache cache(context);
    GLTexture texture = cache.textureFromPixelBuffer(*buffer, GL_ALPHA, 3, 2, GL_ALPHA, GL_UNSIGNED_BYTE);
    ASSERT_NE(texture.name, 0u);
    GLTestFramebuffer framebuffer(3, 2);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture.name);
    // The default minifying filter expects mipmaps. This texture has none, so without this line it
    // would be incomplete and not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glColor4f(1, 1, 1, 1);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    std::vector<GLfloat> vertices = GLTestFramebuffer::quad(0, 0, 3, 2);
    const GLfloat coordinates[] = {0, 1, 0, 0, 1, 1, 1, 0};
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // Only the address is recorded here. The vertices are read when the draw call runs, so the
    // vector has to live until then.
    glVertexPointer(2, GL_FLOAT, 0, vertices.data());
    glTexCoordPointer(2, GL_FLOAT, 0, coordinates);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    std::vector<uint8_t> pixels = framebuffer.pixels();
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(pixels[x * 4 + 3], 255) << x;
      // A row of the framebuffer is 3 pixels of 4 bytes, so offset 12 starts the second row, and
      // adding 3 picks the alpha byte.
      EXPECT_EQ(pixels[12 + x * 4 + 3], 0) << x;
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  EAGLContext::setCurrentContext(nullptr);
}

TEST(GLPixelBufferTest, SizesThatCannotBeHadGiveNone) {
  EXPECT_FALSE(GLPixelBuffer::create(0, 5));
  // At 4 bytes a pixel this row needs 2 to the 64th bytes, which wraps to 0 in 64 bits. In the
  // next case the row size fits and the total does not. Both must be caught before anything is
  // allocated.
  EXPECT_FALSE(GLPixelBuffer::create(uint64_t{1} << 62, 2));
  EXPECT_FALSE(GLPixelBuffer::create(uint64_t{1} << 40, uint64_t{1} << 40));
  std::unique_ptr<GLPixelBuffer> buffer = GLPixelBuffer::create(100, 50);
  ASSERT_TRUE(buffer);
  // 100 pixels take 400 bytes, and the next multiple of 64 is 448.
  EXPECT_EQ(buffer->bytesPerRow(), 448u);
}

TEST(GLDisplayTest, AMachineWithoutEGLRefusesContextsWithAReason) {
  // A fresh child process, where the display has not been opened yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The statement runs in the child, so the simulated failure does not spoil the display for this
  // process. The child's exit code is the only result that comes back, hence the three conditions
  // folded into 0 or 1.
  EXPECT_EXIT(
      {
        std::string logged;
        NSLogSetHandler([&](const std::string& line) { logged += line; });
        bool simulated = GLDisplay::simulateUnavailable("no EGL here");
        bool refused = !EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES1);
        bool reasoned = logged.find("OpenGL ES is unavailable: no EGL here.") != std::string::npos;
        std::exit(simulated && refused && reasoned ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
