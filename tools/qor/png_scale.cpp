// qor png-scale: a smaller copy of a screen shot, for pictures in the docs.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/foundation/Data.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"
#include "tools/qor/Command.h"

namespace png_scale_command {
namespace {

int run(const QorArguments& args);
const QorCommand kCommand{"png-scale", "--width W IN.png OUT.png",
                          "Scale a PNG or JPEG picture to W pixels wide, keeping its proportions, into a PNG file", run,
                          "--width"};
// Must follow kCommand: objects of one source file are initialised in the order they are defined.
QorCommandRegistration registration(kCommand);

// The width as a whole number of pixels within the image caps; 0 when it is not one.
size_t parseWidth(const std::string& text) {
  // Six digits at most keep strtoul from overflowing, and the digit check refuses the signs and
  // leading spaces it would accept. "0800" gives 800; "-5", "80px" and "1000000" give 0.
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
  const size_t width = std::strtoul(text.c_str(), nullptr, 10);
  return width <= kCGImageMaxSide ? width : 0;
}

int run(const QorArguments& args) {
  auto width = args.options.find("--width");
  if (args.size() != 2 || width == args.options.end()) return qorUsageError(kCommand);
  // Refused here, before any reading or decoding is done for a picture that could not be stored.
  if (args[1].empty()) return qorEmptyPath(kCommand.name);
  const size_t outWidth = parseWidth(width->second);
  if (outWidth == 0) return qorFailure(kCommand.name, "the width must be a whole number of pixels from 1 to " +
                                                          std::to_string(kCGImageMaxSide));
  bool read = false;
  const Data bytes = Data::contentsOfFile(args[0], &read);
  if (!read) return qorFailure(kCommand.name, "cannot read " + args[0]);
  Ref<CGImage> image = CGImage::createWithData(bytes);
  if (image == nullptr) return qorFailure(kCommand.name, "not a PNG or JPEG picture within the size caps: " + args[0]);
  // A very wide, flat picture still keeps one row.
  const size_t outHeight = std::max<size_t>(
      1, size_t(std::lround(double(image->height()) * double(outWidth) / double(image->width()))));
  // parseWidth capped the width only, while the height follows from the proportions: a 100 x 5000
  // picture at width 1000 asks for 50000 rows. In the other direction, 3000 x 2 at width 100
  // rounds to 0 rows and is raised to 1.
  if (!CGImageSizeIsAllowed(outWidth, outHeight))
    return qorFailure(kCommand.name, "the scaled picture would be too large: " + std::to_string(outWidth) + " x " +
                                         std::to_string(outHeight));
  Ref<CGContext> context = CGContext::createBitmap(outWidth, outHeight, 1, image->isOpaque());
  if (context == nullptr) return qorFailure(kCommand.name, "cannot make a bitmap of that size");
  // The rectangle covers the whole bitmap, so drawing into it does the scaling.
  context->drawImage(CGRect{{0, 0}, {double(outWidth), double(outHeight)}}, *image);
  const Data png = context->makeImage()->pngData();
  // Cleared so that a failure that sets no errno, such as an empty encoding, does not report one
  // left by an earlier call. The length is tested first, so empty data is not written over the
  // output file.
  errno = 0;
  if (png.length() == 0 || !png.writeToFile(args[1])) return qorWriteFailure(kCommand.name, args[1], errno);
  std::printf("%zu x %zu -> %zu x %zu\n", image->width(), image->height(), outWidth, outHeight);
  return 0;
}

}  // namespace
}  // namespace png_scale_command
