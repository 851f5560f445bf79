// The GIF block walker of the animated image: it reads a GIF file's block
// structure, without decoding any picture, to find its frames, so that
// each frame can be cut out as a one-frame GIF of its own and decoded.
//
// File layout: the 6-byte signature and version, the logical screen
// descriptor (width and height, 16-bit little-endian at 6 and 8, a packed
// byte at 10 whose bit 7 announces a global colour table of
// 3 * 2^((packed & 7) + 1) bytes right after the 13-byte header), then
// blocks: 0x21 extensions (label 0xFF application, 0xFE comment, 0xF9
// graphic control, 0x01 plain text), 0x2C image descriptors and the 0x3B
// trailer. Extensions and image data end in chains of sub-blocks (a size
// byte, that many bytes, ... a zero size byte).
//
// A frame is an image descriptor with its data, together with the graphic
// control extension before it when there is one (delay, disposal) and any
// block between the two. Every read stays inside the buffer: a block that
// would run past the end ends the walk with the frames found until then.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/base/wintypes.h"

// The 13-byte header.
inline constexpr size_t kGifHeaderSize = 13;

struct GifFrameSpan {
  size_t start = 0;  // the graphic control extension, else the descriptor
  size_t end = 0;    // one past the image data's terminator
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int delay = -1;    // hundredths of a second; -1 without a control extension
  int disposal = 0;  // 0, 1 keep; 2 restore to the background; 3 restore the previous picture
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
// The frame alone as a GIF file: the header and global colour table, the
// frame's blocks, then the trailer.
std::vector<BYTE> ExtractGifFrame(const BYTE* data, size_t size, const GifLayout& layout, const GifFrameSpan& frame);
// Timer ticks per frame for a delay in hundredths of a second, on the
// dialog's 30 ms control timer: (d - 1) / 3 + 1 above 1, else d / 3 + 1.
int GifDelayToTicks(int delay);
