// "div" (CDuiPanel): the container control. It owns the child controls of
// its XML element (or of an XML file), can scroll a virtual area larger
// than itself with its own two scroll bars (children 1 and 2, the first two
// entries of its child list), carries a handler, saves and restores its
// layout as JSON, loads the main window's split pages, and offers the
// controls inside it a host interface (IDuiHostWnd) for the window services
// a panel without a dialog window of its own must give.
//
// Scrolled drawing goes through a memory surface the size of the view:
// children are drawn with the scroll offsets as origin, so the surface
// never grows with the virtual size.
//
// Layout JSON: {"<panel name>": {"xml": "<file>", <children's members>,
// "handler": {...}}}, names and texts in the thread's ANSI code page.
#pragma once

#include "dui/core/control_base_font.h"
#include "dui/core/dui_host_wnd.h"

class CDuiScroll;
class CDuiScrollHorizontal;
class CDuiScrollVertical;
class DuiXmlDocument;

// The plug-in panel object a module may hang on a panel: the panel hands it
// its events (slots 6 to 24; 4 and 5 are not used by the panel). Nothing in
// the framework attaches one.
class IDuiPanelPlugin : public IUnknown {
 public:
  virtual void Reserved4() = 0;
  virtual void Reserved5() = 0;
  virtual void OnPositionChange(int left, int top, int right, int bottom) = 0;  // 6
  virtual void OnVisible(BOOL visible) = 0;                                     // 7
  virtual void OnDisable(BOOL disable) = 0;                                     // 8
  virtual BOOL OnFocus(BOOL focus) = 0;                                         // 9
  virtual void OnDraw(HDC dc, const RECT& update) = 0;                          // 10
  virtual BOOL OnTimer(int id, LPCWSTR name) = 0;                               // 11
  virtual LRESULT OnMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) = 0;  // 12
  virtual BOOL TransformPoint(POINT& point) = 0;                                // 13
  virtual BOOL IsMouseTarget() = 0;                                             // 14
  virtual BOOL OnMouseMove(UINT flags, POINT point) = 0;                        // 15
  virtual BOOL OnLButtonDown(UINT flags, POINT point) = 0;                      // 16
  virtual BOOL OnLButtonUp(UINT flags, POINT point) = 0;                        // 17
  virtual BOOL OnScroll(BOOL vertical, UINT flags, POINT point, int delta) = 0;  // 18
  virtual BOOL OnKeyDown(UINT key, UINT repeat, UINT flags) = 0;                // 19
  virtual BOOL OnLButtonDblClk(UINT flags, POINT point) = 0;                    // 20
  virtual void SetUpdate(int update, int force) = 0;                            // 21
  virtual BOOL OnRButtonDown(UINT flags, POINT point) = 0;                      // 22
  virtual BOOL OnRButtonUp(UINT flags, POINT point) = 0;                        // 23
  virtual BOOL OnRButtonDblClk(UINT flags, POINT point) = 0;                    // 24

 protected:
  ~IDuiPanelPlugin() = default;
};

class CDuiPanel : public CControlBaseFont, public IDuiHostWndSource {
 public:
  // The split-page title when the page names none.
  static constexpr const char16_t* kDefaultPageTitle = u"分頁";
  static constexpr COLORREF kSwapFrameColor = 0xD6900D;
  static constexpr int kDefaultScrollWidth = 8;

  CDuiPanel(HWND hWnd, CDuiObject* parent);
  ~CDuiPanel() override;
  static LPCWSTR GetClassNameStatic() { return u"div"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  BOOL Load(const DuiXmlNode& node) override;
  LRESULT OnBaseMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) override;
  LRESULT InvalidateRect(LPCRECT rect, BOOL update, CControlBase* control) override;

  void DrawControl(CDC& dc, CRect rcUpdate) override;
  void DrawSubControls(CDC& dc, CRect rcUpdate) override;
  void SetUpdate(BOOL update) override;
  void SetControlRect(const CRect& rect) override;
  void OnPositionChange() override;
  void SetControlVisible(BOOL visible) override;
  void SetControlWndVisible(BOOL visible) override;
  void SetControlDisable(BOOL disable) override;
  BOOL OnControlFocus(BOOL focus) override;
  BOOL OnMouseMove(UINT flags, CPoint point) override;
  BOOL OnLButtonDown(UINT flags, CPoint point) override;
  BOOL OnLButtonUp(UINT flags, CPoint point) override;
  BOOL OnLButtonDblClk(UINT flags, CPoint point) override;
  BOOL OnScroll(BOOL vertical, UINT flags, CPoint point, int delta) override;
  BOOL OnScroll(BOOL vertical, UINT flags, CPoint point) override;
  BOOL OnKeyDown(UINT key, UINT repeat, UINT modifier) override;
  BOOL OnRButtonDown(UINT flags, CPoint point) override;
  BOOL OnRButtonUp(UINT flags, CPoint point) override;
  BOOL OnRButtonDblClk(UINT flags, CPoint point) override;
  void TransformPoint(CPoint& point) override;
  BOOL IsMouseTarget(UINT flags, CPoint point) override;
  BOOL OnControlMouseMove(UINT flags, CPoint point) override;
  BOOL OnControlScroll(BOOL vertical, UINT flags, CPoint point, int delta) override;
  BOOL OnControlScroll(BOOL vertical, UINT flags, CPoint point) override;
  BOOL OnControlKeyDown(UINT key, UINT repeat, UINT modifier) override;
  BOOL OnControlTimer() override;
  BOOL TrackHoverChild(UINT flags, CPoint point) override;
  int GetPanelContainer() override;
  int LoadXmlFile(const CString& file, const CString& mode) override;
  LRESULT HandleControlMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) override;
  void SaveToJson(rapidjson::Value& value, DuiJsonAllocator& allocator) override;
  void LoadFromJson(const rapidjson::Value& value) override;

  // Slots added after the font control's, in order.
  virtual HRESULT LoadXml(const CString& file, BOOL loading);
  virtual BOOL LoadControls(const DuiXmlNode& node);
  virtual int GetVirtualTop();
  virtual int GetVirtualLeft();
  virtual void RefreshScroll();

  // The bars' own offsets move the content (both bars report here).
  void UpdateScrollOffset(int horizontal, int vertical) override;

  // IDuiHostWndSource
  IDuiHostWnd* GetHostWnd() override { return &m_xDuiPanel; }

  // The content from a file: "layout_split_01_trade" is remembered as
  // "layout_split_01". Failures are logged and keep the previous content.
  BOOL LoadXmlFile(const CString& file);
  // The arrow-button length of both bars.
  void SetScrollBarsParam(int length);
  CDuiScrollVertical* GetVScrollBar() const;
  CDuiScrollHorizontal* GetHScrollBar() const;
  // Panels whose scroll positions follow each other; either end may go
  // first.
  void LinkPeer(CDuiPanel* peer);
  CDuiPanel* GetPeer() const { return m_pPeerPanel.Get(); }
  // Takes a reference on the object; released with the panel.
  void AttachPlugin(IDuiPanelPlugin* plugin);

  const CString& GetXmlFileName() const { return m_strXmlFile; }
  BOOL IsLoaded() const { return m_bLoaded; }
  int GetVirtualHeight() const { return m_nVirtualHeight; }
  int GetVirtualWidth() const { return m_nVirtualWidth; }
  int GetScrollWidth() const { return m_nScrollWidth; }
  BOOL GetScrollEnabled() const { return m_nScrollEnabled != 0; }
  BOOL GetSwap() const { return m_bSwap; }
  BOOL NeedsScrolling() const { return m_bNeedsScrolling; }
  const CString& GetToastRect() const { return m_strToastRect; }

 protected:
  // The panel's own bar whose report is being delivered, else null.
  CDuiScroll* ReportingBar() const;
  // Runs an input operation of the base class, then RefreshScroll; the
  // operation's answer. The operation reaches handlers, which may delete
  // this panel (or its page, or its dialog): then nothing is refreshed.
  template <typename Input>
  BOOL WithScrollRefreshed(Input input) {
    const DuiWeakRef<CDuiPanel> self(this);
    const BOOL handled = input();
    if (self) RefreshScroll();
    return handled;
  }

  // The host interface, a member of the panel.
  class XDuiPanel : public IDuiHostWnd {
   public:
    explicit XDuiPanel(CDuiPanel& panel) : m_panel(panel) {}
    HRESULT QueryInterface(REFIID, void** object) override;
    ULONG AddRef() override { return ++m_nRef; }
    ULONG Release() override;
    CString GetAppName() override;
    CString GetAppPath() override;
    CString GetAppVersion() override;
    int GetLanguageId() override;
    CString GetRegistryKey() override;
    CString GetNoticeText() override;
    CString GetHomeUrl() override;
    CString GetDownloadUrl() override;
    int Reserved12() override { return 0; }
    int Reserved13() override { return 0; }
    int Reserved14() override { return 0; }
    int Reserved15() override { return 0; }
    int GetRuntimeValue() override;
    LRESULT QuerySkinType(int& kind, LPARAM value0, LPARAM value1, LPARAM value2) override;
    LRESULT SetSkinType(int kind, LPARAM value0, LPARAM value1, const CString& text) override;
    BOOL ClientToScreen(CPoint& point) override;
    HWND GetDialogWnd() override;
    void SetTooltip(CControlBase* control, const CString& text, const CRect& rect, int width,
                    BOOL useControlWidth) override;
    void ClearTooltip() override;
    void SetTooltipCtrlID(int id) override;
    int GetTooltipCtrlID() override;
    ULONG GetRefCount() const { return m_nRef; }

   private:
    CDuiPanel& m_panel;
    ULONG m_nRef = 0;
  };
  friend class XDuiPanel;

  HRESULT SetScrollImage(BOOL vertical, const CString& value, BOOL loading);
  HRESULT ApplyNormalScrollSkin(const CString& value, BOOL loading);
  HRESULT AttachHandlerByName(const CString& value);
  // Loads the panel from the "div" below the document's root (or the root).
  BOOL LoadFromDocument(DuiXmlDocument& document, const CString& file);
  // The drawing of children through the memory surface.
  void DrawScrolled(CDC& dc, CRect rcUpdate, BOOL swapFrame);
  // A drag of the owning dialog is over the panel (swap panels only).
  BOOL DragOverPanel();
  // The split-page form of LoadXmlFile (dui_panel_split.cpp).
  int LoadSplitPage(const CString& file, const CString& mode);
  void ClearForSplitPage();
  CDuiHandler* FirstSplitTabHandler();
  void ShowBarsForVirtualSize();
  // The bars lie over the content (and take the pointer first) while the
  // panel scrolls.
  void AnchorBars();
  // The view without the visible scroll bars.
  CRect ContentView();
  // Both offsets to the children (not the bars).
  void ApplyScrollOffsets();
  // Takes the handler out of the runtime and frees it on the message loop's
  // next pass: it may be running the call that reloads this panel.
  void DropHandlerLater();

  XDuiPanel m_xDuiPanel{*this};
  BOOL m_bLoaded = FALSE;
  CString m_strXmlFile;
  int m_nVirtualHeight = 0;
  int m_nVirtualWidth = 0;
  // Children 1 and 2, owned through the child list.
  DuiWeakRef<CDuiScrollVertical> m_pVScroll;
  DuiWeakRef<CDuiScrollHorizontal> m_pHScroll;
  int m_nScrollWidth = kDefaultScrollWidth;
  int m_nLastVirtualTop = 0;
  int m_nLastVirtualLeft = 0;
  int m_nScrollEnabled = 0;
  HMODULE m_hPluginModule = nullptr;
  CString m_strPluginText;
  IDuiPanelPlugin* m_pPlugin = nullptr;  // one reference held
  int m_nReserved = 0;
  DuiWeakRef<CDuiPanel> m_pPeerPanel;
  DuiWeakRef<CDuiPanel> m_pPeerOfPanel;
  BOOL m_bSwap = FALSE;
  BOOL m_bHovered = FALSE;
  BOOL m_bNeedsScrolling = FALSE;
  CString m_strToastRect;
};
