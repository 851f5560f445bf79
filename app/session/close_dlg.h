// CloseDlg: the shutdown dialog. A small window without a caption bar (its
// title "程式關閉" is what a taskbar shows) built from an in-memory template
// that shows "程式關閉" over "儲存程式資料中\n請稍候"
// with 0 to 16 waiting dots (one more every 500 ms) for at least two
// seconds, then starts the finishing step (finish_session.h) on the
// multimedia-timer thread. Message 0x51F from it releases what the run
// holds on the UI thread and ends the dialog with cancel.
#pragma once

#include <array>

#include "platform/mfc/dialog.h"

class CloseDlg : public CDialog {
 public:
  static constexpr UINT kFinishTimer = 1282;  // 2000 ms, once
  static constexpr UINT kDotsTimer = 1156;    // 500 ms
  static constexpr const char16_t* kCaption = u"程式關閉";

  CloseDlg();
  ~CloseDlg() override;

  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // Keys and close requests do not end it.
  void OnOK() override;
  void OnCancel() override;

  int GetDotCount() const { return m_nDots; }
  // "儲存程式資料中\n請稍候" with (count modulo 17) dots.
  static CString WaitingText(int count);

 private:
  void OnPaint();
  void OnTimer(UINT id);

  // The in-memory template: style WS_POPUP | WS_BORDER | WS_SYSMENU |
  // DS_MODALFRAME | DS_FIXEDSYS, no controls, 150 x 100 dialog units.
  std::array<WORD, 1024> m_template{};
  HICON m_hIcon = nullptr;
  int m_nDots = 0;
};
