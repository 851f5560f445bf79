// The animated image and the progress bar: the GIF block walker on files
// built byte by byte (frames, delays, comments, truncations), the frames a
// control gets from them and how they compose, advancing on the dialog's
// control timer through the injected clock, "run", the running progress
// bar, and files that are not what they say.
#include <memory>
#include <random>

#include "dui/advanced/animate_image.h"
#include "dui/advanced/dui_progress.h"
#include "dui/advanced/gif_walker.h"
#include "dui/core/image_helpers.h"
#include "platform/base/utf.h"
#include "platform/testing/heap_in_use.h"

#include "tests/dui/advanced/advanced_support.h"
#include "tests/dui/advanced/gif_builder.h"

namespace {

using namespace advtest;
using gifbuild::Gif;

const std::vector<gifbuild::Rgb> kPalette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

GifLayout Layout(const std::string& bytes) {
  GifLayout layout;
  EXPECT_TRUE(ReadGifLayout(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), layout));
  return layout;
}

// Three whole frames, red, green, blue, with the given first delay.
std::string ThreeFrames(int firstDelay) {
  return Gif(4, 4, kPalette)
      .Control(firstDelay).Solid(0, 0, 4, 4, 1)
      .Control(3).Solid(0, 0, 4, 4, 2)
      .Control(4).Solid(0, 0, 4, 4, 3)
      .End();
}

TEST(GifWalker, FramesDelaysAndTheBytesOfEachFrame) {
  // A comment between the first frame's control extension and its
  // descriptor; the second frame has no control extension.
  const Gif head(4, 4, kPalette);
  const std::string frame1 = Gif(head).Control(10, 2).Comment("note").Solid(1, 2, 3, 2, 1).Bytes().substr(head.Bytes().size());
  const std::string frame2 = Gif(head).Solid(0, 0, 4, 4, 2).Bytes().substr(head.Bytes().size());
  const std::string file = head.Bytes() + frame1 + frame2 + "\x3B";
  const GifLayout layout = Layout(file);
  EXPECT_EQ(layout.screenWidth, 4);
  EXPECT_EQ(layout.screenHeight, 4);
  EXPECT_EQ(layout.colorTableSize, 12u);
  ASSERT_EQ(layout.frames.size(), 2u);
  const GifFrameSpan& first = layout.frames[0];
  EXPECT_EQ(CRect(first.left, first.top, first.left + first.width, first.top + first.height), CRect(1, 2, 4, 4));
  EXPECT_EQ(first.delay, 10);
  EXPECT_EQ(first.disposal, 2);
  EXPECT_EQ(layout.frames[1].delay, -1);
  // Each frame's bytes: from its control extension (the comment inside),
  // or its descriptor, through its data.
  const size_t control = 8, comment = 2 + 1 + 4 + 1;
  EXPECT_EQ(first.start, head.Bytes().size());
  EXPECT_EQ(first.descriptor, head.Bytes().size() + control + comment);
  EXPECT_EQ(first.end, head.Bytes().size() + frame1.size());
  EXPECT_EQ(layout.frames[1].start, first.end);
  EXPECT_EQ(layout.frames[1].descriptor, first.end);
  EXPECT_EQ(layout.frames[1].end, first.end + frame2.size());
  EXPECT_EQ(first.transparent, -1);
  EXPECT_EQ(Layout(Gif(4, 4, kPalette).Control(3, 1, 2).Solid(0, 0, 4, 4, 1).End()).frames[0].transparent, 2);

  // Cut files: a data chain that runs past the end keeps the frames before
  // it; a header or colour table cut short is no GIF at all.
  const std::string whole = ThreeFrames(10);
  EXPECT_EQ(Layout(whole).frames.size(), 3u);
  EXPECT_EQ(Layout(whole.substr(0, whole.size() - 4)).frames.size(), 2u);
  GifLayout cut;
  for (size_t size : {size_t{3}, size_t{12}, size_t{13}, size_t{20}})
    EXPECT_FALSE(ReadGifLayout(reinterpret_cast<const BYTE*>(whole.data()), size, cut)) << size;
  // An unknown block ends the walk.
  EXPECT_EQ(Layout(Gif(4, 4, kPalette).Solid(0, 0, 4, 4, 1).Raw("\x99").Solid(0, 0, 4, 4, 2).End()).frames.size(), 1u);
}

// Frames decoded onto a canvas at their own rectangles, against the
// indexes that were encoded: codes growing to 12 bits, a full table with and
// without a clear code, runs that use the code being made, strings longer
// than the word they are copied in, local tables, indexes past the table,
// transparency, interlacing, frames partly off the canvas and data cut
// short; each drawn over what the canvas held and, cleared first, over
// nothing.
TEST(GifWalker, DecodesEachFrameAtItsOwnRectangle) {
  std::mt19937 random(7);
  std::vector<BYTE> scratch;
  std::vector<gifbuild::Rgb> colors;
  for (int i = 0; i < 256; ++i)
    colors.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 7)});
  const std::vector<gifbuild::Rgb> local = {{1, 2, 3}, {40, 50, 60}, {70, 80, 90}, {100, 110, 120}};
  auto noise = [&](int count, int colorsUsed) {
    std::vector<int> out(static_cast<size_t>(count));
    for (int& index : out) index = static_cast<int>(random() % static_cast<unsigned>(colorsUsed));
    return out;
  };
  auto runs = [](int count) {
    std::vector<int> out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) out[static_cast<size_t>(i)] = (i / 97) % 3;
    return out;
  };
  constexpr std::uint32_t kUnder = 0x12345678;  // what the canvas held
  struct Case {
    const char* what;
    int left, top, width, height;
    std::vector<int> indexes;  // row by row, in display order
    int codeSize = 8;
    bool interlaced = false;
    bool clearWhenFull = true;
    bool localTable = false;
    int transparent = -1;
  };
  std::vector<Case> cases = {
      {"noise, table full, cleared", 3, 2, 150, 120, noise(150 * 120, 256)},
      {"noise, table full, not cleared", 0, 0, 150, 120, noise(150 * 120, 256), 8, false, false},
      {"long runs", 10, 5, 100, 80, runs(100 * 80), 2},
      {"one colour", 0, 0, 64, 64, std::vector<int>(64 * 64, 3), 2},
      {"interlaced", 1, 1, 37, 29, noise(37 * 29, 256), 8, true},
      {"two colours, long strings", 0, 0, 120, 90, noise(120 * 90, 2), 2},
      {"local table", 2, 0, 20, 10, noise(20 * 10, 4), 2, false, true, true},
      {"indexes past the local table", 5, 5, 30, 20, noise(30 * 20, 8), 3, false, true, true},
      {"transparent colour", 0, 0, 40, 30, noise(40 * 30, 4), 2, false, true, false, 2},
      {"partly off the canvas", 150, 100, 80, 50, noise(80 * 50, 256)},
      {"one pixel", 199, 149, 1, 1, {5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Interlaced data comes in pass order.
    std::vector<int> stored;
    if (c.interlaced) {
      for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int y = start; y < c.height; y += step)
          stored.insert(stored.end(), c.indexes.begin() + y * c.width, c.indexes.begin() + (y + 1) * c.width);
    } else {
      stored = c.indexes;
    }
    Gif gif(200, 150, colors);
    if (c.transparent >= 0) gif.Control(3, 1, c.transparent);
    gif.Encoded(c.left, c.top, c.width, c.height, stored, c.codeSize, c.localTable ? local : std::vector<gifbuild::Rgb>{},
                c.interlaced, c.clearWhenFull);
    const std::string file = gif.End();
    const GifLayout layout = Layout(file);
    ASSERT_EQ(layout.frames.size(), 1u);
    const auto* data = reinterpret_cast<const BYTE*>(file.data());
    ASSERT_TRUE(GifFrameDecodable(data, file.size(), layout, layout.frames[0]));
    const std::vector<gifbuild::Rgb>& table = c.localTable ? local : colors;
    for (const bool clearFirst : {false, true}) {
      SCOPED_TRACE(clearFirst ? "cleared first" : "over the canvas");
      std::vector<std::uint32_t> pixels(200 * 150, kUnder);
      const GifCanvas canvas{pixels.data(), 200, 150, 200};
      ASSERT_TRUE(DecodeGifFrame(data, file.size(), layout, layout.frames[0], canvas, scratch, clearFirst));
      int wrong = 0;
      for (int y = 0; y < 150; ++y) {
        for (int x = 0; x < 200; ++x) {
          const int fx = x - c.left, fy = y - c.top;
          std::uint32_t expected = kUnder;
          if (fx >= 0 && fy >= 0 && fx < c.width && fy < c.height) {
            const int index = c.indexes[static_cast<size_t>(fy * c.width + fx)];
            if (index != c.transparent && index < static_cast<int>(table.size())) {
              const gifbuild::Rgb rgb = table[static_cast<size_t>(index)];
              expected = 0xFF000000u | (rgb.r << 16) | (rgb.g << 8) | rgb.b;
            } else if (clearFirst) {
              expected = 0;
            }
          }
          if (pixels[static_cast<size_t>(y * 200 + x)] != expected && ++wrong < 5)
            ADD_FAILURE() << "at " << x << "," << y;
        }
      }
      EXPECT_EQ(wrong, 0);
    }
  }

  // Data that ends before the frame does (an encoder cut short): the rows
  // it holds are there, the canvas below them is as it was.
  const std::vector<int> half = noise(100 * 50, 256);
  const std::string shortFile = Gif(100, 100, colors).Encoded(0, 0, 100, 100, half, 8).End();
  const GifLayout shortLayout = Layout(shortFile);
  std::vector<std::uint32_t> pixels(100 * 100, kUnder);
  ASSERT_TRUE(DecodeGifFrame(reinterpret_cast<const BYTE*>(shortFile.data()), shortFile.size(), shortLayout,
                             shortLayout.frames[0], GifCanvas{pixels.data(), 100, 100, 100}, scratch));
  auto color = [&](int index) {
    const gifbuild::Rgb rgb = colors[static_cast<size_t>(index)];
    return 0xFF000000u | (rgb.r << 16) | (rgb.g << 8) | rgb.b;
  };
  EXPECT_EQ(pixels[0], color(half[0]));
  EXPECT_EQ(pixels[100 * 50 - 1], color(half.back()));
  EXPECT_EQ(pixels[100 * 50], kUnder);
  EXPECT_EQ(pixels.back(), kUnder);
  // Cleared first, the rows it does not hold are cleared.
  ASSERT_TRUE(DecodeGifFrame(reinterpret_cast<const BYTE*>(shortFile.data()), shortFile.size(), shortLayout,
                             shortLayout.frames[0], GifCanvas{pixels.data(), 100, 100, 100}, scratch, true));
  EXPECT_EQ(pixels[100 * 50 - 1], color(half.back()));
  EXPECT_EQ(pixels[100 * 50], 0u);
  EXPECT_EQ(pixels.back(), 0u);

  // No colour table, or a code size no GIF has: nothing is written.
  const std::string bare = std::string("GIF89a\x04\x00\x04\x00\x00\x00\x00", 13) +
                           Gif(4, 4, kPalette).Solid(0, 0, 4, 4, 1).Bytes().substr(25) + "\x3B";
  const std::string wide = Gif(4, 4, kPalette).Image(0, 0, 4, 4, std::vector<int>(16, 1), 9).End();
  for (const std::string& bad : {bare, wide}) {
    const GifLayout layout = Layout(bad);
    ASSERT_EQ(layout.frames.size(), 1u);
    const auto* data = reinterpret_cast<const BYTE*>(bad.data());
    std::vector<std::uint32_t> untouched(16, kUnder);
    EXPECT_FALSE(GifFrameDecodable(data, bad.size(), layout, layout.frames[0]));
    EXPECT_FALSE(
        DecodeGifFrame(data, bad.size(), layout, layout.frames[0], GifCanvas{untouched.data(), 4, 4, 4}, scratch));
    EXPECT_EQ(untouched, std::vector<std::uint32_t>(16, kUnder));
  }
}

// Code streams made by hand, each code at the width a decoder must read it
// at (minimum code size 2: clear 4, end 5, the first string 6, and codes
// of 3 bits until the string 7 is made): a string that names itself, a
// stream without a clear code first, a clear code before the table is full,
// codes that cannot be (which end the frame with the indexes so far), a
// string that runs past the frame's end, the widths growing at the string
// that needs them.
TEST(GifWalker, DecodesHandMadeCodeStreams) {
  using gifbuild::Code;
  constexpr std::uint32_t kUnder = 0x12345678;
  const struct {
    const char* what;
    int width, height;
    std::vector<Code> codes;
    std::vector<int> indexes;  // decoded; the rest of the frame is left
  } cases[] = {
      {"a string that names itself", 4, 1, {{4, 3}, {1, 3}, {6, 3}, {5, 3}}, {1, 1, 1}},
      {"no clear code first", 4, 1, {{2, 3}, {3, 3}, {6, 3}, {5, 4}}, {2, 3, 2, 3}},
      {"a clear code before the table is full", 6, 1,
       {{4, 3}, {1, 3}, {2, 3}, {4, 3}, {3, 3}, {6, 3}, {5, 3}}, {1, 2, 3, 3, 3}},
      {"a code not made yet", 4, 1, {{4, 3}, {1, 3}, {7, 3}, {2, 3}}, {1}},
      {"a string first after a clear code", 4, 1, {{4, 3}, {1, 3}, {4, 3}, {6, 3}, {2, 3}}, {1}},
      {"the end code", 4, 1, {{4, 3}, {1, 3}, {5, 3}, {2, 3}}, {1}},
      {"a string past the frame's end", 2, 1, {{4, 3}, {1, 3}, {6, 3}, {5, 3}}, {1, 1}},
      // Strings of 1 to 10 indexes, then one of 11 cut to 9.
      {"long strings that name themselves, cut at the end", 64, 1,
       {{4, 3}, {3, 3}, {6, 3}, {7, 3}, {8, 4}, {9, 4}, {10, 4}, {11, 4}, {12, 4}, {13, 4}, {14, 4}, {15, 4}},
       std::vector<int>(64, 3)},
      // Strings 6 and 7 are read at 3 bits, 8 to 15 at 4, 16 at 5.
      {"widths growing", 20, 1,
       {{4, 3}, {0, 3}, {1, 3}, {2, 3}, {3, 4}, {0, 4}, {6, 4}, {8, 4}, {7, 4}, {9, 4}, {10, 4}, {11, 4}, {3, 5},
        {5, 5}},
       {0, 1, 2, 3, 0, 0, 1, 2, 3, 1, 2, 3, 0, 0, 0, 0, 1, 2, 3}},
  };
  std::vector<BYTE> room;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file =
        Gif(c.width, c.height, kPalette).Coded(0, 0, c.width, c.height, 2, gifbuild::Codes(c.codes)).End();
    const GifLayout layout = Layout(file);
    ASSERT_EQ(layout.frames.size(), 1u);
    std::vector<std::uint32_t> pixels(static_cast<size_t>(c.width * c.height), kUnder);
    ASSERT_TRUE(DecodeGifFrame(reinterpret_cast<const BYTE*>(file.data()), file.size(), layout, layout.frames[0],
                               GifCanvas{pixels.data(), c.width, c.height, c.width}, room));
    std::vector<std::uint32_t> expected(pixels.size(), kUnder);
    for (size_t i = 0; i < c.indexes.size(); ++i) {
      const gifbuild::Rgb rgb = kPalette[static_cast<size_t>(c.indexes[i])];
      expected[i] = 0xFF000000u | (rgb.r << 16) | (rgb.g << 8) | rgb.b;
    }
    EXPECT_EQ(pixels, expected);
  }
}

// The same frames through the platform's own GIF decoder (gdk-pixbuf, as
// every other picture of the program is decoded): both must read what
// encoders write alike, whatever the test's own encoder gets wrong in the
// same way as the reader.
TEST(GifWalker, DecodesAsThePlatformDecoderDoes) {
  std::mt19937 random(11);
  std::vector<gifbuild::Rgb> colors;
  for (int i = 0; i < 256; ++i)
    colors.push_back({static_cast<std::uint8_t>(i * 5), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i)});
  auto noise = [&](int count, int colorsUsed) {
    std::vector<int> out(static_cast<size_t>(count));
    for (int& index : out) index = static_cast<int>(random() % static_cast<unsigned>(colorsUsed));
    return out;
  };
  constexpr int kWidth = 160, kHeight = 120;
  const struct {
    const char* what;
    std::vector<int> stored;
    int codeSize;
    bool clearWhenFull;
  } cases[] = {
      {"256 colours, cleared when full", noise(kWidth * kHeight, 256), 8, true},
      {"256 colours, not cleared when full", noise(kWidth * kHeight, 256), 8, false},
      {"two colours, long strings", noise(kWidth * kHeight, 2), 2, true},
      {"one colour", std::vector<int>(kWidth * kHeight, 1), 2, true},
      {"eight colours", noise(kWidth * kHeight, 8), 3, false},
  };
  std::vector<BYTE> room;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file =
        Gif(kWidth, kHeight, colors).Encoded(0, 0, kWidth, kHeight, c.stored, c.codeSize, {}, false, c.clearWhenFull).End();
    const auto* data = reinterpret_cast<const BYTE*>(file.data());
    const GifLayout layout = Layout(file);
    ASSERT_EQ(layout.frames.size(), 1u);
    std::vector<std::uint32_t> ours(kWidth * kHeight);
    ASSERT_TRUE(DecodeGifFrame(data, file.size(), layout, layout.frames[0], GifCanvas{ours.data(), kWidth, kHeight, kWidth},
                               room));

    Gdiplus::Image* image = nullptr;
    ASSERT_TRUE(LoadImageFromMemory(data, static_cast<DWORD>(file.size()), FALSE, image));
    std::unique_ptr<Gdiplus::Image> owned(image);
    Gdiplus::Bitmap platform(kWidth, kHeight, Gdiplus::PixelFormat32bppARGB);
    {
      Gdiplus::Graphics graphics(&platform);
      graphics.DrawImage(image, Gdiplus::Rect(0, 0, kWidth, kHeight), 0, 0, kWidth, kHeight, Gdiplus::UnitPixel);
    }
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        Gdiplus::Color color;
        platform.GetPixel(x, y, &color);
        if (color.GetValue() != ours[static_cast<size_t>(y * kWidth + x)] && ++wrong < 5)
          ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << color.GetValue() << " against "
                        << ours[static_cast<size_t>(y * kWidth + x)];
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(GifWalker, DelayToTicks) {
  const struct {
    int delay, ticks;
  } rows[] = {{10, 4}, {3, 1}, {4, 2}, {-1, 1}, {0, 1}, {1, 1}, {2, 1}, {7, 3}};
  for (const auto& row : rows) EXPECT_EQ(GifDelayToTicks(row.delay), row.ticks) << row.delay;
}

class Animations : public ::testing::Test {
 protected:
  void SetUp() override {
    Write("three.gif", ThreeFrames(10));
    Write("still.gif", Gif(4, 4, kPalette).Control(10).Solid(0, 0, 4, 4, 3).End());
    // The second frame patches the bottom-right corner only.
    Write("patch.gif", Gif(4, 4, kPalette).Control(10).Solid(0, 0, 4, 4, 1).Control(10).Solid(2, 2, 2, 2, 2).End());
    // The first frame goes back to the background before the second.
    Write("dispose.gif",
          Gif(4, 4, kPalette).Control(10, 2).Solid(0, 0, 4, 4, 1).Control(10).Solid(2, 2, 2, 2, 2).End());
    // The second frame is put back ("restore to the previous picture")
    // before the third.
    Write("previous.gif", Gif(4, 4, kPalette).Control(10).Solid(0, 0, 4, 4, 1).Control(10, 3).Solid(2, 2, 2, 2, 2)
                              .Control(10).Solid(0, 0, 1, 1, 3).End());
    // The second frame's colour 0 is transparent: its top-left quarter.
    std::vector<int> holes(16, 2);
    for (int i : {0, 1, 4, 5}) holes[static_cast<size_t>(i)] = 0;
    Write("holes.gif", Gif(4, 4, kPalette).Control(10).Solid(0, 0, 4, 4, 1).Control(10, 1, 0)
                           .Image(0, 0, 4, 4, holes).End());
    // The first frame covers the middle only, with a hole at its top-left
    // pixel (colour 0 is transparent); the second covers everything.
    Write("middle.gif", Gif(4, 4, kPalette).Control(10, 1, 0).Image(1, 1, 2, 2, {0, 2, 2, 2}).Control(10)
                            .Solid(0, 0, 4, 4, 1).End());
    const std::string three = ThreeFrames(10);
    Write("cut.gif", three.substr(0, three.size() - 4));
    Write("header.gif", three.substr(0, 11));
    Write("table.gif", three.substr(0, 18));
    Write("fake.gif", "this is not a picture");
    Write("empty.gif", "");
    Write("noframe.gif", Gif(4, 4, kPalette).Comment("nothing").End());
    Write("zero.gif", Gif(0, 0, kPalette).Control(3).Solid(0, 0, 0, 0, 1).Control(3).Solid(0, 0, 0, 0, 2).End());
    // The middle frame's data uses a code size no decoder takes.
    Write("bad.gif", Gif(4, 4, kPalette).Control(3).Solid(0, 0, 4, 4, 1).Control(3)
                         .Image(0, 0, 4, 4, std::vector<int>(16, 2), 13).Control(3).Solid(0, 0, 4, 4, 3).End());
    WriteStrip(env_.Folder(), "strip.png", 4, 4, {kRed, kGreen, kBlue, RGB(255, 255, 255)});
  }
  void Write(const std::string& name, const std::string& bytes) { env_.Folder().Write(name, bytes); }
  // The colour the control shows at its top-left pixel.
  COLORREF Shown(CDlgBase& dialog, const char16_t* name, int dx = 0, int dy = 0) {
    const CRect rc = dialog.GetControl(name)->GetRect();
    return Capture(dialog.m_hWnd).ColorAt(rc.left + dx, rc.top + dy);
  }

  AdvancedEnvironment env_;
};

TEST_F(Animations, FramesFromFiles) {
  auto dialog = MakeBodyDialog(
      "<animateimg name=\"three\" pos=\"10,10,14,14\" img-gif=\"three.gif\" maxindex=\"5\"/>"
      "<animateimg name=\"still\" pos=\"20,10,24,14\" img-gif=\"still.gif\" run=\"1\"/>"
      "<animateimg name=\"cut\" pos=\"30,10,34,14\" img-gif=\"cut.gif\"/>"
      "<animateimg name=\"strip\" pos=\"40,10,44,14\" image=\"strip.png\" maxindex=\"4\" index=\"2\"/>"
      "<animateimg name=\"bad\" pos=\"50,10,54,14\" img-gif=\"bad.gif\" index=\"1\"/>"
      "<animateimg name=\"far\" pos=\"60,10,64,14\" img-gif=\"three.gif\" index=\"7\"/>");
  auto* three = ControlAs<CDuiAnimateImage>(*dialog, u"three");
  ASSERT_NE(three, nullptr);
  EXPECT_TRUE(three->IsGif());
  EXPECT_EQ(three->GetFrameCount(), 3);
  EXPECT_EQ(three->GetTicksPerFrame(), 4);
  EXPECT_EQ(three->SetAttribute(u"maxindex", u"2", FALSE), S_OK);
  EXPECT_EQ(three->GetFrameCount(), 2);

  auto* still = ControlAs<CDuiAnimateImage>(*dialog, u"still");
  EXPECT_FALSE(still->IsGif());
  EXPECT_EQ(still->GetFrameCount(), 1);
  EXPECT_EQ(Shown(*dialog, u"still"), kBlue);
  auto* cut = ControlAs<CDuiAnimateImage>(*dialog, u"cut");
  EXPECT_EQ(cut->GetFrameCount(), 2);
  auto* strip = ControlAs<CDuiAnimateImage>(*dialog, u"strip");
  EXPECT_EQ(strip->GetFrameCount(), 4);
  EXPECT_EQ(strip->GetPictureWidth(), 4);
  EXPECT_EQ(Shown(*dialog, u"strip"), kBlue);
  // A frame that did not decode shows the background; an index past the
  // frames shows frame 0.
  auto* bad = ControlAs<CDuiAnimateImage>(*dialog, u"bad");
  EXPECT_EQ(bad->GetFrameCount(), 3);
  EXPECT_FALSE(bad->GetFrames()[1].decoded);
  EXPECT_EQ(Shown(*dialog, u"bad"), kDialogBack);
  EXPECT_EQ(Shown(*dialog, u"far"), kRed);
}

// The pixels of `image` drawn onto a transparent picture of its size.
std::vector<std::uint32_t> PixelsOf(Gdiplus::Image* image) {
  const int width = static_cast<int>(image->GetWidth()), height = static_cast<int>(image->GetHeight());
  Gdiplus::Bitmap picture(width, height, Gdiplus::PixelFormat32bppARGB);
  {
    Gdiplus::Graphics graphics(&picture);
    graphics.DrawImage(image, Gdiplus::Rect(0, 0, width, height), 0, 0, width, height, Gdiplus::UnitPixel);
  }
  std::vector<std::uint32_t> out;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      Gdiplus::Color color;
      picture.GetPixel(x, y, &color);
      out.push_back(color.GetValue());
    }
  }
  return out;
}

// A one-frame GIF is a still picture: the control image, at the logical
// screen's size, with the pixels the platform's own decoder makes of the
// file (the frame where it lies, transparent around it and at its
// transparent colour; interlaced rows; a colour table of its own), shown
// unscaled over what lies under the control.
TEST_F(Animations, AOneFrameGifIsTheStillPictureThePlatformDecoderMakes) {
  std::mt19937 random(5);
  std::vector<gifbuild::Rgb> colours, local;
  for (int i = 0; i < 256; ++i) {
    colours.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 7)});
    local.push_back({static_cast<std::uint8_t>(i * 3), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(200 - i)});
  }
  std::vector<int> noise(80 * 50);
  for (int& index : noise) index = static_cast<int>(random() % 256);
  const struct {
    const char* name;
    std::string bytes;
    CSize screen;
  } files[] = {
      {"part.gif", Gif(8, 6, kPalette).Control(10, 1, 0).Image(2, 1, 4, 3, {0, 1, 2, 3, 1, 0, 3, 2, 2, 3, 0, 1}).End(),
       CSize(8, 6)},
      {"whole.gif", Gif(4, 4, kPalette).Solid(0, 0, 4, 4, 2).End(), CSize(4, 4)},
      {"noise.gif", Gif(96, 64, colours).Control(0, 1, 7).Encoded(5, 3, 80, 50, noise, 8, local, true).End(),
       CSize(96, 64)},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    Write(file.name, file.bytes);
    Gdiplus::Image* decoded = nullptr;
    ASSERT_TRUE(LoadImageFromMemory(reinterpret_cast<const BYTE*>(file.bytes.data()),
                                    static_cast<DWORD>(file.bytes.size()), FALSE, decoded));
    const std::unique_ptr<Gdiplus::Image> platform(decoded);
    const std::vector<std::uint32_t> expected = PixelsOf(platform.get());

    const std::string right = std::to_string(10 + file.screen.cx), bottom = std::to_string(10 + file.screen.cy);
    auto dialog = MakeBodyDialog("<animateimg name=\"still\" pos=\"10,10," + right + "," + bottom + "\" img-gif=\"" +
                                 file.name + "\" run=\"1\"/>");
    auto* still = ControlAs<CDuiAnimateImage>(*dialog, u"still");
    ASSERT_NE(still, nullptr);
    EXPECT_FALSE(still->IsGif());
    EXPECT_EQ(still->GetFrameCount(), 1);
    ASSERT_NE(still->GetImage(), nullptr);
    EXPECT_EQ(still->GetImageSize(), file.screen);
    EXPECT_EQ(PixelsOf(still->GetImage()), expected);

    for (int i = 0; i < 5; ++i) t::AdvanceTimeAndPump(30);
    const t::PixelImage shot = Capture(dialog->m_hWnd);
    int wrong = 0;
    for (int y = 0; y < file.screen.cy; ++y) {
      for (int x = 0; x < file.screen.cx; ++x) {
        const std::uint32_t pixel = expected[static_cast<size_t>(y * file.screen.cx + x)];
        const COLORREF want =
            pixel >> 24 == 0 ? kDialogBack : RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
        if (shot.ColorAt(10 + x, 10 + y) != want && ++wrong < 5)
          ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << shot.ColorAt(10 + x, 10 + y);
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(Animations, AdvancesOnTheControlTimerAndComposesFrames) {
  t::FrozenClock clock;
  auto dialog = MakeBodyDialog(
      "<animateimg name=\"three\" pos=\"10,10,14,14\" img-gif=\"three.gif\" run=\"1\"/>"
      "<animateimg name=\"patch\" pos=\"20,10,24,14\" img-gif=\"patch.gif\" index=\"1\"/>"
      "<animateimg name=\"dispose\" pos=\"30,10,34,14\" img-gif=\"dispose.gif\" index=\"1\"/>"
      "<animateimg name=\"strip\" pos=\"40,10,44,14\" image=\"strip.png\" maxindex=\"4\" run=\"1\""
      " timer-count=\"2\"/>");
  auto* three = ControlAs<CDuiAnimateImage>(*dialog, u"three");
  // Delay 10 is 4 ticks; the next frames' delays 3 and 4 are 1 and 2.
  const struct {
    int index;
    COLORREF color;
  } ticks[] = {{0, kRed}, {0, kRed}, {0, kRed}, {1, kGreen}, {2, kBlue}, {2, kBlue}, {0, kRed}};
  int step = 0;
  for (const auto& tick : ticks) {
    t::AdvanceTimeAndPump(30);
    EXPECT_EQ(three->GetIndex(), tick.index) << "tick " << step;
    EXPECT_EQ(Shown(*dialog, u"three"), tick.color) << "tick " << step;
    ++step;
  }
  EXPECT_EQ(ControlAs<CDuiAnimateImage>(*dialog, u"strip")->GetIndex(), 3);
  EXPECT_EQ(Shown(*dialog, u"strip"), RGB(255, 255, 255));

  // The patch lies over the first frame; after "restore to background" it
  // lies over what is under the control.
  EXPECT_EQ(Shown(*dialog, u"patch", 0, 0), kRed);
  EXPECT_EQ(Shown(*dialog, u"patch", 3, 3), kGreen);
  EXPECT_EQ(Shown(*dialog, u"dispose", 0, 0), kDialogBack);
  EXPECT_EQ(Shown(*dialog, u"dispose", 3, 3), kGreen);
}

// Frames shown out of order and again: each picture is the frames up to it
// composed in order, whatever was shown before.
TEST_F(Animations, FramesComposeByTheirDisposalAndTransparency) {
  struct Pixel {
    int x, y;
    COLORREF color;
  };
  struct Step {
    int index;
    std::vector<Pixel> pixels;
  };
  const struct {
    const char* file;
    std::vector<Step> steps;
  } rows[] = {
      {"patch.gif", {{1, {{0, 0, kRed}, {3, 3, kGreen}}}, {0, {{3, 3, kRed}}}}},
      {"dispose.gif", {{1, {{0, 0, kDialogBack}, {3, 3, kGreen}}}, {0, {{0, 0, kRed}, {3, 3, kRed}}}}},
      {"previous.gif",
       {{1, {{0, 0, kRed}, {3, 3, kGreen}}},
        {2, {{0, 0, kBlue}, {3, 3, kRed}, {1, 1, kRed}}},
        {0, {{0, 0, kRed}, {3, 3, kRed}}},
        {2, {{0, 0, kBlue}, {3, 3, kRed}}},
        {1, {{0, 0, kRed}, {3, 3, kGreen}}}}},
      {"holes.gif", {{1, {{0, 0, kRed}, {1, 1, kRed}, {2, 0, kGreen}, {3, 3, kGreen}}}}},
      // Back to the first frame: the second is gone around it and under
      // its hole.
      {"middle.gif",
       {{1, {{0, 0, kRed}, {1, 1, kRed}, {2, 2, kRed}}},
        {0, {{0, 0, kDialogBack}, {1, 1, kDialogBack}, {2, 1, kGreen}, {2, 2, kGreen}, {3, 3, kDialogBack}}}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    auto dialog = MakeBodyDialog("<animateimg name=\"a\" pos=\"10,10,14,14\" img-gif=\"" + std::string(row.file) +
                                 "\"/>");
    auto* image = ControlAs<CDuiAnimateImage>(*dialog, u"a");
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(image->IsGif());
    for (const Step& step : row.steps) {
      SCOPED_TRACE(step.index);
      CString index;
      index.Format(u"%d", step.index);
      image->SetAttribute(u"index", index, FALSE);
      RepaintAll(*dialog);
      for (const Pixel& pixel : step.pixels)
        EXPECT_EQ(Shown(*dialog, u"a", pixel.x, pixel.y), pixel.color) << pixel.x << "," << pixel.y;
    }
  }
}

// What a file asks for is bounded: the screen, each frame, a whole loop.
// The two files that froze the window (a 4096 x 8192 screen; 300 frames of
// one pixel on 1000 x 1000) and the files at the bounds.
TEST_F(Animations, FilesThatAskForTooMuchAreRefusedWithALogLine) {
  Gif tall(4096, 8192, kPalette);
  for (int i = 0; i < 10; ++i) tall.Control(3).Solid(i, i, 1, 1, 1 + i % 3);
  Gif many(1000, 1000, kPalette);
  for (int i = 0; i < 300; ++i) many.Control(3).Solid(i, i, 1, 1, 1 + i % 3);
  Gif bigFrame(100, 100, kPalette);
  bigFrame.Control(3).Solid(0, 0, 1, 1, 1).Control(3).Declared(0, 0, 1449, 1449);
  Gif longLoop(1448, 1448, kPalette), fullLoop(1448, 1448, kPalette);
  for (int i = 0; i < 33; ++i) longLoop.Control(3).Declared(0, 0, 1448, 1448);
  for (int i = 0; i < 32; ++i) fullLoop.Control(3).Declared(0, 0, 1448, 1448);
  const struct {
    const char* name;
    std::string bytes;
    bool loads;
  } rows[] = {
      {"tall.gif", tall.End(), false},        {"many.gif", many.End(), true},
      {"bigframe.gif", bigFrame.End(), false}, {"longloop.gif", longLoop.End(), false},
      {"fullloop.gif", fullLoop.End(), true},
  };
  auto dialog = MakeBodyDialog("<animateimg name=\"a\" pos=\"10,10,14,14\"/>");
  auto* image = ControlAs<CDuiAnimateImage>(*dialog, u"a");
  duitest::CapturedLog log(env_.Folder());
  auto refusals = [&log] {
    const std::string text = log.Text();
    size_t count = 0;
    for (size_t at = text.find("asks for too much"); at != std::string::npos; at = text.find("asks for too much", at + 1))
      ++count;
    return count;
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Write(row.name, row.bytes);
    const size_t before = refusals();
    const CString file(platform::Utf8ToUtf16(row.name).c_str());
    EXPECT_EQ(image->SetAttribute(u"img-gif", file, TRUE), row.loads ? 1 : E_FAIL);
    EXPECT_EQ(image->IsGif(), row.loads);
    EXPECT_EQ(refusals(), before + (row.loads ? 0 : 1));
    RepaintAll(*dialog);
  }
  // What was refused leaves a control that loads the next file.
  EXPECT_EQ(image->SetAttribute(u"img-gif", u"three.gif", TRUE), 1);
  RepaintAll(*dialog);
  EXPECT_EQ(Shown(*dialog, u"a"), kRed);
}

TEST_F(Animations, ManyFramesOnALargeScreenHoldOneCanvasNotEveryFrame) {
  // A file of about 1 KB: frame i sets the one pixel (i, 0) of an 800 x 800
  // screen, red, green, blue in turn, and keeps what was there. Decoded,
  // each frame is a whole screen.
  constexpr int kSide = 800;
  constexpr int kFrames = 60;
  constexpr size_t kScreenBytes = size_t{kSide} * kSide * 4;
  Gif gif(kSide, kSide, kPalette);
  for (int i = 0; i < kFrames; ++i) gif.Control(3).Solid(i, 0, 1, 1, 1 + i % 3);
  Write("many.gif", gif.End());
  const COLORREF colors[] = {kRed, kGreen, kBlue};
  t::FrozenClock clock;
  // Both keep the shown frame's cell and one picture of the screen.
  auto dialog = MakeBodyDialog("<animateimg name=\"small\" pos=\"0,0,16,16\"/>"
                               "<animateimg name=\"large\" pos=\"0,20,800,820\"/>",
                               kSide, kSide + 40);
  RepaintAll(*dialog);
  const size_t before = t::HeapInUse();
  for (const char16_t* name : {u"small", u"large"}) {
    ASSERT_EQ(dialog->GetControl(name)->SetAttribute(u"img-gif", u"many.gif", TRUE), 1);
    dialog->GetControl(name)->SetAttribute(u"run", u"1", TRUE);
  }
  RepaintAll(*dialog);
  EXPECT_LT(t::HeapInUse(), before + 4 * kScreenBytes) << "after loading";
  EXPECT_EQ(ControlAs<CDuiAnimateImage>(*dialog, u"large")->GetFrameCount(), kFrames);

  // Shown frame by frame, the picture holds every frame so far; back at
  // frame 0 it starts again.
  const struct {
    int ticks;
    int index;
  } steps[] = {{5, 5}, {kFrames - 5 - 1, kFrames - 1}, {1, 0}};
  for (const auto& step : steps) {
    for (int i = 0; i < step.ticks; ++i) t::AdvanceTimeAndPump(30);
    SCOPED_TRACE(step.index);
    ASSERT_EQ(ControlAs<CDuiAnimateImage>(*dialog, u"large")->GetIndex(), step.index);
    const t::PixelImage image = Capture(dialog->m_hWnd);
    const int top = dialog->GetControl(u"large")->GetRect().top;
    for (int x = 0; x <= step.index; ++x) EXPECT_EQ(image.ColorAt(x, top), colors[x % 3]) << x;
    if (step.index + 1 < kFrames) {
      EXPECT_EQ(image.ColorAt(step.index + 1, top), kDialogBack);
    }
    const int inSmall = std::min(step.index, 15);
    EXPECT_EQ(image.ColorAt(inSmall, 0), colors[inSmall % 3]);
    EXPECT_LT(t::HeapInUse(), before + 4 * kScreenBytes);
  }
}

TEST_F(Animations, RunWordsAndTheRunningProgressBar) {
  t::FrozenClock clock;
  auto dialog = MakeBodyDialog(
      "<animateimg name=\"a\" pos=\"10,10,14,14\" img-gif=\"three.gif\"/>"
      "<progress name=\"p\" pos=\"10,20,110,30\" value=\"98\"/>"
      "<progress name=\"q\" pos=\"10,40,110,50\" value=\"30\" title=\"Load \" max-value=\"1000\"/>");
  auto* image = ControlAs<CDuiAnimateImage>(*dialog, u"a");
  auto* progress = ControlAs<CDuiProgress>(*dialog, u"p");
  const struct {
    CControlBase* control;
    const char16_t* word;
    bool running;
  } rows[] = {
      {image, u"1", true},     {image, u"true", false}, {image, u"1", true},  {image, u"0", false},
      {progress, u"1", true},  {progress, u"0", false}, {progress, u"true", true},
  };
  for (const auto& row : rows) {
    row.control->SetAttribute(u"run", row.word, FALSE);
    const bool running = row.control == image ? image->IsRunning() : progress->IsRunning();
    EXPECT_EQ(running, row.running) << Narrow(row.control->GetName()) << " " << Narrow(row.word);
  }
  EXPECT_EQ(image->SetAttribute(u"run", u"", FALSE), E_FAIL);

  // Three ticks a step: 98, 99, then back to 0.
  const int values[] = {98, 98, 99, 99, 99, 0};
  for (int expected : values) {
    t::AdvanceTimeAndPump(30);
    EXPECT_EQ(progress->GetValue(), expected);
  }
  EXPECT_EQ(progress->GetShownText(), CString(u"0%"));
  EXPECT_EQ(ControlAs<CDuiProgress>(*dialog, u"q")->GetShownText(), CString(u"Load 30"));
}

TEST_F(Animations, BadFilesFailAndLeaveAWorkingControl) {
  duitest::CapturedLog log(env_.Folder());
  auto dialog = MakeBodyDialog("<animateimg name=\"a\" pos=\"10,10,14,14\" img-gif=\"three.gif\"/>"
                               "<animateimg name=\"z\" pos=\"20,10,20,14\" img-gif=\"three.gif\" run=\"1\"/>"
                               "<progress name=\"p\" pos=\"10,20,110,30\" max-value=\"0\" value=\"5\" run=\"1\"/>");
  auto* image = ControlAs<CDuiAnimateImage>(*dialog, u"a");
  const struct {
    const char16_t* text;
    HRESULT answer;
  } rows[] = {
      {u"", E_FAIL},           {u"skin:NOSUCH", E_FAIL},  {u"missing.gif", E_FAIL}, {u"fake.gif", E_FAIL},
      {u"empty.gif", E_FAIL},  {u"header.gif", E_FAIL},   {u"table.gif", E_FAIL},   {u"noframe.gif", E_FAIL},
      {u"zero.gif", E_FAIL},
      {u"nodot", 1},           {u"three.gif", 1},
  };
  for (const auto& row : rows)
    EXPECT_EQ(image->SetAttribute(u"img-gif", row.text, TRUE), row.answer) << Narrow(row.text);
  EXPECT_EQ(image->GetFrameCount(), 3);
  RepaintAll(*dialog);
  EXPECT_EQ(Shown(*dialog, u"a"), kRed);
  const std::string text = log.Text();
  EXPECT_NE(text.find("header is cut short"), std::string::npos);
  EXPECT_NE(text.find("no frame"), std::string::npos);
  EXPECT_NE(text.find("not a picture"), std::string::npos);

  // A zero-width control and an empty range run without dividing by zero.
  for (int i = 0; i < 10; ++i) t::AdvanceTimeAndPump(30);
  EXPECT_EQ(ControlAs<CDuiProgress>(*dialog, u"p")->GetValue(), 0);
  EXPECT_EQ(image->SetAttribute(u"maxindex", u"0", FALSE), S_OK);
  image->SetAttribute(u"run", u"1", TRUE);
  for (int i = 0; i < 10; ++i) {
    t::AdvanceTimeAndPump(30);
    EXPECT_EQ(image->GetIndex(), 0) << "tick " << i;
  }
  RepaintAll(*dialog);
}

}  // namespace
