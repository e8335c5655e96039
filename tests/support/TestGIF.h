#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One frame of a test GIF: its place on the logical screen and its rows of
// colour indices into the palette red, green, blue, black; index 3 is
// transparent.
struct TestGIFFrame {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> indices;
};

// The bytes of a GIF89a of `width` x `height` with these frames, written by
// libgif's own encoder.
std::string encodeTestGIF(int width, int height, const std::vector<TestGIFFrame>& frames);

// A GIF of one frame in one colour (0-2).
std::string plainTestGIF(int width, int height, uint8_t colour);
