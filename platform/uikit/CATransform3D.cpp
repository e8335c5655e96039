/*
 * Builds, combines, inverts and takes apart transforms of row vectors. The factories start from an
 * identity and fill in a few cells; Translate, Scale and Rotate build such a matrix and put it in
 * front of the given one through Concat. The affine helpers read or replace six of the sixteen
 * cells, and Decompose and Compose convert a 2D transform to separate terms and back.
 */
#include "platform/uikit/CATransform3D.h"

#include <cmath>

namespace {

using Matrix = double[4][4];

void load(const CATransform3D& t, Matrix m) {
  // Relies on the sixteen doubles lying in declaration order without gaps: v[6] is m23 and lands
  // in m[1][2]. Reordering the fields would break this and store.
  const double* v = &t.m11;
  for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = v[i];
}

CATransform3D store(const Matrix m) {
  CATransform3D t;
  double* v = &t.m11;
  for (int i = 0; i < 16; ++i) v[i] = m[i / 4][i % 4];
  return t;
}

}  // namespace

bool CATransform3DIsIdentity(const CATransform3D& t) { return t == CATransform3DIdentity; }
bool CATransform3DEqualToTransform(const CATransform3D& a, const CATransform3D& b) { return a == b; }

CATransform3D CATransform3DMakeTranslation(double tx, double ty, double tz) {
  CATransform3D t;
  t.m41 = tx;
  t.m42 = ty;
  t.m43 = tz;
  return t;
}

CATransform3D CATransform3DMakeScale(double sx, double sy, double sz) {
  CATransform3D t;
  t.m11 = sx;
  t.m22 = sy;
  t.m33 = sz;
  return t;
}

CATransform3D CATransform3DMakeRotation(double angle, double x, double y, double z) {
  double length = std::sqrt(x * x + y * y + z * z);
  if (length == 0) return CATransform3DIdentity;
  // The formula needs a unit axis. A quarter turn about z gives m12 = 1 and m21 = -1, so (1, 0)
  // goes to (0, 1).
  x /= length;
  y /= length;
  z /= length;
  double c = std::cos(angle), s = std::sin(angle), k = 1 - c;
  CATransform3D t;
  t.m11 = c + k * x * x;
  t.m12 = k * x * y + s * z;
  t.m13 = k * x * z - s * y;
  t.m21 = k * x * y - s * z;
  t.m22 = c + k * y * y;
  t.m23 = k * y * z + s * x;
  t.m31 = k * x * z + s * y;
  t.m32 = k * y * z - s * x;
  t.m33 = c + k * z * z;
  return t;
}

CATransform3D CATransform3DConcat(const CATransform3D& a, const CATransform3D& b) {
  Matrix ma, mb, r;
  load(a, ma);
  load(b, mb);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      r[i][j] = 0;
      for (int k = 0; k < 4; ++k) r[i][j] += ma[i][k] * mb[k][j];
    }
  }
  return store(r);
}

CATransform3D CATransform3DTranslate(const CATransform3D& t, double tx, double ty, double tz) {
  // Translating a transform that scales by 2 by 10 gives m41 = 20, as the shift happens inside the
  // scaled space.
  return CATransform3DConcat(CATransform3DMakeTranslation(tx, ty, tz), t);
}
CATransform3D CATransform3DScale(const CATransform3D& t, double sx, double sy, double sz) {
  return CATransform3DConcat(CATransform3DMakeScale(sx, sy, sz), t);
}
CATransform3D CATransform3DRotate(const CATransform3D& t, double angle, double x, double y, double z) {
  return CATransform3DConcat(CATransform3DMakeRotation(angle, x, y, z), t);
}

CATransform3D CATransform3DInvert(const CATransform3D& t) {
  // Gauss-Jordan on [M | I]; a singular matrix comes back unchanged.
  Matrix m, inv;
  load(t, m);
  load(CATransform3DIdentity, inv);
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    for (int row = col + 1; row < 4; ++row) {
      // The largest remaining entry becomes the pivot, which limits rounding error; below 1e-12
      // the matrix counts as singular.
      if (std::fabs(m[row][col]) > std::fabs(m[pivot][col])) pivot = row;
    }
    if (std::fabs(m[pivot][col]) < 1e-12) return t;
    for (int k = 0; k < 4; ++k) {
      std::swap(m[col][k], m[pivot][k]);
      std::swap(inv[col][k], inv[pivot][k]);
    }
    // d, like f below, is copied first, since the loop overwrites the cell it came from.
    double d = m[col][col];
    for (int k = 0; k < 4; ++k) {
      m[col][k] /= d;
      inv[col][k] /= d;
    }
    for (int row = 0; row < 4; ++row) {
      if (row == col) continue;
      double f = m[row][col];
      for (int k = 0; k < 4; ++k) {
        m[row][k] -= f * m[col][k];
        inv[row][k] -= f * inv[col][k];
      }
    }
  }
  return store(inv);
}

CATransform3D CATransform3DMakeAffineTransform(const CGAffineTransform& a) {
  return CATransform3DWithAffinePart(CATransform3DIdentity, a);
}

CATransform3D CATransform3DWithAffinePart(const CATransform3D& original, const CGAffineTransform& a) {
  CATransform3D t = original;
  t.m11 = a.a;
  t.m12 = a.b;
  t.m21 = a.c;
  t.m22 = a.d;
  t.m41 = a.tx;
  t.m42 = a.ty;
  return t;
}

CAAffineDecomposition CAAffineDecompose(const CGAffineTransform& t) {
  double sx = std::hypot(t.a, t.b);
  double angle = std::atan2(t.b, t.a);
  // The determinant over sx keeps the sign, so a mirrored transform gets a negative sy. For a = 0,
  // b = 2, c = -3, d = 0 this gives sx 2, a quarter turn and sy 3.
  double sy = sx != 0 ? (t.a * t.d - t.b * t.c) / sx : std::hypot(t.c, t.d);
  return {sx, sy, angle, t.tx, t.ty};
}

CGAffineTransform CAAffineCompose(const CAAffineDecomposition& d) {
  CGAffineTransform t = CGAffineTransformMakeScale(d.scaleX, d.scaleY);
  t = CGAffineTransformConcat(t, CGAffineTransformMakeRotation(d.rotation));
  return CGAffineTransformConcat(t, CGAffineTransformMakeTranslation(d.translationX, d.translationY));
}

bool CATransform3DIsAffine(const CATransform3D& t) {
  return t.m13 == 0 && t.m14 == 0 && t.m23 == 0 && t.m24 == 0 && t.m31 == 0 && t.m32 == 0 && t.m33 == 1 &&
         t.m34 == 0 && t.m43 == 0 && t.m44 == 1;
}

CGAffineTransform CATransform3DGetAffineTransform(const CATransform3D& t) {
  return {t.m11, t.m12, t.m21, t.m22, t.m41, t.m42};
}
