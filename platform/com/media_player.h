// The media player control as the program hosts it: IWMPPlayer4 with the
// calls the program makes (in Windows order among themselves) and the play
// states. The player itself is the platform's media module
// (CLSID_WindowsMediaPlayer, ProgID "WMPlayer.OCX"; see class_table.h).
#pragma once

#include "platform/com/ole.h"

extern const CLSID CLSID_WindowsMediaPlayer;
extern const IID IID_IWMPPlayer4;

enum WMPPlayState : LONG {
  wmppsUndefined = 0,
  wmppsStopped = 1,
  wmppsPaused = 2,
  wmppsPlaying = 3,
  wmppsScanForward = 4,
  wmppsScanReverse = 5,
  wmppsBuffering = 6,
  wmppsWaiting = 7,
  wmppsMediaEnded = 8,
  wmppsTransitioning = 9,
  wmppsReady = 10,
  wmppsReconnecting = 11,
};

struct IWMPPlayer4 : IDispatch {
  // Stops playing and lets go of the media.
  virtual HRESULT close() = 0;
  virtual HRESULT get_URL(BSTR* pbstrURL) = 0;
  // Opens the media (a path or a URL) and starts playing it.
  virtual HRESULT put_URL(BSTR bstrURL) = 0;
  virtual HRESULT get_playState(WMPPlayState* pwmpps) = 0;
  // "full" shows the picture, "Invisible" hides it (playing goes on).
  virtual HRESULT put_uiMode(BSTR bstrMode) = 0;
  virtual HRESULT get_uiMode(BSTR* pbstrMode) = 0;

 protected:
  ~IWMPPlayer4() = default;
};
