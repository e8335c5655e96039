#pragma once

#include <mutex>

#include "vxkit/VXCommonCAEAGLLayer.h"

// What a loupe can enlarge: a texture of its current content, the size of
// that content (in the units of the magnification point) and the lock under
// which it changes the texture.
class VXMagnifiable {
 public:
  virtual ~VXMagnifiable() = default;
  // 0 when there is no content.
  virtual GLuint magnifiableTexture() = 0;
  virtual CGSize magnifiableSize() = 0;
  virtual std::recursive_mutex& magnifiableLock() = 0;
};

// The OpenGL ES loupe: shows the region of the target's texture around the
// magnification point (y from the top), bounds / level in size, over the
// whole layer.
class VXMagnifierLayer : public VXCommonCAEAGLLayer {
 public:
  static Ref<VXMagnifierLayer> layer() { return std::make_shared<VXMagnifierLayer>(); }
  ~VXMagnifierLayer() override;

  Ref<VXMagnifiable> target() const { return target_.lock(); }
  void setTarget(const Ref<VXMagnifiable>& target) { target_ = target; }
  CGPoint magnificationPoint() const { return magnificationPoint_; }
  void setMagnificationPoint(CGPoint point) { magnificationPoint_ = point; }
  // 0 for a new layer, which then draws nothing.
  double magnificationLevel() const { return magnificationLevel_; }
  void setMagnificationLevel(double level) { magnificationLevel_ = level; }

  // Draws the loupe; nothing at all (not even a clear) without a target, its
  // texture or a positive level.
  void display() override;
  void layoutSublayers() override;

  // The share group of loupe contexts: the one set here, else the kit's.
  static Ref<EAGLSharegroup> loupeSharegroup();
  static void setEAGLSharegroup(Ref<EAGLSharegroup> sharegroup);
  Ref<EAGLSharegroup> eaglSharegroup() const override { return loupeSharegroup(); }
  std::string className() const override { return "VXMagnifierLayer"; }

 protected:
  void prepare() override;
  void reshape() override;

 private:
  GLuint vertexBuffer_ = 0;
  Weak<VXMagnifiable> target_;
  double magnificationLevel_ = 0;
  CGPoint magnificationPoint_ = {0, 0};
};
