/*
 * Draws geometric shapes into an RGBA picture with smooth edges and encodes it as PNG or as an
 * icon with one image. A shape is a function that tells whether a point lies inside it, and shapes
 * can be combined into new ones before they are drawn. Canvas::Fill samples a shape over the
 * pixels and blends its colour over what is there, so the order of the fills matters. The buffer
 * holds floats with the colour already multiplied by alpha; both encoders divide that out again
 * and round to bytes.
 */
#include "skins/image_maker/png_canvas.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

namespace skin_images {

namespace {

// Gives 4 x 4 = 16 samples a pixel, so edges have coverage steps of 1/16; the cost of Fill grows
// with the square of this number.
constexpr int kSamples = 4;  // per pixel and axis

// Most significant byte first, as PNG wants it: 40 is written as 00 00 00 28. ICO needs the
// opposite order and has its own writers in IcoBytes.
void Put32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// The length counts the data alone, while the checksum covers the type and the data, which is why
// the two are joined first.
void Chunk(std::string& out, const char* type, const std::string& data) {
  Put32(out, static_cast<std::uint32_t>(data.size()));
  std::string body(type, 4);
  body += data;
  out += body;
  Put32(out, static_cast<std::uint32_t>(
                 crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// The sign tells on which side of the line from a to b the point p lies; zero means on the line.
double Cross(double ax, double ay, double bx, double by, double px, double py) {
  return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

}  // namespace

// Reads RRGGBB as opaque, or RRGGBBAA when the text has exactly eight characters; the extra shift
// of 8 then skips the alpha byte. "FFFFFF26" is white with alpha 38.
Rgba Hex(const char* text) {
  const unsigned long value = std::strtoul(text, nullptr, 16);
  const bool alpha = std::string(text).size() == 8;
  Rgba c;
  const int shift = alpha ? 8 : 0;
  c.r = static_cast<std::uint8_t>((value >> (16 + shift)) & 0xFF);
  c.g = static_cast<std::uint8_t>((value >> (8 + shift)) & 0xFF);
  c.b = static_cast<std::uint8_t>((value >> shift) & 0xFF);
  c.a = alpha ? static_cast<std::uint8_t>(value & 0xFF) : 255;
  return c;
}

Shape Disc(double cx, double cy, double r) {
  return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

Shape Ring(double cx, double cy, double inner, double outer) {
  return [=](double x, double y) {
    const double d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
    return d >= inner * inner && d <= outer * outer;
  };
}

// The right and bottom edges are left out, so rectangles that share an edge do not both cover the
// points on it.
Shape Rect(double x0, double y0, double x1, double y1) {
  return [=](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
}

Shape RoundRect(double x0, double y0, double x1, double y1, double radius) {
  return [=](double x, double y) {
    if (x < x0 || x >= x1 || y < y0 || y >= y1) return false;
    // The nearest point of the rectangle shrunk by the radius: beside a straight side it is at
    // most one radius away, so only the corners are cut. The radius may not exceed half of either
    // side, since std::clamp needs its low bound not above the high one. With RoundRect(0, 0, 12,
    // 6, 3), the point (0.5, 0.5) is measured from (3, 3): 12.5 > 9, so it is outside.
    const double cx = std::clamp(x, x0 + radius, x1 - radius);
    const double cy = std::clamp(y, y0 + radius, y1 - radius);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
  };
}

Shape Segment(double x0, double y0, double x1, double y1, double hw) {
  return [=](double x, double y) {
    const double dx = x1 - x0, dy = y1 - y0;
    const double length = dx * dx + dy * dy;
    // Position of the nearest point along the line, 0 at the start and 1 at the end; length is the
    // squared length. Clamping it gives round ends that reach hw beyond both end points, and a
    // segment of no length becomes a disc.
    double t = length > 0 ? ((x - x0) * dx + (y - y0) * dy) / length : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double px = x0 + t * dx - x, py = y0 + t * dy - y;
    return px * px + py * py <= hw * hw;
  };
}

Shape Triangle(double x0, double y0, double x1, double y1, double x2, double y2) {
  return [=](double x, double y) {
    const double a = Cross(x0, y0, x1, y1, x, y), b = Cross(x1, y1, x2, y2, x, y),
                 c = Cross(x2, y2, x0, y0, x, y);
    // Accepting either sign lets the corners be given clockwise or anticlockwise.
    return (a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0);
  };
}

Shape EllipseRing(double cx, double cy, double rx, double ry, double width) {
  return [=](double x, double y) {
    const auto inside = [&](double ex, double ey) {
      // When the width uses up a radius there is no hole, and the ring becomes a full ellipse;
      // this also avoids dividing by zero.
      if (ex <= 0 || ey <= 0) return false;
      return ((x - cx) * (x - cx)) / (ex * ex) + ((y - cy) * (y - cy)) / (ey * ey) <= 1.0;
    };
    return inside(rx, ry) && !inside(rx - width, ry - width);
  };
}

// Overlapping parts count once, whereas separate fills would blend a translucent colour twice
// there. An empty list covers nothing.
Shape Union(std::vector<Shape> shapes) {
  return [shapes = std::move(shapes)](double x, double y) {
    for (const Shape& s : shapes)
      if (s(x, y)) return true;
    return false;
  };
}

Shape Minus(Shape a, Shape b) {
  return [=](double x, double y) { return a(x, y) && !b(x, y); };
}

// Moving the shape by (dx, dy) is done by moving the tested point back by the same amount.
Shape Offset(Shape shape, double dx, double dy) {
  return [=](double x, double y) { return shape(x - dx, y - dy); };
}

// Starts fully transparent, with four floats a pixel in the order R, G, B, A, row by row from the
// top.
Canvas::Canvas(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height * 4, 0.0f) {}

void Canvas::Fill(const Shape& shape, Rgba colour) {
  const float alpha = colour.a / 255.0f;
  const float rgb[3] = {colour.r / 255.0f * alpha, colour.g / 255.0f * alpha, colour.b / 255.0f * alpha};
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      int hits = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx)
          if (shape(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples)) ++hits;
      if (hits == 0) continue;
      const float cover = static_cast<float>(hits) / (kSamples * kSamples);
      float* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
      // Share of the old pixel that shows through. Opaque white hitting 8 of 16 samples of an
      // empty pixel has cover 0.5 and stores 0.5 in all four channels.
      const float keep = 1.0f - alpha * cover;
      for (int i = 0; i < 3; ++i) p[i] = rgb[i] * cover + p[i] * keep;
      p[3] = alpha * cover + p[3] * keep;
    }
  }
}

std::string Canvas::PngBytes() const {
  std::string raw;
  raw.reserve(static_cast<std::size_t>(height_) * (width_ * 4 + 1));
  for (int y = 0; y < height_; ++y) {
    raw.push_back(0);  // filter: none
    for (int x = 0; x < width_; ++x) {
      const float* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
      const float a = p[3];
      for (int i = 0; i < 3; ++i) {
        // PNG stores colour not multiplied by alpha. The half-covered white pixel gives 0.5 / 0.5
        // = 1, so 255 with alpha 128, and its edge does not darken; an empty pixel would divide by
        // zero and is written as 0.
        const float straight = a > 0 ? p[i] / a : 0.0f;
        raw.push_back(static_cast<char>(std::lround(std::clamp(straight, 0.0f, 1.0f) * 255.0f)));
      }
      raw.push_back(static_cast<char>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255.0f)));
    }
  }
  // Room for the worst case; compress2 then replaces packedSize with the real length, and the
  // string is cut to it.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 9) != Z_OK)
    return std::string();
  packed.resize(packedSize);

  std::string header;
  Put32(header, static_cast<std::uint32_t>(width_));
  Put32(header, static_cast<std::uint32_t>(height_));
  // The explicit length is needed because the text contains zero bytes, at which a plain C string
  // would end.
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, deflate, no interlace
  std::string png("\x89PNG\r\n\x1a\n", 8);
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", packed);
  Chunk(png, "IEND", std::string());
  return png;
}

std::string Canvas::IcoBytes() const {
  const auto put16 = [](std::string& out, unsigned value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
  };
  const auto put32 = [&](std::string& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
  };
  // The mask has one bit a pixel, with rows padded to 32 bits: a width of 32 takes 4 bytes, 33
  // takes 8. A 32 x 32 icon thus has 40 + 4096 + 128 = 4264 bytes of image.
  const std::uint32_t maskRow = static_cast<std::uint32_t>(((width_ + 31) / 32) * 4);
  const std::uint32_t imageSize = 40 + static_cast<std::uint32_t>(width_ * height_ * 4) + maskRow * height_;
  std::string ico;
  put16(ico, 0);  // reserved
  put16(ico, 1);  // icon
  put16(ico, 1);  // one image
  // One byte each for width and height, so 256 is written as 0, which the format reads as 256;
  // larger pictures cannot be described.
  ico.push_back(static_cast<char>(width_ & 0xFF));
  ico.push_back(static_cast<char>(height_ & 0xFF));
  ico.push_back(0);  // no palette
  ico.push_back(0);
  put16(ico, 1);   // planes
  put16(ico, 32);  // bits per pixel
  put32(ico, imageSize);
  put32(ico, 6 + 16);  // the image follows the directory
  // BITMAPINFOHEADER: the height counts the colour rows and the mask rows.
  put32(ico, 40);
  put32(ico, static_cast<std::uint32_t>(width_));
  put32(ico, static_cast<std::uint32_t>(height_ * 2));
  put16(ico, 1);
  put16(ico, 32);
  for (int i = 0; i < 6; ++i) put32(ico, 0);  // compression, sizes, colours
  for (int y = height_ - 1; y >= 0; --y) {     // bottom-up BGRA
    for (int x = 0; x < width_; ++x) {
      const float* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
      const float a = p[3];
      for (int i = 2; i >= 0; --i) {
        const float straight = a > 0 ? p[i] / a : 0.0f;
        ico.push_back(static_cast<char>(std::lround(std::clamp(straight, 0.0f, 1.0f) * 255.0f)));
      }
      ico.push_back(static_cast<char>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255.0f)));
    }
  }
  // Zero mask bits hide nothing, which leaves transparency to the alpha channel.
  ico.append(static_cast<std::size_t>(maskRow) * height_, '\0');
  return ico;
}

// Fails when encoding gave no bytes or the stream reports an error. A file that could not be
// opened also ends here as false, because the write on it does nothing; the folder must already
// exist.
bool Canvas::WritePng(const std::string& path) const {
  const std::string bytes = PngBytes();
  if (bytes.empty()) return false;
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace skin_images
