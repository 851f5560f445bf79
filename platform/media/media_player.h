// The media player object of the platform's media module
// (CLSID_WindowsMediaPlayer): an in-place control whose window shows the
// picture, and IWMPPlayer4 over a MediaPipeline. put_URL plays, close
// stops, put_uiMode "invisible" hides the picture (the sound goes on) and
// "full", "mini", "none" or "custom" show it again. Windowed only.
#pragma once

#include <memory>

#include "platform/com/media_player.h"
#include "platform/com/ole_control.h"
#include "platform/media/media_pipeline.h"

namespace platform::media {

class MediaPlayerObject final : public OleControlBase, public IWMPPlayer4, private PipelineListener {
 public:
  MediaPlayerObject();

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return OleControlBase::AddRef(); }
  ULONG Release() override { return OleControlBase::Release(); }

  // IDispatch: no automation by name; the program calls IWMPPlayer4.
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* argError) override;

  // IWMPPlayer4
  HRESULT close() override;
  HRESULT get_URL(BSTR* url) override;
  HRESULT put_URL(BSTR url) override;
  HRESULT get_playState(WMPPlayState* state) override;
  HRESULT put_uiMode(BSTR mode) override;
  HRESULT get_uiMode(BSTR* mode) override;

  // The picture window's painting (its window procedure calls it).
  void PaintPicture(HWND window, HDC dc);

 private:
  ~MediaPlayerObject() override;

  HWND CreateControlWindow(HWND parent) override;
  void OnClose() override;
  void OnPipelineState(PipelineState state) override;
  void OnPipelineFrame() override;
  bool EnsurePipeline();
  void ShowPicture();

  std::shared_ptr<MediaPipeline> pipeline_;
  int waitSource_ = 0;
  std::u16string url_;
  std::u16string uiMode_ = u"full";
  WMPPlayState playState_ = wmppsUndefined;
};

}  // namespace platform::media
