#pragma once

#include "platform/graphics/CGGeometry.h"

// A 4x4 transform of row vectors: (x y z 1) M. m34 carries perspective and is
// kept as given; geometry (frames, hit tests) uses the affine part (m11 m12
// m21 m22 m41 m42), drawing the whole projective map of the plane z = 0.
struct CATransform3D {
  double m11 = 1, m12 = 0, m13 = 0, m14 = 0;
  double m21 = 0, m22 = 1, m23 = 0, m24 = 0;
  double m31 = 0, m32 = 0, m33 = 1, m34 = 0;
  double m41 = 0, m42 = 0, m43 = 0, m44 = 1;
  bool operator==(const CATransform3D&) const = default;
};

inline constexpr CATransform3D CATransform3DIdentity{};

bool CATransform3DIsIdentity(const CATransform3D& t);
bool CATransform3DEqualToTransform(const CATransform3D& a, const CATransform3D& b);
CATransform3D CATransform3DMakeTranslation(double tx, double ty, double tz);
CATransform3D CATransform3DMakeScale(double sx, double sy, double sz);
// Rotation by `angle` radians about the axis (x, y, z); identity for a zero axis.
CATransform3D CATransform3DMakeRotation(double angle, double x, double y, double z);
// `a` followed by `b`.
CATransform3D CATransform3DConcat(const CATransform3D& a, const CATransform3D& b);
// The translation, scale or rotation applied before `t`.
CATransform3D CATransform3DTranslate(const CATransform3D& t, double tx, double ty, double tz);
CATransform3D CATransform3DScale(const CATransform3D& t, double sx, double sy, double sz);
CATransform3D CATransform3DRotate(const CATransform3D& t, double angle, double x, double y, double z);
CATransform3D CATransform3DInvert(const CATransform3D& t);
CATransform3D CATransform3DMakeAffineTransform(const CGAffineTransform& t);
// Whether the transform has no z or perspective terms.
bool CATransform3DIsAffine(const CATransform3D& t);
// The affine part, whatever else the transform holds.
CGAffineTransform CATransform3DGetAffineTransform(const CATransform3D& t);
// `t` with its affine part replaced; its depth and perspective terms are kept.
CATransform3D CATransform3DWithAffinePart(const CATransform3D& t, const CGAffineTransform& affine);

// An affine transform as scales, then a rotation (radians), then a translation:
// the terms animations move separately.
struct CAAffineDecomposition {
  double scaleX = 1, scaleY = 1, rotation = 0, translationX = 0, translationY = 0;
};
CAAffineDecomposition CAAffineDecompose(const CGAffineTransform& t);
CGAffineTransform CAAffineCompose(const CAAffineDecomposition& d);
