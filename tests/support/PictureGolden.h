#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/Data.h"
#include "platform/graphics/CGImage.h"
#include "tests/support/TempDir.h"

// Screen pictures against committed goldens, reviewed by eye;
// QOR_UPDATE_GOLDENS=1 writes the new pictures over them first.
inline bool updatingGoldens() {
  const char* flag = std::getenv("QOR_UPDATE_GOLDENS");
  return flag && std::string(flag) == "1";
}

// The largest difference of any channel of any pixel; -1 when the sizes differ.
inline int largestDifference(const CGImage& a, const CGImage& b) { return CGImageLargestChannelDifference(a, b); }

// The PNG at `path` against the fixture `golden` (a path under tests/fixtures/).
inline void expectPictureMatchesGolden(const std::string& path, const std::string& golden, int tolerance = 8) {
  Data rendered = Data::contentsOfFile(path);
  if (updatingGoldens()) {
    ASSERT_TRUE(rendered.writeToFile(fixturePath(golden)));
  }
  Ref<CGImage> image = CGImage::createWithData(rendered);
  Ref<CGImage> expected = CGImage::createWithData(Data::contentsOfFile(fixturePath(golden)));
  ASSERT_TRUE(image) << path;
  ASSERT_TRUE(expected) << golden;
  const int difference = largestDifference(*image, *expected);
  EXPECT_GE(difference, 0) << golden << ": size " << image->width() << "x" << image->height();
  EXPECT_LE(difference, tolerance) << golden;
  // A picture that missed its golden is kept where QOR_FAILED_PICTURES says, to be
  // looked at after a run whose temporary folders are gone; every picture is
  // kept where QOR_KEPT_PICTURES says, to set two runs' pictures side by side
  // (a quiet machine's and a busy one's).
  std::string name = golden;
  std::replace(name.begin(), name.end(), '/', '-');
  const char* failed = std::getenv("QOR_FAILED_PICTURES");
  if ((difference < 0 || difference > tolerance) && failed && *failed)
    rendered.writeToFile(std::string(failed) + "/" + name);
  if (const char* kept = std::getenv("QOR_KEPT_PICTURES"); kept && *kept)
    rendered.writeToFile(std::string(kept) + "/" + name);
}
