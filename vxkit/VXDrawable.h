#pragma once

#include "platform/dispatch/Ref.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/NSShadow.h"
#include "vxkit/VXPage.h"

class VXImageAttachmentManager;
class VXTextSelectionMnemonicProvider;

// What a drawable is asked to show: a page, nothing (the drawable clears), or
// the page it already shows, drawn again with the selections as they are now.
class VXDrawablePage {
 public:
  VXDrawablePage(Ref<VXPage> page = nullptr) : page_(std::move(page)) {}  // NOLINT: a page converts
  static VXDrawablePage redraw() {
    VXDrawablePage request;
    request.redraw_ = true;
    return request;
  }
  const Ref<VXPage>& page() const { return page_; }
  bool isRedraw() const { return redraw_; }
  bool isNone() const { return !page_ && !redraw_; }

 private:
  Ref<VXPage> page_;
  bool redraw_ = false;
};

// A layer that renders kit pages. `point` is where the page's origin goes, in
// points with y upward from the layer's bottom. A layer that defers a request
// keeps the manager and provider pointers: they must outlive it.
class VXDrawable {
 public:
  virtual ~VXDrawable() = default;
  virtual void renderPage(const VXDrawablePage& page, CGPoint point, VXImageAttachmentManager* imageAttachmentManager,
                          VXTextSelectionMnemonicProvider* textSelectionMnemonicProvider) = 0;
};

// A layer that draws text with a shadow of its own.
class VXTextAttributable {
 public:
  virtual ~VXTextAttributable() = default;
  virtual Ref<NSShadow> textShadow() const = 0;
  // Keeps a copy.
  virtual void setTextShadow(const Ref<NSShadow>& shadow) = 0;
};
