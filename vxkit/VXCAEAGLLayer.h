#pragma once

#include <vector>

#include "vxkit/VXBitmap.h"
#include "vxkit/VXCommonCAEAGLLayer.h"
#include "vxkit/VXDrawable.h"
#include "vxkit/VXMagnifierLayer.h"

// An OpenGL ES layer that shows a kit page: the page is rendered into a
// texture-backed bitmap (with the text shadow) and drawn as one textured quad,
// over the highlights and under the underlines and handles. Requests made
// while the layer is invisible are carried out, oldest first, once it shows.
class VXCAEAGLLayer : public VXCommonCAEAGLLayer,
                      public VXDrawable,
                      public VXTextAttributable,
                      public VXMagnifiable {
 public:
  static Ref<VXCAEAGLLayer> layer() { return std::make_shared<VXCAEAGLLayer>(); }
  ~VXCAEAGLLayer() override;

  void renderPage(const VXDrawablePage& page, CGPoint point, VXImageAttachmentManager* imageAttachmentManager,
                  VXTextSelectionMnemonicProvider* textSelectionMnemonicProvider) override;
  void setVisible(bool visible) override;

  Ref<NSShadow> textShadow() const override;
  void setTextShadow(const Ref<NSShadow>& shadow) override;

  // The page bitmap (nullptr before the first layout that finds the layer shown).
  Ref<VXBitmap> pageBitmap() const;
  size_t numberOfPendingRequests() const;
  std::string className() const override { return "VXCAEAGLLayer"; }

  // A loupe enlarges the page bitmap; sizes and points are in the layer's points.
  GLuint magnifiableTexture() override;
  CGSize magnifiableSize() override { return bounds().size; }
  std::recursive_mutex& magnifiableLock() override { return lock(); }
  // This layer as a loupe's target; valid while a Ref owns the layer.
  Ref<VXMagnifiable> magnifiable() {
    return Ref<VXMagnifiable>(selfAs<VXCAEAGLLayer>(), static_cast<VXMagnifiable*>(this));
  }

 protected:
  void prepare() override;
  void reshape() override;

 private:
  struct Request {
    VXDrawablePage page;
    CGPoint point;
    VXImageAttachmentManager* imageAttachmentManager;
    VXTextSelectionMnemonicProvider* provider;
  };

  Ref<VXBitmap> bitmap_;
  GLuint vertexBuffer_ = 0;
  std::vector<Request> pending_;
  Ref<NSShadow> textShadow_;
};
