// A small RGBA canvas that the skin's pictures are drawn on at build time:
// shapes are given as inside tests and filled with 4 x 4 samples per pixel
// (smooth edges without a drawing library), and the result is written as a
// PNG file with zlib.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace skin_images {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// "RRGGBB" or "RRGGBBAA".
Rgba Hex(const char* text);

// Whether the point (in pixels, fractions allowed) lies inside a shape.
using Shape = std::function<bool(double x, double y)>;

Shape Disc(double cx, double cy, double r);
Shape Ring(double cx, double cy, double inner, double outer);
Shape RoundRect(double x0, double y0, double x1, double y1, double radius);
Shape Rect(double x0, double y0, double x1, double y1);
// A stroke of half-width `hw` around the segment, with round ends.
Shape Segment(double x0, double y0, double x1, double y1, double hw);
Shape Triangle(double x0, double y0, double x1, double y1, double x2, double y2);
// The band between two ellipses with the same centre.
Shape EllipseRing(double cx, double cy, double rx, double ry, double width);
Shape Union(std::vector<Shape> shapes);
Shape Minus(Shape a, Shape b);
Shape Offset(Shape shape, double dx, double dy);

class Canvas {
 public:
  Canvas(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Blends `colour` over the pixels the shape covers.
  void Fill(const Shape& shape, Rgba colour);
  // Writes the canvas as an 8-bit RGBA PNG; false when the file cannot be
  // written.
  bool WritePng(const std::string& path) const;
  // The PNG bytes.
  std::string PngBytes() const;
  // The bytes of a one-image ICO file: a 32-bit DIB with its alpha and an
  // all-clear AND mask (the form every icon reader takes).
  std::string IcoBytes() const;

 private:
  int width_, height_;
  std::vector<float> pixels_;  // premultiplied RGBA, 0..1
};

}  // namespace skin_images
