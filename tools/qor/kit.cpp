// qor kit-shadow: a look at the wrapper kit's bitmaps and image operations.
#include <cerrno>
#include <cstdio>
#include <string>
#include <tuple>

#include "platform/graphics/CGContext.h"
#include "platform/uikit/NSShadow.h"
#include "platform/uikit/UIColor.h"
#include "tools/qor/Command.h"
#include "vxkit/VXBitmap.h"
#include "vxkit/VXEntity.h"
#include "vxkit/VXFont.h"
#include "vxkit/VXLayoutEngine.h"
#include "vxkit/VXPage.h"
#include "vxkit/VXParagraphStyle.h"
#include "vxkit/VXStyleSheet.h"

namespace kit_commands {
namespace {

int runKitShadow(const QorArguments& args);
const QorCommand kKitShadow{"kit-shadow", "OUT.png",
                            "Draw shapes into a kit bitmap, give them a blurred drop shadow with the kit's image "
                            "operations and write the result over a light background as a PNG file",
                            runKitShadow};

// Works on three bitmaps of one size: the shapes are drawn and shadowed in the first, the second
// is a plain background, and the third receives the blend of the two and is the one written to the
// file.
int runKitShadow(const QorArguments& args) {
  if (args.size() != 1) return qorUsageError(kKitShadow);
  if (args[0].empty()) return qorEmptyPath(kKitShadow.name);
  const CGSize size{480, 200};
  // Only this bitmap asks for zero fill, because the shapes cover part of it and the rest has to
  // stay transparent for the background to show. The other two are made without it: one is wiped
  // with a colour and the other is the target of the blend.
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
  // An alpha of 0.6 makes the next two rectangles translucent, unlike the opaque shapes before
  // them.
  context->setFillColor({0.95, 0.75, 0.1, 0.6});
  context->fillRect(CGRectMake(340, 30, 40, 130));
  context->fillRect(CGRectMake(390, 60, 60, 40));
  // Drawing ends here; the steps below work on the bitmap itself, not through the context.
  context.reset();

  Ref<NSShadow> shadow = NSShadow::shadow();
  shadow->shadowColor = UIColor::colorWithWhite(0, 0.6);
  shadow->shadowBlurRadius = 4;
  shadow->shadowOffset = {6, 8};
  // Has to follow the drawing, since the shadow is made from the contents, and come before the
  // blend, which reads the shapes with their shadow.
  shapes->applyContentsShadow(*shadow, 1);

  background->wipeoutWithCGColor(CGColor{0.96, 0.95, 0.9, 1});
  result->applyAlphaBlendWithTopBitmap(*shapes, *background);
  if (!result->writeToPNGFile(args[0])) return qorWriteFailure(kKitShadow.name, args[0], errno);
  std::printf("%s: %.0f x %.0f, shadow blur %g, offset (%g, %g)\n", args[0].c_str(), size.width, size.height,
              shadow->shadowBlurRadius, shadow->shadowOffset.width, shadow->shadowOffset.height);
  return 0;
}

const QorCommandRegistration kRegisterKitShadow(kKitShadow);

// qor kit-demo: a chapter built, styled, laid out, saved, reopened and drawn
// through the kit, its pictures supplied by an attachment manager from PNG files.

int runKitDemo(const QorArguments& args);
const QorCommand kKitDemo{"kit-demo", "OUT_DIR",
                          "Build a short chapter through the kit, lay it out, save the entity and its layout, stamp "
                          "and validate it, reopen both and render every page to OUT_DIR/pNNN.png",
                          runKitDemo};

// Shared by the fonts, the layout engine and the size of the page pictures; the three have to
// agree for the text to fit its page.
constexpr double kDemoScale = 2;
constexpr CGSize kDemoPage{320, 480};
// Added on every side of a page, in the page's units. A picture is therefore (320 + 32) * 2 = 704
// wide and (480 + 32) * 2 = 1024 high.
constexpr double kDemoMargin = 16;

// Serves the demo's pictures from the directory they were written to.
class DemoPictures : public VXImageAttachmentManager {
 public:
  explicit DemoPictures(std::string directory) : directory_(std::move(directory)) {}
  // Reads the file anew at each request and ignores the size asked for, giving the picture at its
  // own size. An empty result (monostate) stands for a key with a slash or a file that cannot be
  // read as a PNG.
  VXImageObject imageForKey(const std::string& key, CGSize) override {
    if (key.find('/') != std::string::npos) return std::monostate();  // keys name files in the directory only
    Ref<VXBitmap> picture = VXBitmap::bitmapWithContentsOfPNGFile(directory_ + "/" + key);
    if (!picture) return std::monostate();
    return picture;
  }

 private:
  std::string directory_;
};

// A picture of a few shapes, written as a PNG file; false (errno set when a
// write failed) when it cannot be.
bool writeDemoPicture(const std::string& path, CGSize size, const CGColor& sky, const CGColor& sun) {
  Ref<VXBitmap> picture = VXBitmap::bitmapWithSize(size, VTBitmapFormatBGRAPremultiplied, 0);
  if (!picture) return false;
  // The bitmap was made without zero fill, so the whole of it is coloured before anything is drawn
  // on top.
  picture->wipeoutWithCGColor(sky);
  Ref<CGContext> context = picture->cgContext();
  if (!context) return false;
  context->setFillColor(sun);
  // Both sides come from the height, which keeps the ellipse a circle in a picture of any shape.
  // For 240 x 150 it is 52.5 across, with its corner at (144, 22.5).
  context->fillEllipseInRect(CGRectMake(size.width * 0.6, size.height * 0.15, size.height * 0.35, size.height * 0.35));
  context->setFillColor({0.25, 0.45, 0.2, 1});
  context->fillRect(CGRectMake(0, size.height * 0.7, size.width, size.height * 0.3));
  context.reset();
  return picture->writeToPNGFile(path);
}

// Called once to lay the chapter out and again to reopen it. Both calls have to give the same
// styles, because the second engine reads the saved layout instead of computing one. Returns null
// if the sheet cannot be made.
Ref<VXStyleSheet> demoStyleSheet() {
  Ref<VXMutableParagraphStyle> body = VXMutableParagraphStyle::defaultParagraphStyle();
  body->setTextAlignment(VXTextAlignmentJustified);
  body->setAllowsHyphenation(true);
  body->setShouldDetectURL(true);
  body->setFirstLineHeadIndent(1.5);
  Ref<VXMutableParagraphStyle> centred = VXMutableParagraphStyle::defaultParagraphStyle();
  centred->setTextAlignment(VXTextAlignmentCenter);
  // Holds the body font and paragraph style for text that names no style, such as the paragraphs
  // demoChapter begins with "".
  Ref<VXStyleSheet> sheet = VXStyleSheet::styleSheetWithLastResort(
      {{VXFontAttributeName, VXFont::fontWithName("DejaVuSans", 15, 72, kDemoScale)},
       {VXParagraphStyleAttributeName, body}});
  if (!sheet) return nullptr;
  sheet->addStyleNamed("headline", {{VXFontAttributeName, VXFont::fontWithName("DejaVuSans", 26, 72, kDemoScale)},
                                    {VXParagraphStyleAttributeName, centred}});
  // Sets a colour and nothing else, so emphasised words keep the font and paragraph style of the
  // text around them.
  sheet->addStyleNamed("em", {{VXForegroundColorAttributeName, UIColor::colorWithRed(0.75, 0.2, 0.05, 1)}});
  // demoChapter does not name this style. The body style has URL detection turned on, and the
  // chapter's third body paragraph holds an address for it to find.
  sheet->addStyleNamed("$url", {{VXForegroundColorAttributeName, UIColor::colorWithRed(0.1, 0.3, 0.8, 1)}});
  sheet->addStyleNamed("caption", {{VXForegroundColorAttributeName, UIColor::colorWithRed(0.4, 0.4, 0.4, 1)},
                                   {VXParagraphStyleAttributeName, centred}});
  // runKitDemo prints the identifier through a dereference, so a sheet built here must carry one.
  sheet->setIdentifier(std::string("demo-15pt"));
  return sheet;
}

// Builds the chapter in reading order, with every begin call closed by its end call before the
// next paragraph starts. The numbers given to the paragraphs and the block image are all different
// and rise through the chapter: 1, 10 to 12, 20, 21, then 30 to 35. Returns null if no entity can
// be made.
Ref<VXEntity> demoChapter() {
  Ref<VXEntity> entity = VXEntity::entity();
  if (!entity) return nullptr;
  entity->beginParagraphWithStyleNames("headline", 1);
  entity->appendInlineText("The Long Road", "");
  entity->endParagraph();
  static const char* const kParagraphs[] = {
      "The travellers left the village before dawn, when the river was still ",
      "By noon the hills rose on either side, and the road narrowed to a path that the shepherds ",
      "At the inn they traded stories until the fire burned low; the keeper drew them a map, which is kept ",
  };
  static const char* const kEmphasis[] = {"silver", "alone", "to this day"};
  static const char* const kEndings[] = {
      " under the mist and the first birds had not yet begun.",
      " still used, winding between stones older than any of the songs they knew.",
      " at http://example.com/map for anyone who follows.",
  };
  // Joins one entry from each of the three tables into a paragraph, so a new paragraph needs an
  // entry in all three and a higher bound here. The numbers 10 + i stay clear of the block image's
  // 20 for up to ten paragraphs.
  for (uint64_t i = 0; i < 3; ++i) {
    entity->beginParagraphWithStyleNames("", 10 + i);
    entity->appendInlineText(kParagraphs[i], "");
    entity->appendInlineText(kEmphasis[i], "em");
    entity->appendInlineText(kEndings[i], "");
    if (i == 1) {
      entity->appendInlineText(" Its sign: ", "");
      // The key is a file name that DemoPictures looks up, so it must match a name in runKitDemo's
      // list of pictures, as must "valley.png" below. The size repeats the one the picture is
      // drawn at there.
      entity->appendInlineBlockImageWithStyleNames("", "sign.png", {22, 22});
    }
    entity->endParagraph();
  }
  entity->beginBlockImageWithStyleNames("", "caption", "valley.png", {240, 150}, {1, 0.45}, 2, 20);
  // Opened and closed inside the block image, which makes this paragraph its caption.
  entity->beginParagraphWithStyleNames("", 21);
  entity->appendInlineText("The valley below the pass.", "");
  entity->endParagraph();
  entity->endBlockImage();
  for (uint64_t i = 0; i < 6; ++i) {
    entity->beginParagraphWithStyleNames("", 30 + i);
    entity->appendInlineText("They walked on through the afternoon, and the valley opened before them with its "
                             "orchards and its slow brown river, its mills and bridges, and far away the towers of "
                             "the town where the road would end.",
                             "");
    entity->endParagraph();
  }
  // Comes after the last append, as the contents are settled from here on; runKitDemo only saves
  // the entity and lays it out.
  entity->makeImmutable();
  return entity;
}

// Runs in two halves that share nothing but files: the first builds, lays out and saves the
// chapter, the second opens what was saved and draws it. Any step that fails ends the command with
// its status, leaving the files written so far.
int runKitDemo(const QorArguments& args) {
  if (args.size() != 1) return qorUsageError(kKitDemo);
  const std::string out = args[0];
  if (out.empty()) return qorEmptyPath(kKitDemo.name);
  const std::string pictures = out + "/pictures", entityDir = out + "/entity", cacheDir = out + "/cache";
  if (int status = qorMakeFolder(kKitDemo.name, pictures)) return status;
  // Pages of an earlier run go first. Otherwise a chapter of three pages drawn after one of five
  // would leave p004.png and p005.png looking like part of it.
  if (int status = qorRemovePages(kKitDemo.name, out, "p###.png")) return status;
  for (const auto& [name, size, sky, sun] :
       {std::tuple{"valley.png", CGSize{240, 150}, CGColor{0.55, 0.75, 0.95, 1}, CGColor{0.98, 0.8, 0.2, 1}},
        std::tuple{"sign.png", CGSize{22, 22}, CGColor{0.9, 0.3, 0.2, 1}, CGColor{1, 1, 1, 1}}}) {
    // writeDemoPicture can also fail without a failed write, when it gets no bitmap or context.
    // Clearing errno keeps an older cause from being reported for that.
    errno = 0;
    if (!writeDemoPicture(pictures + "/" + name, size, sky, sun))
      return qorWriteFailure(kKitDemo.name, pictures + "/" + name, errno);
  }

  {
    // The block around this half releases the entity, sheet and engine at its end, so the second
    // half cannot lean on them and has to work from the saved files.
    Ref<VXEntity> entity = demoChapter();
    Ref<VXStyleSheet> sheet = demoStyleSheet();
    if (!entity || !sheet) return qorFailure("kit-demo", "cannot build the chapter");
    errno = 0;
    if (!entity->writeContentsToDirectory(entityDir)) return qorWriteFailure(kKitDemo.name, entityDir, errno);
    // Stamps the directory once the contents are in it; the validation before reopening checks
    // this stamp.
    VXEntity::setEntityVersion(VXEntity::currentEntityVersion(), entityDir);
    Ref<VXLayoutEngine> engine = VXLayoutEngine::initWithEntity(entity, sheet, kDemoPage, kDemoScale);
    // layout() has to succeed before the layout is written or the pages are counted.
    if (!engine || !engine->layout()) return qorFailure("kit-demo", "the chapter could not be laid out");
    errno = 0;
    if (!engine->writeLayoutToDirectory(cacheDir)) return qorWriteFailure(kKitDemo.name, cacheDir, errno);
    std::printf("built, laid out into %s and saved in %s\n", qorCount(engine->numberOfPages(), "page").c_str(),
                out.c_str());
  }

  // Reopened as the reader opens a chapter it has shown before.
  if (!VXEntity::validateEntityVersionOfPath(entityDir)) return qorFailure("kit-demo", "the entity's stamp is not valid");
  Ref<VXEntity> entity = VXEntity::entityWithContentsOfDirectory(entityDir);
  Ref<VXStyleSheet> sheet = demoStyleSheet();
  if (!entity || !sheet) return qorFailure("kit-demo", "cannot reopen the entity");
  // Takes the same page size and scale as the engine that saved the layout, since the positions
  // read back were computed for them.
  Ref<VXLayoutEngine> engine = VXLayoutEngine::initWithEntity(entity, sheet, kDemoPage, kDemoScale);
  // Stands in for layout(): the pages come from the saved file and are not computed again.
  if (!engine || !engine->readLayoutFromDirectory(cacheDir)) return qorFailure("kit-demo", "cannot read the layout file");
  std::printf("stamp %s valid; reopened with the layout file of \"%s\"\n", VXEntity::currentEntityVersion().c_str(),
              sheet->identifier()->c_str());

  // Passed to each page by address, so it lives outside the loop and outlasts all the drawing.
  DemoPictures manager(pictures);
  const CGSize pictureSize{(kDemoPage.width + 2 * kDemoMargin) * kDemoScale,
                           (kDemoPage.height + 2 * kDemoMargin) * kDemoScale};
  for (uint64_t i = 0; i < engine->numberOfPages(); ++i) {
    Ref<VXPage> page = engine->pageAtIndex(i);
    Ref<VXBitmap> bitmap = VXBitmap::bitmapWithSize(pictureSize, VTBitmapFormatBGRAPremultiplied, 0);
    if (!page || !bitmap) return qorFailure("kit-demo", "page " + std::to_string(i + 1) + " could not be drawn");
    bitmap->wipeoutWithCGColor(CGColor{1, 1, 1, 1});
    // The page hangs from the top of its area.
    const CGPoint at{kDemoMargin, kDemoMargin + kDemoPage.height - page->size().height};
    // The height of the page sets the point: a full page of 480 is placed at y = 16, one of 300 at
    // 16 + 480 - 300 = 196. The upper edge is at 496 in both, 16 short of the area's 512. The
    // point is in page units, while pictureSize is already multiplied by the scale.
    page->renderInBitmap(*bitmap, at, &manager);
    char name[32];
    // Files count from 1 and the engine from 0, so index 0 becomes p001.png. The number is padded
    // to three digits but not cut to them, and even twenty digits would fit the buffer.
    std::snprintf(name, sizeof name, "p%03llu.png", static_cast<unsigned long long>(i + 1));
    if (!bitmap->writeToPNGFile(out + "/" + name)) return qorWriteFailure(kKitDemo.name, out + "/" + name, errno);
    std::printf("%s\n", (out + "/" + name).c_str());
  }
  return 0;
}

const QorCommandRegistration kRegisterKitDemo(kKitDemo);

}  // namespace
}  // namespace kit_commands
