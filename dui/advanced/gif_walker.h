// The GIF reader of the animated image: it walks a GIF file's block
// structure to find its frames, and decodes one frame at a time, at the
// frame's own rectangle, onto a picture the caller keeps (on which the
// frames are composed in order, as the file's disposal methods say).
//
// File layout: the 6-byte signature and version, the logical screen
// descriptor (width and height, 16-bit little-endian at 6 and 8, a packed
// byte at 10 whose bit 7 announces a global colour table of
// 3 * 2^((packed & 7) + 1) bytes right after the 13-byte header), then
// blocks: 0x21 extensions (label 0xFF application, 0xFE comment, 0xF9
// graphic control, 0x01 plain text), 0x2C image descriptors and the 0x3B
// trailer. Extensions and image data end in chains of sub-blocks (a size
// byte, that many bytes, ... a zero size byte). Image data is LZW: a
// minimum code size byte, then codes of growing width in the sub-blocks.
//
// A frame is an image descriptor with its data, together with the graphic
// control extension before it when there is one (delay, disposal,
// transparent colour) and any block between the two. Every read stays
// inside the buffer: a block that would run past the end ends the walk with
// the frames found until then.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/base/wintypes.h"

// The 13-byte header.
inline constexpr size_t kGifHeaderSize = 13;

// What a file may ask for, in pixels. The logical screen is the picture the
// frames compose on (4 bytes a pixel); a frame decodes at its own size, which
// no frame may pass either; a whole loop decodes every frame once. Past
// these a file is refused: within them, a frame decodes in a few
// milliseconds and a loop in well under a second.
inline constexpr std::int64_t kMaxGifScreenPixels = std::int64_t{1} << 21;
inline constexpr std::int64_t kMaxGifLoopPixels = std::int64_t{1} << 26;

struct GifFrameSpan {
  size_t start = 0;       // the graphic control extension, else the descriptor
  size_t descriptor = 0;  // the image descriptor
  size_t end = 0;         // one past the image data's terminator
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int delay = -1;    // hundredths of a second; -1 without a control extension
  int disposal = 0;  // 0, 1 keep; 2 restore to the background; 3 restore the previous picture
  int transparent = -1;  // colour index that leaves the picture as it is, -1 none
};

struct GifLayout {
  int screenWidth = 0;
  int screenHeight = 0;
  size_t colorTableSize = 0;  // global colour table, bytes
  std::vector<GifFrameSpan> frames;
};

// True when the data starts with the letters "GIF".
bool HasGifSignature(const BYTE* data, size_t size);
// The length of the block at `start` (see the layout above), or -1 for an
// unrecognised block or one that does not end inside the buffer.
long long GifBlockLength(const BYTE* data, size_t size, size_t start);
// Reads the header and walks the blocks. False when the data is not a GIF
// or its header or global colour table is cut short; frames may be empty.
bool ReadGifLayout(const BYTE* data, size_t size, GifLayout& layout);
// Pixels a whole loop decodes: the sum of the frames' own areas.
std::int64_t GifLoopPixels(const GifLayout& layout);

// Whether the frame can be decoded: it has a colour table (its own or the
// file's) and a code size a GIF may have. Reads the header bytes only.
bool GifFrameDecodable(const BYTE* data, size_t size, const GifLayout& layout, const GifFrameSpan& frame);

// 32-bit premultiplied ARGB pixels (0xAARRGGBB), `stride` pixels a row, as
// a top-down 32 bpp DIB section holds them.
struct GifCanvas {
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
};

// Decodes the frame onto the canvas at the frame's own place: each of its
// pixels inside the canvas takes its colour (opaque), except the
// transparent colour and indexes past the colour table, which leave the
// pixel as it is. Interlaced rows go where they belong. False, with the
// canvas untouched, when GifFrameDecodable says no; data cut short or a
// code that cannot be ends the frame there, with the pixels decoded so far.
// A frame larger than kMaxGifScreenPixels is left undrawn. `clearFirst`
// draws the frame as if its part of the canvas had been cleared to 0 first
// (the pixels it leaves, and those past data cut short, become 0), in the
// same pass. `room` is the decoder's working memory (the frame's colour
// indexes and code bytes), grown as needed: kept by the caller from frame
// to frame, it is allocated once.
bool DecodeGifFrame(const BYTE* data, size_t size, const GifLayout& layout, const GifFrameSpan& frame,
                    const GifCanvas& canvas, std::vector<BYTE>& room, bool clearFirst = false);
// Timer ticks per frame for a delay in hundredths of a second, on the
// dialog's 30 ms control timer: (d - 1) / 3 + 1 above 1, else d / 3 + 1.
int GifDelayToTicks(int delay);
