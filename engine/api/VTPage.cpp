/*
 * Draws one typeset page into a bitmap and answers which image or link lies under a touch. Callers
 * speak in points while the node tree is in device pixels, so inputs are multiplied by the page's
 * backing scale and results divided by it. The image and link lists are gathered from the tree on
 * first use and then kept, shared by later hit tests and, for images, by the render callbacks. Hit
 * tests walk their list in order and answer with the first usable match.
 */
#include "engine/api/VTPage.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/base/Fatal.h"
#include "engine/base/Logger.h"
#include "engine/model/EntityContentNode.h"

using veltrix::graphics::Point;
using veltrix::graphics::Rect;
using veltrix::model::EntityDisplay;
using veltrix::typesetter::EntityNode_Page;
using veltrix::typesetter::ImageFrame;
using veltrix::typesetter::ImageFrames;
using veltrix::typesetter::LinkRun;
using veltrix::typesetter::LinkRuns;
using veltrix::utility::IntrusivePtr;

namespace {

VELTRIX_DEFINE_TYPE_ID(kVTPageTypeID);

void log_at(int level, const char* message) { veltrix::utility::Logger::default_logger()->log(level, "%s", message); }

VTPage& checked(VTPage* page) {
  veltrix::utility::check_object_type(page, kVTPageTypeID);
  return *page;
}

// Image frames are collected from image nodes only.
std::string_view key_of(const ImageFrame& image) {
  return veltrix::model::view_of(static_cast<const veltrix::model::EntityImageNode*>(image.image)->image_key);
}

Point in_pixels(const VTPoint& point, double scale) { return {point.x * scale, point.y * scale}; }

// Only the scale changes here; the origin and the direction of the axes stay as they are.
VTRect in_points(double x, double y, double width, double height, double scale) {
  return {x / scale, y / scale, width / scale, height / scale};
}

}  // namespace

namespace veltrix::api {

bool touch_area_contains(const Rect& frame, double minimum, Point point) {
  // Half of what is missing goes on each side, rounded up to a whole pixel. With a minimum of 40
  // and a width of 15, half of 25 is 12.5, so 13 is added left and right and the area is 41 wide.
  // A frame already large enough gets no margin.
  const double dx = frame.w < minimum ? std::ceil((minimum - frame.w) * 0.5) : 0;
  const double dy = frame.h < minimum ? std::ceil((minimum - frame.h) * 0.5) : 0;
  Rect area = frame;
  if (dx > DBL_EPSILON || dy > DBL_EPSILON) {
    area.x -= dx;
    area.w += 2 * dx;
    area.y -= dy;
    area.h += 2 * dy;
  }
  // Both edges count as inside, so a point on a border shared by two areas matches both, and the
  // callers' list order decides between them.
  return area.x <= point.x && point.x <= area.x + area.w && area.y <= point.y && point.y <= area.y + area.h;
}

}  // namespace veltrix::api

VTPage::VTPage(IntrusivePtr<EntityNode_Page> node, uint64_t index, double backing_scale)
    : node_(std::move(node)), backing_scale_(backing_scale), index_(index) {}

VTPage::~VTPage() = default;

VTTypeID VTPage::type_id() const { return kVTPageTypeID; }

const ImageFrames& VTPage::image_frames() {
  // Several threads may ask for the list at once: one builds it while the others wait. The list is
  // built in a local and moved in when complete, so if collecting throws, the member stays unset
  // and a later call tries again.
  std::call_once(image_frames_once_, [this] {
    auto frames = std::make_unique<ImageFrames>();
    veltrix::typesetter::collect_image_nodes(node_, *frames);
    image_frames_ = std::move(frames);
  });
  return *image_frames_;
}

const LinkRuns& VTPage::link_runs() {
  // Has its own once flag, so a page asked only about images never collects its links, and the
  // reverse.
  std::call_once(link_runs_once_, [this] {
    auto runs = std::make_unique<LinkRuns>();
    veltrix::typesetter::collect_text_run_nodes(node_, *runs);
    link_runs_ = std::move(runs);
  });
  return *link_runs_;
}

VTTypeID VTPageGetTypeID() { return kVTPageTypeID; }

VTSize VTPageGetSize(VTPage* page) {
  const VTPage& checked_page = checked(page);
  const auto& frame = checked_page.node()->frame;
  // Rounded up to whole points so that the page fits: 1001 pixels at scale 2 are 500.5 points and
  // are reported as 501.
  return {std::ceil(frame.w / checked_page.backing_scale()), std::ceil(frame.h / checked_page.backing_scale())};
}

double VTPageGetBackingScale(VTPage* page) { return checked(page).backing_scale(); }

uint64_t VTPageGetIndex(VTPage* page) { return checked(page).index(); }

void VTPageRenderInBitmap(VTPage* page, VTBitmap* bitmap, const VTPoint* point) {
  VTPageRenderInBitmapWithImageCallbacks(page, bitmap, point, nullptr);
}

void VTPageRenderInBitmapWithImageCallbacks(VTPage* page, VTBitmap* bitmap, const VTPoint* point,
                                            const VTPageImageCallbacks* callbacks) {
  VTPage& checked_page = checked(page);
  // A missing or wrong bitmap is logged and nothing is drawn, and the image callbacks are not
  // called either.
  if (bitmap == nullptr || bitmap->type_id() != VTBitmapGetTypeID()) {
    log_at(4, "VTPage: Invalid target.");
    return;
  }
  const double scale = checked_page.backing_scale();
  // A null point means the bitmap's origin.
  const Point origin = point != nullptr ? in_pixels(*point, scale) : Point{0, 0};
  // A rasterizer the bitmap already has is reused; one is created only when there is none.
  veltrix::graphics::RenderTarget* target = bitmap->rasterizer();
  if (target == nullptr) target = bitmap->create_rasterizer();
  const auto& node = checked_page.node();
  node->draw(*target, origin, {0, 0, node->frame.w, node->frame.h});
  if (callbacks == nullptr) return;

  // Works on a copy, so a callback that changes or frees the caller's record cannot affect the
  // loop or the closing release.
  const VTPageImageCallbacks record = *callbacks;
  // The info pointer is retained before the first image and released after the last one, so it
  // stays held between the calls; a null info gets neither.
  if (record.info != nullptr && record.retain != nullptr) record.retain(record.info);
  for (const ImageFrame& image : checked_page.image_frames()) {
    // A copy, so the entity's node stays untouched while other pages read it.
    const std::string key(key_of(image));
    // The drawing origin is included, so the rectangle is a place on the bitmap, not on the page.
    // Drawn at 10 points with scale 2, an image 40 pixels into the page gets x = (20 + 40) / 2 =
    // 30. The key and the rectangle are locals: a callback that needs them later must copy them.
    const VTRect rect = in_points(origin.x + image.x, origin.y + image.y, image.width, image.height, scale);
    if (record.image_function != nullptr) record.image_function(record.info, key.c_str(), &rect);
  }
  if (record.info != nullptr && record.release != nullptr) record.release(record.info);
}

// The outputs are reset before the search, so a miss leaves an all-ones block id, a null key and
// an empty rectangle. On a hit the rectangle is the image's own frame, without the margin added
// for small targets.
uint32_t VTPagePerformImageHitTest(VTPage* page, const VTPoint* point, uint64_t* block_id, char** image_key,
                                   VTRect* rect) {
  VTPage& checked_page = checked(page);
  if (point == nullptr || block_id == nullptr || image_key == nullptr || rect == nullptr) {
    log_at(2, "VTPage: Invalid parameters.");
    VELTRIX_FATAL();
  }
  *block_id = ~uint64_t{0};
  *image_key = nullptr;
  *rect = {0, 0, 0, 0};
  const double scale = checked_page.backing_scale();
  const Point touch = in_pixels(*point, scale);
  for (const ImageFrame& image : checked_page.image_frames()) {
    if (!veltrix::api::touch_area_contains({image.x, image.y, image.width, image.height},
                                           kVTPageMinimumTouchSize * scale, touch)) {
      continue;
    }
    const EntityDisplay display = image.image->display();
    // The display comes from the entity's files, which are downloaded: an
    // image of any other display is passed over rather than stopping the reader.
    if (display != EntityDisplay::Block && display != EntityDisplay::InlineBlock) {
      log_at(4, "VTPage: Image of an unrecognized display passed over.");
      // The search goes on, so another image whose touch area also covers the point can still
      // answer.
      continue;
    }
    // For an inline-block image the block id keeps its all-ones value.
    if (display == EntityDisplay::Block) *block_id = image.image->block_id;
    const std::string_view key = key_of(image);
    // The key is a view with no promised terminator, so it is copied by length. The copy comes
    // from malloc and the caller has to free it; an empty key leaves the null set above.
    if (!key.empty()) *image_key = strndup(key.data(), key.size());
    *rect = in_points(image.x, image.y, image.width, image.height, scale);
    return display == EntityDisplay::Block ? VTPageImageHitTestBlockImage : VTPageImageHitTestInlineBlockImage;
  }
  return VTPageImageHitTestNone;
}

// Works like the image test, but reports the run's character range and paragraph instead of a
// rectangle. A miss leaves a range of length 0 starting at all ones, and an all-ones paragraph.
uint32_t VTPagePerformLinkHitTest(VTPage* page, const VTPoint* point, VTCharacterRange* link_range,
                                  uint64_t* paragraph_index) {
  VTPage& checked_page = checked(page);
  if (point == nullptr || link_range == nullptr || paragraph_index == nullptr) {
    log_at(2, "VTPage: Invalid parameters.");
    VELTRIX_FATAL();
  }
  *link_range = {~uint64_t{0}, 0};
  *paragraph_index = ~uint64_t{0};
  const double scale = checked_page.backing_scale();
  const Point touch = in_pixels(*point, scale);
  for (const LinkRun& run : checked_page.link_runs()) {
    if (!veltrix::api::touch_area_contains({run.x, run.y, run.width, run.height}, kVTPageMinimumTouchSize * scale,
                                           touch)) {
      continue;
    }
    // Only kinds 0 and 1 have a result below; without the check, any other value would be reported
    // as an email link.
    VELTRIX_CHECK(run.kind <= 1);
    *link_range = {run.start, run.length};
    *paragraph_index = run.paragraph;
    return run.kind == 0 ? VTPageLinkHitTestWebLink : VTPageLinkHitTestEmailLink;
  }
  return VTPageLinkHitTestNone;
}
