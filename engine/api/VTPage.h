#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "engine/api/VTGeometry.h"
#include "engine/base/IntrusivePtr.h"
#include "engine/base/VTObject.h"
#include "engine/bitmap/VTBitmap.h"
#include "engine/model/VTEntity.h"
#include "engine/typesetter/EntityNodes.h"
#include "engine/typesetter/PageQueries.h"

// One typeset page: its node tree (in device pixels), its index and the
// backing scale it was typeset at. Points in, points out. A page is drawn on a
// render thread while the main thread hit-tests it, so what it collects lazily
// is collected once, under a once flag.
class VTPage final : public VTObject {
 public:
  VTPage(veltrix::utility::IntrusivePtr<veltrix::typesetter::EntityNode_Page> node, uint64_t index,
         double backing_scale);
  ~VTPage() override;
  VTTypeID type_id() const override;

  const veltrix::utility::IntrusivePtr<veltrix::typesetter::EntityNode_Page>& node() const { return node_; }
  double backing_scale() const { return backing_scale_; }
  uint64_t index() const { return index_; }
  // Collected on first use and kept.
  const veltrix::typesetter::ImageFrames& image_frames();
  const veltrix::typesetter::LinkRuns& link_runs();

 private:
  veltrix::utility::IntrusivePtr<veltrix::typesetter::EntityNode_Page> node_;
  double backing_scale_;
  uint64_t index_;
  std::once_flag image_frames_once_;
  std::unique_ptr<veltrix::typesetter::ImageFrames> image_frames_;
  std::once_flag link_runs_once_;
  std::unique_ptr<veltrix::typesetter::LinkRuns> link_runs_;
};

// What a caller passes to receive the page's images while it renders: each
// image's key (valid during the call) and its frame in points in the bitmap.
struct VTPageImageCallbacks {
  void* info;
  void (*retain)(void* info);
  void (*release)(void* info);
  void (*image_function)(void* info, const char* image_key, const VTRect* rect);
};

enum : uint32_t {
  VTPageImageHitTestNone = 0,
  VTPageImageHitTestBlockImage = 1,
  VTPageImageHitTestInlineBlockImage = 2,
};

enum : uint32_t {
  VTPageLinkHitTestNone = 0,
  VTPageLinkHitTestWebLink = 1,
  VTPageLinkHitTestEmailLink = 2,
};

// Hit tests widen thin frames to a touch of this many points each way.
inline constexpr double kVTPageMinimumTouchSize = 44.0;

VTTypeID VTPageGetTypeID();
// Width and height in points, rounded up.
VTSize VTPageGetSize(VTPage* page);
double VTPageGetBackingScale(VTPage* page);
uint64_t VTPageGetIndex(VTPage* page);

// Draws the page with its lower-left corner at the point (points; null for the
// origin). The caller locks the bitmap. Images are not drawn but reported.
void VTPageRenderInBitmap(VTPage* page, VTBitmap* bitmap, const VTPoint* point);
void VTPageRenderInBitmapWithImageCallbacks(VTPage* page, VTBitmap* bitmap, const VTPoint* point,
                                            const VTPageImageCallbacks* callbacks);

// The image under the point: its block id (all ones for an inline image), a
// malloc'd copy of its key (null when it has none; the caller frees it) and its
// frame in points. Returns one of the VTPageImageHitTest… codes.
uint32_t VTPagePerformImageHitTest(VTPage* page, const VTPoint* point, uint64_t* block_id, char** image_key,
                                   VTRect* rect);
// The link under the point: its range in the entity text and its paragraph.
// Returns one of the VTPageLinkHitTest… codes.
uint32_t VTPagePerformLinkHitTest(VTPage* page, const VTPoint* point, VTCharacterRange* link_range,
                                  uint64_t* paragraph_index);

namespace veltrix::api {

// The frame widened to the touch size (`minimum` pixels a side) and whether
// the point lies inside it or on its edge.
bool touch_area_contains(const graphics::Rect& frame, double minimum, graphics::Point point);

}  // namespace veltrix::api
