// "animateimg" (CDuiAnimateImage): plays the frames of an animated GIF
// ("img-gif"), or the pictures of an ordinary image strip ("image" with
// "maxindex"), advancing on the dialog's 30 ms control timer while "run"
// is on.
//
// A GIF of two frames or more is kept as its file's bytes and the frames'
// places (gif_walker.h); opening it decodes nothing. A GIF of one frame is
// a still picture: opening it decodes the frame into the control image. A frame is decoded when it is shown, at its
// own rectangle, onto one picture of the GIF's logical screen size, on
// which the frames are composed in order with their disposal methods (keep,
// restore to the background, restore to the previous picture), so a frame
// that patches part of the picture shows over what came before. Showing
// the next frame decodes that frame alone; going back (the loop's restart,
// a new index) composes again from frame 0. A file that asks for more than
// the reader's bounds (the screen, a frame, a whole loop) is refused with a
// log line.
//
// The back buffer of a GIF holds the shown frame's cell, rendered again
// when the frame changes. That of a strip holds one control-wide cell per
// picture, rendered once, unless that would be too large. An index outside
// the frames shows frame 0; a frame that cannot be decoded shows the
// background; no frames, nothing.
#pragma once

#include <memory>
#include <vector>

#include "dui/advanced/gif_walker.h"
#include "dui/core/control_base_font.h"

struct GifFrameInfo {
  bool decoded = false;  // the frame has what decoding needs (colour table, code size)
  int width = 0;
  int height = 0;
  int left = 0;
  int top = 0;
  int delay = -1;  // hundredths of a second; -1 without a control extension
  int disposal = 0;
};

class CDuiAnimateImage : public CControlBaseFont {
 public:
  CDuiAnimateImage(HWND hWnd, CDuiObject* parent);
  ~CDuiAnimateImage() override;
  static LPCWSTR GetClassNameStatic() { return u"animateimg"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void DrawControl(CDC& dc, CRect rcUpdate) override;
  BOOL OnControlTimer() override;

  // Replaces every frame with those of the file (a skin file name). A file
  // that is not a GIF, or a GIF of one frame, becomes the control image.
  // False, with a log line, when nothing could be loaded.
  bool LoadGif(const CString& file);

  int GetIndex() const { return m_nIndex; }
  int GetFrameCount() const { return m_nMaxIndex; }
  int GetTicksPerFrame() const { return m_nTimerCount; }
  BOOL IsGif() const { return m_bGif; }
  BOOL IsRunning() const { return m_bRun; }
  const std::vector<GifFrameInfo>& GetFrames() const { return m_vecFrame; }
  CSize GetScreenSize() const { return m_sizeScreen; }

 private:
  HRESULT OnAttributeGif(const CString& text, BOOL loading);
  HRESULT OnAttributeMaxIndex(const CString& text);
  HRESULT OnAttributeRun(const CString& text);
  // Makes the frame of a one-frame GIF the control image, at the logical
  // screen's size; false (and no control image) when it does not decode.
  bool AdoptStillFrame(const BYTE* data, size_t size, const GifLayout& layout);
  int ShownIndex() const;
  bool CachesAllCells(int width, int height) const;
  // Draws the strip's pictures first..last into the back buffer, side by
  // side from x 0.
  void RenderStripCells(CDC& dc, int first, int last, int width, int height);
  // Draws frame `index` of the GIF into the back buffer's one cell.
  void RenderGifCell(CDC& dc, int index, int width, int height);
  // Brings the picture to frame `index`; false when that frame does not
  // decode (the picture then holds the frames before it).
  bool ComposeFrame(int index);
  void ForgetGif();

  int m_nIndex = 0;
  int m_nMaxIndex = 10;
  int m_nCount = 0;       // ticks since the last advance
  int m_nTimerCount = 5;  // ticks per frame
  BOOL m_bGif = FALSE;
  CSize m_sizeScreen;     // the GIF's logical screen
  std::vector<GifFrameInfo> m_vecFrame;
  std::vector<BYTE> m_gifData;  // the file, from which frames are decoded
  GifLayout m_gifLayout;
  // The frames composed so far, at the logical screen's size; null before
  // the first draw.
  struct Picture;
  std::unique_ptr<Picture> m_picture;
  BOOL m_bExtrude = FALSE;
  BOOL m_bRun = FALSE;
  int m_nRenderedIndex = -1;  // the cell a one-cell buffer holds
};
