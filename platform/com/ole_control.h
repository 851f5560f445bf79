// The common part of the in-process controls the platform's modules (and
// tests) provide: IOleObject, IOleInPlaceObjectWindowless, IOleControl and
// IViewObject2 with the in-place activation protocol a container expects.
//
// Activation (DoVerb with OLEIVERB_INPLACEACTIVATE, OLEIVERB_UIACTIVATE,
// OLEIVERB_SHOW or OLEIVERB_PRIMARY): the client site must answer
// IOleInPlaceSite and CanInPlaceActivate S_OK. A control that allows it is
// activated windowless when the site answers IOleInPlaceSiteWindowless and
// CanWindowlessActivate S_OK (OnInPlaceActivateEx with ACTIVATE_WINDOWLESS);
// otherwise windowed (OnInPlaceActivateEx with no flags, or
// OnInPlaceActivate), and the control makes its window under the site's
// window (IOleWindow::GetWindow) at the position GetWindowContext gave.
// OLEIVERB_UIACTIVATE also tells the site OnUIActivate. SetObjectRects
// moves the window (or, windowless, keeps the rectangle for drawing).
// InPlaceDeactivate and Close take the window down and tell the site.
//
// A derived class answers its own interfaces in QueryInterface before or
// after asking this base, and fills the hooks below. Everything runs on the
// UI thread; the reference count is plain.
#pragma once

#include "platform/com/ole.h"

namespace platform {

class OleControlBase : public IOleObject,
                       public IOleInPlaceObjectWindowless,
                       public IOleControl,
                       public IViewObject2 {
 public:
  // IUnknown: IUnknown, IOleObject, IOleWindow, IOleInPlaceObject,
  // IOleInPlaceObjectWindowless, IOleControl, IViewObject, IViewObject2.
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // IOleObject
  HRESULT SetClientSite(IOleClientSite* site) override;
  HRESULT GetClientSite(IOleClientSite** site) override;
  HRESULT SetHostNames(LPCOLESTR app, LPCOLESTR object) override;
  HRESULT Close(DWORD saveOption) override;
  HRESULT SetMoniker(DWORD which, IMoniker* moniker) override;
  HRESULT GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) override;
  HRESULT InitFromData(IDataObject* data, BOOL creation, DWORD reserved) override;
  HRESULT GetClipboardData(DWORD reserved, IDataObject** data) override;
  HRESULT DoVerb(LONG verb, LPMSG msg, IOleClientSite* activeSite, LONG index, HWND parent, LPCRECT pos) override;
  HRESULT EnumVerbs(IEnumOLEVERB** verbs) override;
  HRESULT Update() override;
  HRESULT IsUpToDate() override;
  HRESULT GetUserClassID(CLSID* clsid) override;
  HRESULT GetUserType(DWORD form, LPOLESTR* type) override;
  HRESULT SetExtent(DWORD aspect, SIZEL* size) override;
  HRESULT GetExtent(DWORD aspect, SIZEL* size) override;
  HRESULT Advise(IAdviseSink* sink, DWORD* connection) override;
  HRESULT Unadvise(DWORD connection) override;
  HRESULT EnumAdvise(IEnumSTATDATA** advise) override;
  HRESULT GetMiscStatus(DWORD aspect, DWORD* status) override;
  HRESULT SetColorScheme(LOGPALETTE* palette) override;

  // IOleWindow, IOleInPlaceObject(Windowless)
  HRESULT GetWindow(HWND* window) override;
  HRESULT ContextSensitiveHelp(BOOL enterMode) override;
  HRESULT InPlaceDeactivate() override;
  HRESULT UIDeactivate() override;
  HRESULT SetObjectRects(LPCRECT pos, LPCRECT clip) override;
  HRESULT ReactivateAndUndo() override;
  HRESULT OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  HRESULT GetDropTarget(IDropTarget** target) override;

  // IOleControl
  HRESULT GetControlInfo(CONTROLINFO* info) override;
  HRESULT OnMnemonic(MSG* msg) override;
  HRESULT OnAmbientPropertyChange(DISPID id) override;
  HRESULT FreezeEvents(BOOL freeze) override;

  // IViewObject2
  HRESULT Draw(DWORD aspect, LONG index, void* pvAspect, DVTARGETDEVICE* device, HDC targetDevice, HDC drawDc,
               LPCRECTL bounds, LPCRECTL windowBounds, ContinueFunc keepGoing, ULONG_PTR continueArg) override;
  HRESULT GetColorSet(DWORD aspect, LONG index, void* pvAspect, DVTARGETDEVICE* device, HDC targetDevice,
                      LOGPALETTE** colors) override;
  HRESULT Freeze(DWORD aspect, LONG index, void* pvAspect, DWORD* freeze) override;
  HRESULT Unfreeze(DWORD freeze) override;
  HRESULT SetAdvise(DWORD aspects, DWORD advf, IAdviseSink* sink) override;
  HRESULT GetAdvise(DWORD* aspects, DWORD* advf, IAdviseSink** sink) override;
  HRESULT GetExtent(DWORD aspect, LONG index, DVTARGETDEVICE* device, LPSIZEL size) override;

  bool IsInPlaceActive() const { return inPlaceActive_; }
  bool IsWindowless() const { return windowless_; }
  // The control's own window (null while not active or windowless).
  HWND ControlWindow() const { return window_; }
  // The position the site gave, in the site window's client coordinates.
  const RECT& PositionRect() const { return position_; }
  IOleClientSite* ClientSite() const { return site_; }

 protected:
  OleControlBase(REFCLSID clsid, bool allowWindowless);
  virtual ~OleControlBase();

  // Windowed activation: makes the control's window as a child of
  // `parent`; null refuses the activation.
  virtual HWND CreateControlWindow(HWND parent) = 0;
  // Draws the content into `dc` within `bounds` (IViewObject::Draw).
  virtual void DrawContent(HDC dc, const RECT& bounds);
  // Called before the window goes (InPlaceDeactivate, Close).
  virtual void OnDeactivate() {}
  // Close: the control stops what it runs.
  virtual void OnClose() {}
  // The OLEMISC_ bits GetMiscStatus answers.
  virtual DWORD MiscStatus() const;

 private:
  HRESULT InPlaceActivate(HWND parent, LPCRECT pos, bool uiActivate);

  ULONG refs_ = 1;
  CLSID clsid_;
  bool allowWindowless_;
  IOleClientSite* site_ = nullptr;
  HWND window_ = nullptr;
  RECT position_{0, 0, 0, 0};
  SIZEL extent_{0, 0};
  bool inPlaceActive_ = false;
  bool uiActive_ = false;
  bool windowless_ = false;
};

}  // namespace platform
