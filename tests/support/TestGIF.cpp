/*
 * Encodes frames as a GIF in memory with giflib, whose write callback appends to the returned
 * string. The calls follow the order of the format: version, screen with the shared palette, then
 * control block, description and rows for each frame.
 */
#include "tests/support/TestGIF.h"

#include <gif_lib.h>

std::string encodeTestGIF(int width, int height, const std::vector<TestGIFFrame>& frames) {
  std::string out;
  int status = 0;
  GifFileType* file = EGifOpen(&out, [](GifFileType* f, const GifByteType* bytes, int count) {
    static_cast<std::string*>(f->UserData)->append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
    return count;
  }, &status);
  if (!file) return out;
  EGifSetGifVersion(file, true);
  const GifColorType colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  EGifPutScreenDesc(file, width, height, 8, 0, map);
  for (const TestGIFFrame& frame : frames) {
    // A delay of 10 hundredths of a second, with index 3 transparent. The block applies to the
    // image that follows it, so it is written first.
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 10, 3};
    GifByteType block[4];
    EGifGCBToExtension(&control, block);
    EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, 4, block);
    EGifPutImageDesc(file, frame.left, frame.top, frame.width, frame.height, false, nullptr);
    std::vector<GifPixelType> row;
    for (int y = 0; y < frame.height; ++y) {
      // Row y starts at y * width: with a width of 3, row 1 is indices 3 to 5. A frame must
      // therefore hold width * height indices.
      row.assign(frame.indices.begin() + y * frame.width, frame.indices.begin() + (y + 1) * frame.width);
      EGifPutLine(file, row.data(), frame.width);
    }
  }
  EGifCloseFile(file, &status);
  GifFreeMapObject(map);
  return out;
}

std::string plainTestGIF(int width, int height, uint8_t colour) {
  return encodeTestGIF(width, height, {{0, 0, width, height, std::vector<uint8_t>(size_t(width) * height, colour)}});
}
