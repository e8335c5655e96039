// qor kit-shadow: a look at the wrapper kit's bitmaps and image operations.
#include <cstdio>
#include <string>

#include "platform/graphics/CGContext.h"
#include "platform/uikit/NSShadow.h"
#include "tools/qor/Command.h"
#include "vxkit/VXBitmap.h"

namespace {

int runKitShadow(const QorArguments& args);
const QorCommand kKitShadow{"kit-shadow", "OUT.png",
                            "Draw shapes into a kit bitmap, give them a blurred drop shadow with the kit's image "
                            "operations and write the result over a light background as a PNG file",
                            runKitShadow};

int runKitShadow(const QorArguments& args) {
  if (args.size() != 1) return qorUsageError(kKitShadow);
  const CGSize size{480, 200};
  Ref<VXBitmap> shapes = VXBitmap::bitmapWithSize(size, VTBitmapFormatBGRAPremultiplied, VXBitmapOptionsZeroFilled);
  Ref<VXBitmap> background = VXBitmap::bitmapWithSize(size, VTBitmapFormatBGRAPremultiplied, 0);
  Ref<VXBitmap> result = VXBitmap::bitmapWithSize(size, VTBitmapFormatBGRAPremultiplied, 0);
  if (!shapes || !background || !result) return qorFailure("kit-shadow", "cannot make bitmaps");
  Ref<CGContext> context = shapes->cgContext();
  if (!context) return qorFailure("kit-shadow", "cannot draw into the bitmap");
  context->setFillColor({0.85, 0.25, 0.2, 1});
  context->fillRect(CGRectMake(30, 40, 120, 110));
  context->setFillColor({0.2, 0.5, 0.85, 1});
  context->fillEllipseInRect(CGRectMake(190, 40, 110, 110));
  context->setFillColor({0.95, 0.75, 0.1, 0.6});
  context->fillRect(CGRectMake(340, 30, 40, 130));
  context->fillRect(CGRectMake(390, 60, 60, 40));
  context.reset();

  Ref<NSShadow> shadow = NSShadow::shadow();
  shadow->shadowColor = UIColor::colorWithWhite(0, 0.6);
  shadow->shadowBlurRadius = 4;
  shadow->shadowOffset = {6, 8};
  shapes->applyContentsShadow(*shadow, 1);

  background->wipeoutWithCGColor(CGColor{0.96, 0.95, 0.9, 1});
  result->applyAlphaBlendWithTopBitmap(*shapes, *background);
  result->writeToPNGFile(args[0]);
  std::printf("%s: %.0f x %.0f, shadow blur %g, offset (%g, %g)\n", args[0].c_str(), size.width, size.height,
              shadow->shadowBlurRadius, shadow->shadowOffset.width, shadow->shadowOffset.height);
  return 0;
}

const QorCommandRegistration kRegisterKitShadow(kKitShadow);

}  // namespace
