// "animateimg" (CDuiAnimateImage): plays the frames of an animated GIF
// ("img-gif"), each cut out by the GIF block walker (gif_walker.h) and
// decoded alone, or the pictures of an ordinary image strip ("image" with
// "maxindex"), advancing on the dialog's 30 ms control timer while "run"
// is on. GIF frames are composed in order with their disposal methods
// (keep, restore to the background, restore to the previous picture), so
// a frame that patches part of the picture shows over what came before.
//
// The back buffer holds one control-wide cell per frame, rendered once;
// each paint copies the cell of the current frame. When that would be too
// large, it holds the current frame's cell alone and renders it again when
// the frame changes. An index outside the frames shows frame 0; a frame
// that did not decode shows the background; no frames, nothing.
//
// Frames are not kept decoded: each decodes at the size of the GIF's
// logical screen, so a small file of many frames would take gigabytes. The
// control keeps the file's bytes and one canvas of the screen's size, on
// which the frames are composed in order as they are shown; a frame is
// decoded while it is drawn and dropped after. Going back (the loop's
// restart, a new index) composes again from frame 0.
#pragma once

#include <memory>
#include <vector>

#include "dui/advanced/gif_walker.h"
#include "dui/core/control_base_font.h"

struct GifFrameInfo {
  bool decoded = false;  // the frame, cut out as a one-frame GIF, decodes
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
  int ShownIndex() const;
  bool CachesAllCells(int width, int height) const;
  // Draws cells first..last (frames first..last) into the back buffer,
  // side by side from x 0.
  void RenderCells(CDC& dc, int first, int last, int width, int height);
  // Frame `index` decoded from the file's bytes; null when it does not.
  std::unique_ptr<Gdiplus::Image> DecodeFrame(int index) const;
  // Composes up to frame `index` on the canvas and draws the picture at
  // cell x `cellX`; the canvas then waits for the frame after it.
  void DrawGifFrame(Gdiplus::Graphics& graphics, int index, int cellX, int width, int height, CPoint offset);
  void ForgetGif();

  int m_nIndex = 0;
  int m_nMaxIndex = 10;
  int m_nCount = 0;       // ticks since the last advance
  int m_nTimerCount = 5;  // ticks per frame
  BOOL m_bGif = FALSE;
  CSize m_sizeScreen;     // the GIF's logical screen
  std::vector<GifFrameInfo> m_vecFrame;
  std::vector<BYTE> m_gifData;  // the file, from which frames are cut out
  GifLayout m_gifLayout;
  // The picture composed of the frames before m_nNextFrame (drawn and
  // disposed of in order); null before the first draw.
  std::unique_ptr<Gdiplus::Bitmap> m_canvas;
  int m_nNextFrame = 0;
  BOOL m_bExtrude = FALSE;
  BOOL m_bRun = FALSE;
  int m_nRenderedIndex = -1;  // the cell a one-cell buffer holds
};
