// Start-up and the affine Matrix.
#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/gdiplus/gdiplus_internal.h"

namespace platform {

// Each array holds the first two columns of a 3x3 matrix, row by row; the third column is implied
// as 0, 0, 1. The product sends a point through a first, then through b.
void MultiplyElements(const REAL* a, const REAL* b, REAL* out) {
  // Row vectors: p * A * B.
  REAL r[6];
  r[0] = a[0] * b[0] + a[1] * b[2];
  r[1] = a[0] * b[1] + a[1] * b[3];
  r[2] = a[2] * b[0] + a[3] * b[2];
  r[3] = a[2] * b[1] + a[3] * b[3];
  // The offset of a passes through b's linear part before b's own offset is added: offset 10 under
  // a scale of 2 with offset 1 gives 21.
  r[4] = a[4] * b[0] + a[5] * b[2] + b[4];
  r[5] = a[4] * b[1] + a[5] * b[3] + b[5];
  // Collecting the result in r lets out be the same array as a or b, which Combine relies on.
  std::memcpy(out, r, sizeof(r));
}

}  // namespace platform

namespace Gdiplus {

// Arguments are checked before anything is written, so a failed call leaves token and output
// untouched.
Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output) {
  if (token == nullptr || input == nullptr) return InvalidParameter;
  if (input->GdiplusVersion != 1 && input->GdiplusVersion != 2 && input->GdiplusVersion != 3) {
    return UnsupportedGdiplusVersion;
  }
  // A caller that suppresses the background thread has to call the hooks itself, so it must supply
  // somewhere to return them.
  if (input->SuppressBackgroundThread && output == nullptr) return InvalidParameter;
  if (output != nullptr) {
    output->NotificationHook = [](ULONG_PTR* t) -> Status {
      if (t != nullptr) *t = 1;
      return Ok;
    };
    output->NotificationUnhook = [](ULONG_PTR) {};
  }
  // The atomic counter gives concurrent start-ups different tokens, beginning at 1.
  static std::atomic<ULONG_PTR> next{1};
  *token = next++;
  return Ok;
}

// Start-up acquires nothing beyond a number, so there is nothing to release and the token is
// ignored.
void GdiplusShutdown(ULONG_PTR) {}

Matrix::Matrix() : m{1, 0, 0, 1, 0, 0}, lastResult(Ok) {}
Matrix::Matrix(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy)
    : m{m11, m12, m21, m22, dx, dy}, lastResult(Ok) {}

// Maps the rectangle's top-left, top-right and bottom-left corners to p[0], p[1] and p[2], so p
// must hold three points. Bad input leaves the identity, with the error in lastResult.
Matrix::Matrix(const RectF& rect, const PointF* p) : m{1, 0, 0, 1, 0, 0}, lastResult(Ok) {
  if (p == nullptr || rect.Width == 0 || rect.Height == 0) {
    lastResult = InvalidParameter;
    return;
  }
  m[0] = (p[1].X - p[0].X) / rect.Width;
  m[1] = (p[1].Y - p[0].Y) / rect.Width;
  m[2] = (p[2].X - p[0].X) / rect.Height;
  m[3] = (p[2].Y - p[0].Y) / rect.Height;
  // The offsets need the finished linear part. With rect (10, 20, 100, 50) and points (0,0),
  // (200,0), (0,50), m[0] is 2 and m[3] is 1, so both offsets are -20 and (10,20) lands on (0,0).
  m[4] = p[0].X - rect.X * m[0] - rect.Y * m[2];
  m[5] = p[0].Y - rect.X * m[1] - rect.Y * m[3];
}

Matrix::Matrix(const Rect& rect, const Point* p) : m{1, 0, 0, 1, 0, 0}, lastResult(Ok) {
  // Null must be caught before the points are converted; an empty rectangle is caught by the RectF
  // constructor, whose status is copied below.
  if (p == nullptr) {
    lastResult = InvalidParameter;
    return;
  }
  const PointF pf[3] = {PointF(static_cast<REAL>(p[0].X), static_cast<REAL>(p[0].Y)),
                        PointF(static_cast<REAL>(p[1].X), static_cast<REAL>(p[1].Y)),
                        PointF(static_cast<REAL>(p[2].X), static_cast<REAL>(p[2].Y))};
  Matrix tmp(RectF(static_cast<REAL>(rect.X), static_cast<REAL>(rect.Y), static_cast<REAL>(rect.Width),
                   static_cast<REAL>(rect.Height)),
             pf);
  std::memcpy(m, tmp.m, sizeof(m));
  lastResult = tmp.lastResult;
}

Matrix::~Matrix() = default;

// The caller owns the copy, which starts with status Ok whatever error is pending here.
Matrix* Matrix::Clone() const { return new Matrix(m[0], m[1], m[2], m[3], m[4], m[5]); }

// Only failures are stored, so a later success does not hide an earlier error.
Status Matrix::SetStatus(Status status) const {
  if (status != Ok) lastResult = status;
  return status;
}

// Reading the status clears it, so a second call in a row returns Ok.
Status Matrix::GetLastStatus() const {
  const Status s = lastResult;
  lastResult = Ok;
  return s;
}

Status Matrix::GetElements(REAL* out) const {
  if (out == nullptr) return SetStatus(InvalidParameter);
  std::memcpy(out, m, sizeof(m));
  return Ok;
}

Status Matrix::SetElements(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy) {
  m[0] = m11;
  m[1] = m12;
  m[2] = m21;
  m[3] = m22;
  m[4] = dx;
  m[5] = dy;
  return Ok;
}

REAL Matrix::OffsetX() const { return m[4]; }
REAL Matrix::OffsetY() const { return m[5]; }

Status Matrix::Reset() { return SetElements(1, 0, 0, 1, 0, 0); }

namespace {

// Prepend makes op act on points before the existing transform, append after it.
void Combine(REAL* target, const REAL* op, MatrixOrder order) {
  if (order == MatrixOrderPrepend) {
    platform::MultiplyElements(op, target, target);
  } else {
    platform::MultiplyElements(target, op, target);
  }
}

}  // namespace

Status Matrix::Multiply(const Matrix* matrix, MatrixOrder order) {
  if (matrix == nullptr) return SetStatus(InvalidParameter);
  // Passing the matrix itself squares it, since the product is buffered.
  Combine(m, matrix->m, order);
  return Ok;
}

// After a scale of 2, translating by 5 gives an offset of 10 when prepended but 5 when appended.
Status Matrix::Translate(REAL x, REAL y, MatrixOrder order) {
  const REAL op[6] = {1, 0, 0, 1, x, y};
  Combine(m, op, order);
  return Ok;
}

Status Matrix::Scale(REAL x, REAL y, MatrixOrder order) {
  const REAL op[6] = {x, 0, 0, y, 0, 0};
  Combine(m, op, order);
  return Ok;
}

// The angle is in degrees; a positive one turns the x axis towards the y axis.
Status Matrix::Rotate(REAL angle, MatrixOrder order) {
  const double rad = angle * M_PI / 180.0;
  REAL c = static_cast<REAL>(std::cos(rad));
  REAL s = static_cast<REAL>(std::sin(rad));
  // Quarter turns land exactly, so rotated pictures keep whole pixels.
  if (std::fabs(c) < 1e-7f) c = 0;
  if (std::fabs(s) < 1e-7f) s = 0;
  const REAL op[6] = {c, s, -s, c, 0, 0};
  Combine(m, op, order);
  return Ok;
}

// Points must meet the shift to the origin, then the turn, then the shift back. Prepended steps
// act in reverse order of the calls, hence the mirrored sequences.
Status Matrix::RotateAt(REAL angle, const PointF& center, MatrixOrder order) {
  if (order == MatrixOrderPrepend) {
    Translate(center.X, center.Y, MatrixOrderPrepend);
    Rotate(angle, MatrixOrderPrepend);
    Translate(-center.X, -center.Y, MatrixOrderPrepend);
  } else {
    Translate(-center.X, -center.Y, MatrixOrderAppend);
    Rotate(angle, MatrixOrderAppend);
    Translate(center.X, center.Y, MatrixOrderAppend);
  }
  return Ok;
}

Status Matrix::Shear(REAL x, REAL y, MatrixOrder order) {
  // x moves points sideways in proportion to their y, and y moves them down in proportion to their
  // x.
  const REAL op[6] = {1, y, x, 1, 0, 0};
  Combine(m, op, order);
  return Ok;
}

Status Matrix::Invert() {
  const double det = static_cast<double>(m[0]) * m[3] - static_cast<double>(m[1]) * m[2];
  // A singular or non-finite matrix is left unchanged.
  if (det == 0 || !std::isfinite(det)) return SetStatus(InvalidParameter);
  const double a = m[3] / det, b = -m[1] / det, c = -m[2] / det, d = m[0] / det;
  // All six results stay in locals until done, because these lines still read the old offsets.
  // Scale 2 with offset 10 inverts to scale 0.5 with offset -5.
  const double e = -(m[4] * a + m[5] * c);
  const double f = -(m[4] * b + m[5] * d);
  m[0] = static_cast<REAL>(a);
  m[1] = static_cast<REAL>(b);
  m[2] = static_cast<REAL>(c);
  m[3] = static_cast<REAL>(d);
  m[4] = static_cast<REAL>(e);
  m[5] = static_cast<REAL>(f);
  return Ok;
}

Status Matrix::TransformPoints(PointF* pts, INT count) const {
  if (pts == nullptr || count <= 0) return SetStatus(InvalidParameter);
  for (INT i = 0; i < count; ++i) {
    // Both outputs need the original x and y, so they are copied before the point is overwritten.
    const REAL x = pts[i].X, y = pts[i].Y;
    pts[i].X = x * m[0] + y * m[2] + m[4];
    pts[i].Y = x * m[1] + y * m[3] + m[5];
  }
  return Ok;
}

Status Matrix::TransformPoints(Point* pts, INT count) const {
  if (pts == nullptr || count <= 0) return SetStatus(InvalidParameter);
  for (INT i = 0; i < count; ++i) {
    const REAL x = static_cast<REAL>(pts[i].X), y = static_cast<REAL>(pts[i].Y);
    // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    pts[i].X = static_cast<INT>(std::lround(x * m[0] + y * m[2] + m[4]));
    pts[i].Y = static_cast<INT>(std::lround(x * m[1] + y * m[3] + m[5]));
  }
  return Ok;
}

// Vectors are directions or distances, so the offset is left out.
Status Matrix::TransformVectors(PointF* pts, INT count) const {
  if (pts == nullptr || count <= 0) return SetStatus(InvalidParameter);
  for (INT i = 0; i < count; ++i) {
    const REAL x = pts[i].X, y = pts[i].Y;
    pts[i].X = x * m[0] + y * m[2];
    pts[i].Y = x * m[1] + y * m[3];
  }
  return Ok;
}

Status Matrix::TransformVectors(Point* pts, INT count) const {
  if (pts == nullptr || count <= 0) return SetStatus(InvalidParameter);
  for (INT i = 0; i < count; ++i) {
    const REAL x = static_cast<REAL>(pts[i].X), y = static_cast<REAL>(pts[i].Y);
    pts[i].X = static_cast<INT>(std::lround(x * m[0] + y * m[2]));
    pts[i].Y = static_cast<INT>(std::lround(x * m[1] + y * m[3]));
  }
  return Ok;
}

// Applies the same test as Invert, without recording an error.
BOOL Matrix::IsInvertible() const {
  const double det = static_cast<double>(m[0]) * m[3] - static_cast<double>(m[1]) * m[2];
  return det != 0 && std::isfinite(det);
}

// The comparison is exact, so a rounding remainder after undoing a transform makes this false.
BOOL Matrix::IsIdentity() const {
  return m[0] == 1 && m[1] == 0 && m[2] == 0 && m[3] == 1 && m[4] == 0 && m[5] == 0;
}

// Compares bits, so 0 and -0 count as different; lastResult plays no part.
BOOL Matrix::Equals(const Matrix* other) const {
  return other != nullptr && std::memcmp(m, other->m, sizeof(m)) == 0;
}

}  // namespace Gdiplus
