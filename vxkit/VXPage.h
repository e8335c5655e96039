#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/api/VTPage.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Unicode.h"
#include "platform/graphics/CGGeometry.h"
#include "vxkit/VXImageAttachment.h"

class CGContext;
class VXBitmap;

// One typeset page of a layout engine. It renders its text into a kit bitmap
// or a graphics context and hands its images out as attachments, whose pixels
// the caller (or its attachment manager) supplies; and it finds the link or
// image under a point. Points throughout; the origin is the lower-left corner.
class VXPage : public NSObject {
 public:
  // Keeps the page with a reference of its own; the caller keeps its own.
  static Ref<VXPage> initWithInternalPage(VTPage* page);
  explicit VXPage(VTPage* page);
  ~VXPage() override;

  CGSize size() const;
  double backingScale() const;
  uint64_t pageIndex() const;
  // The held reference, not retained.
  VTPage* internalPage() const { return page_; }

  // --- Rendering. The point is where the page's lower-left corner lies in
  // the bitmap, in points.
  // Each image of the page is appended to the array (when given) as an
  // attachment with its frame in the bitmap's points, y upward.
  void renderInBitmap(VXBitmap& bitmap, CGPoint point, std::vector<Ref<VXImageAttachment>>* imageAttachments);
  // The manager's images drawn into their frames over the text.
  void renderInBitmap(VXBitmap& bitmap, CGPoint point, VXImageAttachmentManager* imageAttachmentManager);
  // Through a bitmap of the page's pixel size drawn into the context at the point.
  void renderInContext(CGContext& context, CGPoint point, VXImageAttachmentManager* imageAttachmentManager);
  // Into the current UI graphics context; nothing without one.
  void renderAtPoint(CGPoint point, VXImageAttachmentManager* imageAttachmentManager);

  // --- LinkHitTest: a VTPageLinkHitTest… code; the range is {NSNotFound, 0}
  // and the paragraph all ones when nothing is hit.
  uint64_t performLinkHitTestAtPoint(CGPoint point, NSRange* linkRange, uint64_t* paragraphIndex);
  // --- ImageHitTest: a VTPageImageHitTest… code.
  uint64_t performImageHitTestAtPoint(CGPoint point, uint64_t* blockID, std::optional<std::string>* imageKey,
                                      CGRect* imageRect);

 private:
  VTPage* page_;
};
