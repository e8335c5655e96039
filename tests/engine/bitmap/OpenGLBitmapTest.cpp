/*
 * Tests bitmaps whose pixels reach the screen as an OpenGL ES texture. The order of use is lock,
 * write, unlock, flush, then bind, draw and unbind; pixel access outside a lock stops the process,
 * and writes stay unseen until the flush. The fixture supplies a context and a helper that draws a
 * bitmap into a framebuffer and reads it back. Other tests cover the GL state left by binding,
 * destruction and creation on other threads, and creation without a usable context.
 */
#include "engine/bitmap/OpenGLBitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "engine/base/RenderTarget.h"
#include "engine/bitmap/VTBitmap.h"
#include "tests/engine/model/LogCapture.h"
#include "tests/support/GLTestSupport.h"

namespace {

class OpenGLBitmapTest : public testing::Test {
 protected:
  void SetUp() override {
    QOR_REQUIRE_GL();
    context_ = EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES1);
    // A fatal failure here keeps the test body from running without a context.
    ASSERT_TRUE(context_);
  }
  // Creating a bitmap leaves its context current on this thread, so it is cleared before the next
  // test.
  void TearDown() override { EAGLContext::setCurrentContext(nullptr); }

  VTBitmap* create(uint64_t width, uint64_t height, VTBitmapFormat format, bool flipped = false) {
    return VTBitmapCreateOpenGLBacked(width, height, 0, format, context_.get(), flipped, false);
  }

  // Draws the bitmap's texture over a width × height framebuffer and reads it back.
  std::vector<uint8_t> drawn(VTBitmap* bitmap, GLsizei width, GLsizei height) {
    GLTestFramebuffer framebuffer(width, height);
    EXPECT_TRUE(framebuffer.isComplete());
    // White leaves the texture's colours as they are where the two are multiplied.
    glColor4f(1, 1, 1, 1);
    VTBitmapBindOpenGLBacked(bitmap);
    std::vector<GLfloat> vertices = GLTestFramebuffer::quad(0, 0, static_cast<GLfloat>(width),
                                                            static_cast<GLfloat>(height));
    // Binding supplies the texture coordinates but no positions. This is read as a pointer to
    // client memory only because binding leaves no array buffer bound, and the vector has to live
    // until the draw call.
    glVertexPointer(2, GL_FLOAT, 0, vertices.data());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    VTBitmapUnbindOpenGLBacked(bitmap);
    return framebuffer.pixels();
  }

  Ref<EAGLContext> context_;
};

TEST_F(OpenGLBitmapTest, RowsAreThePixelBuffersWhateverWasAskedFor) {
  struct Case {
    VTBitmapFormat format;
    uint64_t askedBytesPerRow;
  } cases[] = {{VTBitmapFormatBGRAPremultiplied, 0}, {VTBitmapFormatBGRA, 4096}, {VTBitmapFormatAlpha, 100}};
  for (const Case& c : cases) {
    VTBitmap* bitmap = VTBitmapCreateOpenGLBacked(100, 50, c.askedBytesPerRow, c.format, context_.get(), false, false);
    ASSERT_NE(bitmap, nullptr) << c.format;
    // 100 pixels need 400 bytes even for the alpha format, which is stored four bytes to a pixel.
    // The requests for 4096 and 100 bytes are not taken as the row length.
    EXPECT_GE(VTBitmapGetBytesPerRow(bitmap), 400u) << c.format;
    EXPECT_EQ(VTBitmapGetBytesPerRow(bitmap) % 4, 0u) << c.format;
    EXPECT_EQ(VTBitmapGetBackingType(bitmap), VTBitmapOpenGLBacking);
    EXPECT_EQ(VTBitmapGetFormat(bitmap), c.format);
    EXPECT_FALSE(VTBitmapIsLocked(bitmap));
    EXPECT_EQ(EAGLContext::currentContext(), context_) << "creation leaves the context current";
    VTRelease(bitmap);
  }
}

TEST_F(OpenGLBitmapTest, FormatsWithoutATextureFormatStop) {
  // An unsupported format stops the process, unlike an unusable context, which gives null and a
  // log entry.
  EXPECT_DEATH(create(4, 4, VTBitmapFormatBGR), "OpenGLBitmap: Unsupported bitmap format 2.");
  EXPECT_DEATH(create(4, 4, VTBitmapFormatGrey), "OpenGLBitmap: Unsupported bitmap format 5.");
}

TEST_F(OpenGLBitmapTest, PixelsAreOnlyAddressableWhileLocked) {
  VTBitmap* bitmap = create(10, 10, VTBitmapFormatBGRA);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_DEATH(VTBitmapGetBytePtr(bitmap), "Attempting to access raw data from unlocked bitmap is a nasty idea.");
  ASSERT_TRUE(VTBitmapLock(bitmap));
  EXPECT_TRUE(VTBitmapIsLocked(bitmap));
  EXPECT_NE(VTBitmapGetBytePtr(bitmap), nullptr);
  VTBitmapUnlock(bitmap);
  EXPECT_FALSE(VTBitmapIsLocked(bitmap));
  EXPECT_DEATH(VTBitmapGetMutableBytePtr(bitmap), "nasty idea");
  VTRelease(bitmap);
}

TEST_F(OpenGLBitmapTest, NoLiveContextGivesNoBitmap) {
  // Its address is not null but belongs to no context, so a null check alone would not refuse it.
  int notAContext = 0;
  LogCapture log;
  EXPECT_EQ(VTBitmapCreateOpenGLBacked(4, 4, 0, VTBitmapFormatBGRA, &notAContext, false, false), nullptr);
  EXPECT_EQ(log.count("VTBitmap: Failed to create bitmap."), 1u);
}

TEST_F(OpenGLBitmapTest, FlushShowsTheNewPixelsTopRowOnTop) {
  VTBitmap* bitmap = create(3, 2, VTBitmapFormatBGRA);
  ASSERT_NE(bitmap, nullptr);
  ASSERT_TRUE(VTBitmapLock(bitmap));
  auto* row0 = static_cast<uint8_t*>(VTBitmapGetMutableBytePtr(bitmap));
  // The step is the bitmap's actual row length, which may exceed the 12 bytes that three pixels
  // need.
  uint8_t* row1 = row0 + VTBitmapGetBytesPerRow(bitmap);
  // Bytes in memory run blue, green, red, alpha, whereas the framebuffer is read back as red,
  // green, blue, alpha. Red therefore returns as 255, 0, 0, 255.
  const uint8_t red[4] = {0, 0, 255, 255}, blue[4] = {255, 0, 0, 255};
  for (int x = 0; x < 3; ++x) {
    std::memcpy(row0 + x * 4, red, 4);
    std::memcpy(row1 + x * 4, blue, 4);
  }
  VTBitmapUnlock(bitmap);
  std::vector<uint8_t> before = drawn(bitmap, 3, 2);
  EXPECT_EQ(before[0], 0) << "nothing shows before the flush";
  VTBitmapFlushOpenGLBacked(bitmap);
  std::vector<uint8_t> pixels = drawn(bitmap, 3, 2);
  EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
  // The second row starts at byte 3 × 4 = 12.
  EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + 12, pixels.begin() + 16), (std::vector<uint8_t>{0, 0, 255, 255}));

  // Flushing again replaces what the texture shows.
  ASSERT_TRUE(VTBitmapLock(bitmap));
  // Overwrites the first pixel alone; the rest of the row has to survive the second flush.
  std::memcpy(static_cast<uint8_t*>(VTBitmapGetMutableBytePtr(bitmap)), blue, 4);
  VTBitmapUnlock(bitmap);
  VTBitmapFlushOpenGLBacked(bitmap);
  pixels = drawn(bitmap, 3, 2);
  // Index 2 is the blue of pixel 0, now changed, and index 4 the red of pixel 1, still as first
  // written.
  EXPECT_EQ(pixels[2], 255);
  EXPECT_EQ(pixels[4], 255);
  VTRelease(bitmap);

  VTBitmap* flipped = create(1, 2, VTBitmapFormatBGRA, true);
  ASSERT_TRUE(VTBitmapLock(flipped));
  std::memcpy(static_cast<uint8_t*>(VTBitmapGetMutableBytePtr(flipped)), red, 4);
  VTBitmapUnlock(flipped);
  VTBitmapFlushOpenGLBacked(flipped);
  pixels = drawn(flipped, 1, 2);
  EXPECT_EQ(pixels[0], 0) << "row 0 of a flipped bitmap is the bottom row";
  EXPECT_EQ(pixels[4], 255);
  VTRelease(flipped);
}

TEST_F(OpenGLBitmapTest, AlphaDrawingTouchesTheFirstWidthBytesAndShowsAsAlpha) {
  VTBitmap* bitmap = create(4, 4, VTBitmapFormatAlpha);
  ASSERT_NE(bitmap, nullptr);
  // At least 16 bytes for four pixels. Coverage fills just the first four bytes of a row, and the
  // loop checks that the rest stay 0.
  const uint64_t stride = VTBitmapGetBytesPerRow(bitmap);
  ASSERT_TRUE(VTBitmapLock(bitmap));
  // The drawing space has y going up: rows 2 and 3 of it are memory rows 0 and 1.
  bitmap->create_rasterizer()->fill_rect({0, 0}, {0, 2, 4, 2});
  const auto* bytes = static_cast<const uint8_t*>(VTBitmapGetBytePtr(bitmap));
  for (uint64_t y = 0; y < 4; ++y) {
    for (uint64_t x = 0; x < stride; ++x) {
      const uint8_t expected = x < 4 && y < 2 ? 255 : 0;
      ASSERT_EQ(bytes[y * stride + x], expected) << x << "," << y;
    }
  }
  VTBitmapUnlock(bitmap);
  VTBitmapFlushOpenGLBacked(bitmap);
  std::vector<uint8_t> pixels = drawn(bitmap, 4, 4);
  for (int y = 0; y < 4; ++y) {
    // Looks at the alpha byte of column 1: index 7 for row 0, 23 for row 1.
    EXPECT_EQ(pixels[(y * 4 + 1) * 4 + 3], y < 2 ? 255 : 0) << y;
  }
  VTRelease(bitmap);
}

TEST_F(OpenGLBitmapTest, BindSetsUpTheQuadStateAndUnbindTearsItDown) {
  struct Case {
    VTBitmapFormat format;
    // The source blend factor that binding must choose for the format; the destination factor is
    // the same in all three cases.
    GLint source;
  } cases[] = {{VTBitmapFormatBGRAPremultiplied, GL_SRC_ALPHA}, {VTBitmapFormatBGRA, GL_ONE}, {VTBitmapFormatAlpha, GL_ONE}};
  for (const Case& c : cases) {
    VTBitmap* bitmap = create(8, 8, c.format);
    ASSERT_NE(bitmap, nullptr);
    // The cast holds because create makes only OpenGL-backed bitmaps.
    auto& gl = static_cast<veltrix::graphics::OpenGLBitmap&>(bitmap->bitmap());
    VTBitmapBindOpenGLBacked(bitmap);
    // Starts at −1, so that a query which writes nothing fails the first comparison.
    GLint value = -1;
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    glGetIntegerv(GL_BLEND_SRC, &value);
    EXPECT_EQ(value, c.source) << c.format;
    glGetIntegerv(GL_BLEND_DST, &value);
    EXPECT_EQ(value, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
    EXPECT_EQ(value, GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(static_cast<GLuint>(value), gl.texture_name());
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
    // The coordinate array remembers the buffer that was bound when its pointer was set. That is
    // why it can name the buffer here while the general binding checked below is already 0.
    glGetIntegerv(GL_TEXTURE_COORD_ARRAY_BUFFER_BINDING, &value);
    EXPECT_EQ(static_cast<GLuint>(value), gl.coordinate_buffer());
    glGetIntegerv(GL_TEXTURE_COORD_ARRAY_SIZE, &value);
    EXPECT_EQ(value, 2);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &value);
    EXPECT_EQ(value, 0) << "no array buffer stays bound";

    VTBitmapUnbindOpenGLBacked(bitmap);
    // These switches belong to the context and not to the bitmap, so any left on would affect
    // whatever is drawn next.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    VTRelease(bitmap);
  }
}

TEST_F(OpenGLBitmapTest, DestructionOnAnotherThreadFreesInTheBitmapsContext) {
  VTBitmap* bitmap = create(8, 8, VTBitmapFormatBGRA);
  ASSERT_NE(bitmap, nullptr);
  // The name is noted now, because the bitmap cannot be asked after its release.
  const GLuint buffer = static_cast<veltrix::graphics::OpenGLBitmap&>(bitmap->bitmap()).coordinate_buffer();
  // Neither this thread nor the new one has a current context, so the destructor must select the
  // bitmap's own before it deletes GL objects.
  EAGLContext::setCurrentContext(nullptr);
  std::thread([&] { VTRelease(bitmap); }).join();
  // glIsBuffer needs a current context as well, and it must be one that could see the buffer.
  ASSERT_TRUE(EAGLContext::setCurrentContext(context_));
  EXPECT_FALSE(glIsBuffer(buffer));
}

TEST_F(OpenGLBitmapTest, BitmapsOfOneGroupAreMadeOnSeveralThreads) {
  Ref<EAGLSharegroup> group = context_->sharegroup();
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&] {
      // A context can be current on only one thread at a time, so each thread makes its own and
      // shares objects through the group.
      Ref<EAGLContext> context = EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES1, group);
      VTBitmap* bitmap = VTBitmapCreateOpenGLBacked(16, 16, 0, VTBitmapFormatBGRAPremultiplied, context.get(),
                                                    false, false);
      // Returning early leaves the count short of 3, which is how a failure in a worker shows.
      if (bitmap == nullptr) return;
      if (VTBitmapLock(bitmap)) {
        // Row length × 16 rows covers the whole buffer, including any bytes beyond the 16 pixels
        // of a row.
        std::memset(VTBitmapGetMutableBytePtr(bitmap), 0xFF, VTBitmapGetBytesPerRow(bitmap) * 16);
        VTBitmapUnlock(bitmap);
        VTBitmapFlushOpenGLBacked(bitmap);
        ++good;
      }
      VTRelease(bitmap);
      // Detaches the context from this thread before the last local reference to it goes.
      EAGLContext::setCurrentContext(nullptr);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(good.load(), 3);
}

TEST(OpenGLBitmapWithoutGLTest, IsRefusedAtCreation) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Runs in a child process, so the simulated lack of GL does not reach the other tests. Exit code
  // 0 requires both that no bitmap is made and that no context is.
  EXPECT_EXIT(
      {
        GLDisplay::simulateUnavailable("no EGL here");
        int notUsed = 0;
        VTBitmap* bitmap = VTBitmapCreateOpenGLBacked(4, 4, 0, VTBitmapFormatBGRA, &notUsed, false, false);
        std::exit(bitmap == nullptr && !EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES1) ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
