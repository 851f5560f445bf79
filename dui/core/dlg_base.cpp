// Construction, attributes, the XML build, control look-ups, stored control
// values, layout JSON, UI-thread tasks and the window message switch of the
// skinned dialog.
#include "dui/core/back_buffer.h"
#include "dui/core/dlg_base.h"

#include <algorithm>

#include "dui/core/action_task.h"
#include "dui/core/control_base_font.h"
#include "dui/core/dlg_frame_picture.h"
#include "dui/core/dui_delete_later.h"
#include "dui/core/dui_dpi.h"
#include "dui/core/single_instance.h"
#include "dui/core/dui_handler.h"
#include "dui/core/dui_system.h"
#include "dui/core/dui_xml.h"
#include "dui/core/image_helpers.h"
#include "platform/base/codepage.h"
#include "platform/base/ini.h"
#include "platform/base/threads.h"
#include "platform/base/wstring.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/user/user.h"

namespace {

// Numbers of skin attributes: decimal, 0 for text that is not a number.
int Number(const CString& value) { return StrToIntW(value); }

template <auto Member, typename T>
void NumberField(T& object, const CString& value, BOOL) {
  object.*Member = Number(value);
}

// A skin value without a dot is a resource number, so "128" loads icon 128, while "tray.ico" is
// loaded as a file. The handle stays null when the loader does not set it; the constructor stores
// it and the destructor destroys it.
HICON LoadSkinIcon() {
  const CString icon = DuiSystem::Instance()->GetSkin(u"IDB_TRAY_ICON");
  if (icon.IsEmpty()) return nullptr;
  HICON handle = nullptr;
  if (icon.Find(u'.') < 0) {
    LoadIconResource(static_cast<UINT>(Number(icon)), handle);
    return handle;
  }
  DuiSystem::Instance()->LoadIconFile(icon, handle);
  return handle;
}

}  // namespace

namespace {

// Dialog creation builds plain dialogs unless the application registers its
// own builder.
DuiDialogBuilderOf<CDlgBase> g_plainDialogBuilder;
// The comma expression is true whatever the call returns: the constant is there so that the
// builder is registered during static initialisation.
const bool g_plainDialogBuilderRegistered = (DuiSystem::SetDefaultDialogBuilder(&g_plainDialogBuilder), true);

}  // namespace

// The template holds a frame and no controls. Its 320 x 200 matters only for a skin without a
// width or height, as OnInitDialog otherwise resizes the window.
void RegisterDuiDialogTemplate(UINT templateId) {
  platform::DialogTemplate t;
  t.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | DS_SETFONT;
  t.exStyle = WS_EX_APPWINDOW;
  t.cx = 320;
  t.cy = 200;
  platform::RegisterDialogTemplate(templateId, t);
}

CDlgBase::CDlgBase(UINT templateId, CWnd* parent, BOOL activate)
    : CDialog(templateId, parent), m_nIDTemplate(templateId), m_bActivate(activate) {
  m_hIcon = LoadSkinIcon();
  // TestMainThread compares against this, so the dialog must be constructed on the thread that
  // will run it.
  m_dwOwnerThread = ::GetCurrentThreadId();
  m_strUserSettingsFile = DuiSystem::GetExePath() + u"USER\\SET\\USER_SET.Ini";
  m_monitorInfo.cbSize = sizeof(m_monitorInfo);
  ::GetMonitorInfoW(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &m_monitorInfo);
}

CDlgBase::~CDlgBase() {
  // Revoked before anything is torn down, so whoever holds a weak reference to the dialog reads
  // null from here on.
  RevokeWeakRefs();
  RemoveAllDuiTimer();
  if (m_hWnd && ::IsWindow(m_hWnd)) {
    // The window must not call back into a half-destroyed object.
    m_bDeleteWhenDestroyed = FALSE;
    ::DestroyWindow(m_hWnd);
  }
  if (m_hIcon) ::DestroyIcon(m_hIcon);
  m_hIcon = nullptr;
  ReleaseBackground();
  m_font.DeleteObject();
  m_rgn.DeleteObject();
  DeleteControls();
  m_tooltip.Destroy();
  if (DuiSystem* dui = DuiSystem::GetInstancePtr()) dui->ForgetDialog(this);
}

// Pointers, drag and tooltip that may refer to a control are cleared before the first delete. Each
// list is swapped into a local one, so OnControlDestroyed, which erases from the member lists,
// cannot upset the loop that is deleting.
void CDlgBase::DeleteControls() {
  m_pControl = nullptr;
  m_pFocusControl = nullptr;
  m_pCaptureControl = nullptr;
  m_controlDrag.Reset();
  m_tooltip.Clear();
  for (auto* list : {&m_vecControl, &m_vecBaseControl, &m_vecArea, &m_vecBaseArea}) {
    std::vector<CControlBase*> controls;
    controls.swap(*list);
    for (CControlBase* control : controls) delete control;
  }
}

BOOL CDlgBase::MatchClassName(LPCWSTR name) { return DuiClassName(name) == u"dlg"; }
LPCWSTR CDlgBase::GetClassName() { return u"dlg"; }

void CDlgBase::SetRect(const CRect& rect) { m_rc = rect; }

CDuiObject* CDlgBase::GetAnchorObject() { return m_pAnchorObject; }
void CDlgBase::AttachPanelHandler(CControlBase*, const CString&) {}
void CDlgBase::OnClientRectChanged(const CRect&) {}

HRESULT CDlgBase::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDlgBase;
  // Rows act at once, in the order the attributes arrive. "img-shadow" reads m_bImageUseECM as it
  // stands then, so "img-ecm" affects the shadow only when it is set earlier. The rows are shared
  // by all dialogs, hence the self argument instead of a capture.
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"appwin", NumberField<&Self::m_bAppWin>, DuiResult::Loading},
      {u"title", DuiExpandedTextField<&Self::m_strTitle>, DuiResult::Loading},
      {u"width", NumberField<&Self::m_nWidth>, DuiResult::Loading},
      {u"height", NumberField<&Self::m_nHeight>, DuiResult::Loading},
      {u"min-width", NumberField<&Self::m_nMinWidth>, DuiResult::Loading},
      {u"min-height", NumberField<&Self::m_nMinHeight>, DuiResult::Loading},
      {u"Max_width", NumberField<&Self::m_nMaxWidth>, DuiResult::Loading},
      {u"Max_height", NumberField<&Self::m_nMaxHeight>, DuiResult::Loading},
      {u"resize",
       [](Self& self, const CString& text, BOOL) -> HRESULT {
         // An empty text fails and keeps the old setting. The style is applied at once because the
         // skin is loaded after WM_CREATE, which has applied it already with the earlier value.
         if (text.IsEmpty()) return E_FAIL;
         self.m_bResize = Number(text);
         self.ApplyResizeStyle();
         return S_OK;
       },
       DuiResult::Loading},
      {u"frame", DuiExpandedTextField<&Self::m_strFramePicture>, DuiResult::Loading},
      {u"framesize", NumberField<&Self::m_nFrameSize>, DuiResult::Loading},
      {u"width-lt", NumberField<&Self::m_nFrameWLT>, DuiResult::Loading},
      {u"height-lt", NumberField<&Self::m_nFrameHLT>, DuiResult::Loading},
      {u"width-rb", NumberField<&Self::m_nFrameWRB>, DuiResult::Loading},
      {u"height-rb", NumberField<&Self::m_nFrameHRB>, DuiResult::Loading},
      {u"bkimg", DuiExpandedTextField<&Self::m_strBkImg>, DuiResult::Loading},
      {u"crbk",
       [](Self& self, const CString& text, BOOL) {
         self.m_crlBackRef = ParseColorRef(text);
         // A separate flag, as every colour value, 0 included, is a possible choice; an empty text
         // withdraws it.
         self.m_bBackRefSet = !text.IsEmpty();
       },
       DuiResult::Loading},
      {u"crtransparent", [](Self& self, const CString& text, BOOL) { self.m_crlTransparent = ParseColorRef(text); },
       DuiResult::Loading},
      {u"img-ecm", NumberField<&Self::m_bImageUseECM>, DuiResult::Loading},
      {u"translucent",
       [](Self& self, const CString& text, BOOL) { self.m_nTranslucent = std::clamp(Number(text), 0, 255); },
       DuiResult::Loading},
      {u"img-shadow",
       [](Self& self, const CString& text, BOOL) { return self.m_shadow.SetImage(text, self.m_bImageUseECM); },
       DuiResult::Setter},
      {u"shadow-wlt", [](Self& self, const CString& text, BOOL) { self.m_shadow.edgeLeft = Number(text); },
       DuiResult::Loading},
      {u"shadow-hlt", [](Self& self, const CString& text, BOOL) { self.m_shadow.edgeTop = Number(text); },
       DuiResult::Loading},
      {u"shadow-wrb", [](Self& self, const CString& text, BOOL) { self.m_shadow.edgeRight = Number(text); },
       DuiResult::Loading},
      {u"shadow-hrb", [](Self& self, const CString& text, BOOL) { self.m_shadow.edgeBottom = Number(text); },
       DuiResult::Loading},
      {u"shadow-size", [](Self& self, const CString& text, BOOL) { self.m_shadow.size = Number(text); },
       DuiResult::Loading},
      {u"topmost", NumberField<&Self::m_bTopMost>, DuiResult::Loading},
      {u"wnd-drag", NumberField<&Self::m_bWndDrag>, DuiResult::Loading},
      {u"gravity", NumberField<&Self::m_nGravity>, DuiResult::Loading},
      {u"autoclose", NumberField<&Self::m_bAutoClose>, DuiResult::Loading},
      {u"func",
       [](Self& self, const CString& text, BOOL) {
         // Words add their bits and an unknown word is skipped, so a later "func" cannot clear
         // what an earlier one set. "function_dlg" stands for three of the flags and leaves
         // only_one out.
         DuiForEachBarWord(text, [&self](const CString& word) {
           if (word == u"auto_offset") self.m_uFuncFlags |= kDlgFuncAutoOffset;
           else if (word == u"only_one") self.m_uFuncFlags |= kDlgFuncOnlyOne;
           else if (word == u"custom_save") self.m_uFuncFlags |= kDlgFuncCustomSave;
           else if (word == u"amount_limit") self.m_uFuncFlags |= kDlgFuncAmountLimit;
           else if (word == u"function_dlg")
             self.m_uFuncFlags |= kDlgFuncAutoOffset | kDlgFuncCustomSave | kDlgFuncAmountLimit;
         });
       },
       DuiResult::Loading},
      {u"single-message", DuiExpandedTextField<&Self::m_strSingleMessage>, DuiResult::Loading},
      {u"focus-field", NumberField<&Self::m_bFocusField>, DuiResult::Loading},
  };
  return DuiSetAttribute<CDuiObject>(*this, kAttributes, name, value, loading);
}

// Only stores the value; OnInitDialog applies it, so it must be set before the window is created.
// An empty control name means the dialog itself. Entries are applied in order, so the last of two
// for one attribute stands.
void CDlgBase::SetControlValue(const CString& controlName, const CString& attribute, const CString& value) {
  m_vecControlValue.push_back({controlName, attribute, value});
}

// Copies the pointers, not the controls. ApplyControlValues hands them to the stack panel called
// name or deletes them, so the caller gives up ownership and must not put one control in two
// lists.
void CDlgBase::AddNamedControlList(const CString& name, const std::vector<CControlBase*>& controls) {
  m_vecNamedControlList.emplace_back(name, controls);
}

// Depth first: each control is tested before its descendants, and the plain controls before the
// areas, so the first of several equal names wins. The base lists are not searched. No entry is
// tested for null, so the lists must never hold one.
CControlBase* CDlgBase::GetControl(const CString& name) {
  for (auto* list : {&m_vecControl, &m_vecArea}) {
    for (CControlBase* control : *list) {
      if (control->GetName() == name) return control;
      if (CControlBase* found = control->GetControlByName(name)) return found;
    }
  }
  return nullptr;
}

// Looks at the list members themselves and not at their children, unlike GetControl: a named
// control nested in a base control is not found.
CControlBase* CDlgBase::GetBaseControl(const CString& name) {
  for (auto* list : {&m_vecBaseControl, &m_vecBaseArea}) {
    for (CControlBase* control : *list)
      if (control->GetName() == name) return control;
  }
  return nullptr;
}

CControlBase* CDlgBase::FindControlById(UINT id) {
  for (auto* list : {&m_vecControl, &m_vecArea}) {
    for (CControlBase* control : *list) {
      if (control->GetID() == id) return control;
      if (CControlBase* found = control->GetControlById(id)) return found;
    }
  }
  return nullptr;
}

CControlBase* CDlgBase::FindBaseControlById(UINT id) {
  for (auto* list : {&m_vecBaseControl, &m_vecBaseArea}) {
    for (CControlBase* control : *list)
      if (control->GetID() == id) return control;
  }
  return nullptr;
}

BOOL CDlgBase::IsHideLite() {
  return ::GetPrivateProfileIntW(u"SYS", u"HIDE_LITE", 0, m_strUserSettingsFile) == 1;
}

void CDlgBase::TestMainThread() {
  if (::GetCurrentThreadId() != m_dwOwnerThread) DuiSystem::LogEvent(4, u"TestMainThread failed");
}

// Takes the pointer out of the lists and deletes nothing; the control is compared by address only.
// The change must be noted at the end: the tick plan keeps raw control pointers that hold only
// while the epoch stands, and the next tick would otherwise call a control that is gone.
void CDlgBase::OnControlDestroyed(CControlBase* control) {
  if (!control) return;
  // The mouse, focus, capture and dragged controls are weak references and
  // already read null; the lists own their controls and are kept here.
  m_tooltip.ForgetGoneOwner();
  for (auto* list : {&m_vecControl, &m_vecArea, &m_vecBaseControl, &m_vecBaseArea})
    list->erase(std::remove(list->begin(), list->end(), control), list->end());
  DuiNoteControlTreeChanged();
}

// ---- building --------------------------------------------------------------

BOOL CDlgBase::OnInitDialog() {
  CDialog::OnInitDialog();
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);

  DuiSystem* dui = DuiSystem::Instance();
  DuiXmlDocument document;
  // The file goes first and the inline text is the fallback when there is no file name or the load
  // fails. The dialog's element is the one named after m_strClassName.
  bool parsed = !m_strXmlFile.IsEmpty() && dui->LoadXmlFile(document, m_strXmlFile);
  if (!parsed && !m_strXmlContent.IsEmpty()) parsed = static_cast<bool>(document.LoadString(m_strXmlContent));
  const DuiXmlNode root = parsed ? document.Child(m_strClassName) : DuiXmlNode();
  if (root.IsValid()) {
    Load(root);
    SetRect(CRect(0, 0, m_nWidth, m_nHeight));
  } else if (!m_strXmlFile.IsEmpty() || !m_strXmlContent.IsEmpty()) {
    DuiSystem::LogEvent(4, u"Dialog %s: no \"%s\" element could be loaded; the dialog has no controls",
                        m_strXmlFile.GetString(), m_strClassName.GetString());
  }
  // After Load, so the caller's values replace the skin's, and before the scaling below, so they
  // count in 96-dpi units too.
  ApplyDialogValues();

  // An explicit minimum height stands on its own; only a missing minimum
  // width takes the initial size for both.
  if (m_nMinWidth < 1) {
    m_nMinWidth = m_nWidth;
    if (m_nMinHeight < 1) m_nMinHeight = m_nHeight;
  }
  SetWindowText(m_strTitle);
  CreateDialogFont();

  if (m_nWidth < 1 || m_nHeight < 1) {
    CRect current;
    GetWindowRect(&current);
    DuiSystem::LogEvent(4, u"Dialog %s has no size (%d x %d); it keeps %d x %d", m_strXmlFile.GetString(), m_nWidth,
                        m_nHeight, current.Width(), current.Height());
    // Lengths below are scaled again, so go back to 96-dpi units.
    int h = 96, v = 96;
    DuiGetDpi(h, v);
    // At 144 dpi a window 600 pixels wide gives 600 * 96 / 144 = 400, which the scaling below
    // turns into 600 again.
    if (m_nWidth < 1) m_nWidth = std::max(1, ::MulDiv(current.Width(), 96, h));
    if (m_nHeight < 1) m_nHeight = std::max(1, ::MulDiv(current.Height(), 96, v));
    if (m_nMinWidth < 1) m_nMinWidth = m_nWidth;
    if (m_nMinHeight < 1) m_nMinHeight = m_nHeight;
  }
  // Every length of the skin is drawn for 96 dpi; the tracking limits scale
  // with the size they limit.
  DuiDpiScaleSize(m_nWidth, m_nHeight);
  DuiDpiScaleSize(m_nMinWidth, m_nMinHeight);
  DuiDpiScaleSize(m_nMaxWidth, m_nMaxHeight);
  // The window stays hidden while it is built; ShowWindow further down shows it at its final size.
  const UINT sizeFlags = SWP_NOMOVE | SWP_NOACTIVATE | SWP_HIDEWINDOW;
  HWND insertAfter = m_bTopMost ? HWND_TOPMOST : HWND_TOP;
  ::SetWindowPos(m_hWnd, insertAfter, 0, 0, m_nWidth, m_nHeight, sizeFlags);

  // The real client size must be in m_rc before any control is created, since a control resolves
  // its position against the parent's rectangle.
  CRect client;
  GetClientRect(&client);
  m_rc = client;
  if (root.IsValid()) {
    const DuiXmlNode base = root.Child(u"base");
    if (base.IsValid()) CreateChildren(base, m_vecBaseControl, m_vecBaseArea);
    // Without a body element a frame picture is still wanted, and the invalid node makes
    // LoadBodyControls stop after the frame.
    const DuiXmlNode body = root.Child(u"body");
    if (body.IsValid()) LoadBodyControls(client, body);
    else if (!m_strFramePicture.IsEmpty()) LoadBodyControls(client, DuiXmlNode());
  }
  // Values are matched by control name, so all controls must exist by now.
  ApplyControlValues();
  // The controls came after the window's size; the maximise button gets its
  // look now rather than at the next size change.
  UpdateMaxButton();

  // Trades the taskbar button for a tool window, which has none.
  if (!m_bAppWin) ModifyStyleEx(WS_EX_APPWINDOW, WS_EX_TOOLWINDOW);
  LoadBackgroundImage();
  PlaceByGravity();

  MONITORINFO primary{};
  primary.cbSize = sizeof(primary);
  ::GetMonitorInfoW(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &primary);
  const int workWidth = primary.rcWork.right - primary.rcWork.left;
  const int workHeight = primary.rcWork.bottom - primary.rcWork.top;
  bool fitted = false;
  // A dialog 1200 high on a work area of 1040 is cut to 1040. PlaceByGravity then has to run
  // again, as its first placement used the larger size.
  if (m_nWidth > workWidth) {
    m_nWidth = workWidth;
    fitted = true;
  }
  if (m_nHeight > workHeight) {
    m_nHeight = workHeight;
    fitted = true;
  }
  // The minimums go first: the size change below is raised to them.
  m_nMinWidth = std::min(m_nMinWidth, workWidth);
  m_nMinHeight = std::min(m_nMinHeight, workHeight);
  if (fitted) {
    ::SetWindowPos(m_hWnd, insertAfter, 0, 0, m_nWidth, m_nHeight, sizeFlags);
    PlaceByGravity();
  }

  ShowWindow(m_bActivate ? SW_SHOW : SW_SHOWNOACTIVATE);
  m_shadow.Create(m_hWnd);

  m_uTimerAnimation = AddDuiTimer(30, CString(), 0);
  m_tooltip.Create(m_hWnd);
  m_bInit = TRUE;
  if (CDuiHandler* handler = m_pDuiHandler) handler->OnInit();
  dui->DialogInitialized(this);
  // FALSE tells the dialog manager to leave the keyboard focus alone, so a dialog shown without
  // activation does not take it.
  return m_bActivate != 0;
}

// Starts from the stock GUI font and replaces face, height and weight. lfFaceName has 32 places,
// so 31 characters are copied at most and the cleared array supplies the terminator.
void CDlgBase::CreateDialogFont() {
  LOGFONTW font{};
  ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font);
  const CString face = DuiSystem::Instance()->GetDefaultFont(CString());
  const int length = std::min(face.GetLength(), 31);
  std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), u'\0');
  for (int i = 0; i < length; ++i) font.lfFaceName[i] = face[i];
  int h = 96, v = 96;
  DuiGetDpi(h, v);
  // Ten points at 72 to the inch: -13 at 96 dpi and -20 at 144. The minus sign asks for character
  // height rather than cell height.
  font.lfHeight = -::MulDiv(10, v, 72);
  font.lfWeight = 600;
  m_font.DeleteObject();
  m_font.CreateFontIndirect(&font);
}

// Handles the entries without a control name. Text that is no number makes the width or height 0,
// and OnInitDialog then falls back to the window's current size.
void CDlgBase::ApplyDialogValues() {
  for (const ControlValue& value : m_vecControlValue) {
    if (!value.control.IsEmpty()) continue;
    if (value.attribute == u"width") {
      m_nWidth = Number(value.value);
      SetRect(CRect(0, 0, m_nWidth, m_nHeight));
    } else if (value.attribute == u"height") {
      m_nHeight = Number(value.value);
      SetRect(CRect(0, 0, m_nWidth, m_nHeight));
    } else if (value.attribute == u"min-width") {
      m_nMinWidth = Number(value.value);
    } else if (value.attribute == u"min-height") {
      m_nMinHeight = Number(value.value);
    } else {
      SetAttribute(value.attribute, value.value, TRUE);
    }
  }
}

// Handles the entries with a control name: a body control is preferred to a base control of the
// same name, and a name that matches neither is skipped silently.
void CDlgBase::ApplyControlValues() {
  for (const ControlValue& value : m_vecControlValue) {
    if (value.control.IsEmpty()) continue;
    CControlBase* control = GetControl(value.control);
    if (!control) control = GetBaseControl(value.control);
    if (!control) continue;
    if (value.attribute == u"show") {
      control->SetVisible(Number(value.value));
    } else if (value.attribute == u"title") {
      if (auto* font = dynamic_cast<CControlBaseFont*>(control)) font->SetTitle(value.value);
      else control->SetAttribute(value.attribute, value.value, TRUE);
    } else if (value.attribute == u"value" && control->MatchClassName(u"combobox")) {
      // The combo box sets the matching item itself when it reads "value".
      control->SetAttribute(value.attribute, value.value, TRUE);
    } else {
      control->SetAttribute(value.attribute, value.value, TRUE);
    }
  }
  // Named control lists go to a stack panel, which takes them over; a list
  // whose panel is missing is deleted here rather than left to nobody.
  for (auto& [name, controls] : m_vecNamedControlList) {
    CControlBase* panel = GetControl(name);
    if (!panel) panel = GetBaseControl(name);
    IDuiControlList* target = panel ? dynamic_cast<IDuiControlList*>(panel) : nullptr;
    for (CControlBase* control : controls) {
      if (!control) continue;
      if (target) target->AddListedControl(control, m_hWnd);
      else delete control;
    }
    if (target) target->ArrangeItems();
    else DuiSystem::LogEvent(2, u"Dialog %s: no stack panel \"%s\" for its control list", m_strXmlFile.GetString(),
                             name.GetString());
    // The pointers now belong to the panel or are deleted; kept, they could be used a second time.
    controls.clear();
  }
}

void CDlgBase::CreateChildren(const DuiXmlNode& node, std::vector<CControlBase*>& controls,
                              std::vector<CControlBase*>& areas) {
  DuiSystem* dui = DuiSystem::Instance();
  dui->EnumXmlChildren(node, [&](const DuiXmlNode& child) {
    const CString tag = child.GetName();
    CControlBase* control = dui->CreateControlByName(tag, m_hWnd, this);
    // An unknown tag loses its whole subtree, as nothing below it is loaded; its siblings are
    // still created.
    if (!control) {
      DuiSystem::LogEvent(2, u"Dialog %s: no control for tag \"%s\"", m_strXmlFile.GetString(), tag.GetString());
      return;
    }
    control->Load(child);
    if (control->MatchClassName(u"area")) areas.push_back(control);
    else controls.push_back(control);
    // Makes the tick plan rebuild, since this control is not in it yet; it also wakes a resting
    // tick.
    DuiNoteControlTreeChanged();
  });
}

void CDlgBase::LoadBodyControls(const CRect&, const DuiXmlNode& body) {
  if (!m_strFramePicture.IsEmpty()) {
    // The frame is a picture control ("img") over the whole client area: a
    // control library's when one has the tag, else the dialog's own.
    CControlBase* frame = DuiSystem::Instance()->CreateControlByName(u"img", m_hWnd, this);
    if (!frame) frame = new CDlgFramePicture(m_hWnd, this);
    frame->SetID(DUI_ID_FRAME);
    frame->SetAttribute(u"image", m_strFramePicture, TRUE);
    CString number;
    // The left width alone picks the mode: not zero means four separate borders, zero means one
    // frame size, and a height-lt of 8 is then ignored.
    if (m_nFrameWLT != 0) {
      frame->SetAttribute(u"mode", u"mid", TRUE);
      const std::pair<const char16_t*, int> borders[] = {
          {u"width-lt", m_nFrameWLT}, {u"height-lt", m_nFrameHLT}, {u"width-rb", m_nFrameWRB}, {u"height-rb", m_nFrameHRB}};
      for (const auto& [name, value] : borders) {
        number.Format(u"%d", value);
        frame->SetAttribute(name, number, TRUE);
      }
    } else {
      frame->SetAttribute(u"mode", u"frame", TRUE);
      number.Format(u"%d", m_nFrameSize);
      frame->SetAttribute(u"framesize", number, TRUE);
    }
    frame->SetAttribute(u"pos", u"0,0,-0,-0", TRUE);
    m_vecBaseArea.push_back(frame);
  }
  if (body.IsValid()) CreateChildren(body, m_vecControl, m_vecArea);
}

// ---- layout JSON -----------------------------------------------------------

void CDlgBase::SaveToJson(rapidjson::Value& value, DuiJsonAllocator& allocator) {
  if (!value.IsObject()) value.SetObject();
  const std::string xml = platform::WideToAnsi(m_strXmlFile.View(), CP_THREAD_ACP);
  // The allocator makes the value copy the characters, which xml frees on return.
  rapidjson::Value text(xml.c_str(), static_cast<rapidjson::SizeType>(xml.size()), allocator);
  // AddMember does not look for an equal name, so an existing member is assigned to instead;
  // saving twice leaves one "xml".
  if (value.HasMember("xml")) value["xml"] = text;
  else value.AddMember("xml", text, allocator);
  for (CControlBase* control : m_vecControl) control->SaveToJson(value, allocator);
  if (CDuiHandler* own = m_pDuiHandler) {
    rapidjson::Value handler;
    own->SaveToJson(handler, allocator);
    // A handler that wrote nothing leaves the value null, and no member is made.
    if (handler.IsObject()) {
      if (value.HasMember("handler")) value["handler"] = handler;
      else value.AddMember("handler", handler, allocator);
    }
  }
}

void CDlgBase::LoadFromJson(const rapidjson::Value& value) {
  if (!value.IsObject()) return;
  for (CControlBase* control : m_vecControl) control->LoadFromJson(value);
  CDuiHandler* own = m_pDuiHandler;
  if (!own) return;
  const auto it = value.FindMember("handler");
  if (it != value.MemberEnd() && it->value.IsObject()) own->LoadFromJson(it->value);
}

// ---- timers and tasks ------------------------------------------------------

void CDlgBase::OnTimer(UINT id, const CString& name) { DuiSystem::Instance()->CallDuiHandlerTimer(id, name); }

void CDlgBase::OnTimer(UINT id) {
  // WM_DESTROY sets m_uTimerAnimation to 0, so an id of 0 must be refused on its own or it would
  // match.
  if (id == 0 || id != m_uTimerAnimation) return;
  // A control's tick may delete this dialog. The reference is on the stack, so it can be asked
  // after Run when no member may be touched.
  const DuiWeakRef<CDuiObject> self(this);
  if (!m_tickPlan.IsIdle()) {
    // Each base control and then each body control gets its tick.
    const std::vector<CControlBase*>* const lists[] = {&m_vecBaseControl, &m_vecControl};
    m_tickPlan.Run(lists, 2, self);
    if (!self) return;
  }
  // Nothing left to tick (a hidden dialog, an idle window, a fade that
  // ended): the timer rests until a control comes, goes or asks.
  if (m_tickPlan.HasNothingToTick()) DuiRestTickUntilTreeChange(self, *this, id);
}

// wParam carries the task with one reference, lParam its manager. Without a manager the task is
// released unrun. A non-zero result is reported as kTaskDoneResult, zero as kTaskDoneOk.
LRESULT CDlgBase::RunUITask(WPARAM wParam, LPARAM lParam) {
  auto* task = reinterpret_cast<DuiFrame::IBaseTask*>(wParam);
  if (!task) return 0;
  LRESULT result = 0;
  if (lParam != 0) {
    auto* manager = reinterpret_cast<DuiFrame::DuiTaskMgr*>(lParam);
    result = task->Run(manager);
    task->OnTaskDone(manager, result ? DuiFrame::kTaskDoneResult : DuiFrame::kTaskDoneOk);
  }
  task->Release();
  return result;
}

void CDlgBase::ReleaseUITask(DuiFrame::IBaseTask* task, DuiFrame::DuiTaskMgr* manager, int status) {
  if (!task) return;
  task->OnTaskDone(manager, status);
  task->Release();
}

void CDlgBase::DropQueuedTasks() {
  // Tasks posted to this window and not yet run would be lost with it, each
  // holding a reference; they are told they were dropped and released.
  MSG msg;
  while (::PeekMessageW(&msg, m_hWnd, WM_DUI_UI_TASK, WM_DUI_UI_TASK, PM_REMOVE))
    ReleaseUITask(reinterpret_cast<DuiFrame::IBaseTask*>(msg.wParam),
                  reinterpret_cast<DuiFrame::DuiTaskMgr*>(msg.lParam), DuiFrame::kTaskDropped);
  // lParam of this message points to a heap object, which nobody would free once the message is
  // gone.
  while (::PeekMessageW(&msg, m_hWnd, WM_DUI_SKIN_CHOICE, WM_DUI_SKIN_CHOICE, PM_REMOVE))
    delete reinterpret_cast<DuiSkinChoice*>(msg.lParam);
}

void CDlgBase::OnRepaintAll() {
  UpdateAllControls();
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
  ::UpdateWindow(m_hWnd);
  // GetWindow walks the direct children only; UpdateWindow sends each its WM_PAINT now rather than
  // when the queue runs dry.
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    ::InvalidateRect(child, nullptr, TRUE);
    ::UpdateWindow(child);
  }
}

void CDlgBase::PostNcDestroy() {
  if (!m_bDeleteWhenDestroyed) return;
  // Cleared first, as the deletion below runs the destructor. When nothing else owns it the dialog
  // deletes itself, and no member may be used afterwards.
  m_bDeleteWhenDestroyed = FALSE;
  DuiSystem* dui = DuiSystem::GetInstancePtr();
  // A listed dialog is deleted by the runtime; one the framework made but
  // never listed has nobody else to delete it.
  if (!dui || !dui->RemoveDuiDialog(this)) delete this;
}

// ---- the message switch ----------------------------------------------------

LRESULT CDlgBase::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // What the handlers delete while this message runs is freed after it.
  const DuiMessageTurn turn;
  // The macros keep the sign: a low word of 0xFFF6 is x = -10, which occurs left of the primary
  // screen. Client mouse messages give client coordinates, but WM_NCHITTEST and WM_MOUSEWHEEL give
  // screen ones.
  const CPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  switch (msg) {
    case WM_CREATE:
      // The user data set below holds a CDuiObject pointer, not a CDlgBase one; the two addresses
      // can differ, so a reader must cast it back to CDuiObject first.
      ApplyResizeStyle();
      ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<CDuiObject*>(this)));
      return CDialog::WindowProc(msg, wParam, lParam);
    case WM_DESTROY:
      // These steps run before CDialog sees the message, while the handle is still valid: queued
      // tasks are looked up by it.
      RemoveAllDuiTimer();
      m_uTimerAnimation = 0;
      CloseDlgPopup();
      DropQueuedTasks();
      if (DuiSystem* dui = DuiSystem::GetInstancePtr()) dui->UnregisterShownDialog(this);
      CBackBuffer::WindowGone(m_hWnd);
      return CDialog::WindowProc(msg, wParam, lParam);
    case WM_SETFOCUS: return 0;
    case WM_ACTIVATE: {
      // Handlers run by the activation may delete the dialog, so OnActivateChanged is called only
      // while it lives.
      const DuiWeakRef<CDlgBase> alive(this);
      const LRESULT result = CDialog::WindowProc(msg, wParam, lParam);
      if (alive) OnActivateChanged(LOWORD(wParam));
      return result;
    }
    // Non-zero says the background is done, so Windows does not fill it before WM_PAINT.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return OnPaint();
    case WM_QUERYDRAGICON: return reinterpret_cast<LRESULT>(m_hIcon);
    case WM_DUI_UI_TASK: return RunUITask(wParam, lParam);
    case WM_DUI_REPAINT_ALL: OnRepaintAll(); return 0;
    case WM_NCHITTEST: return OnNcHitTest(point);
    case WM_NCCALCSIZE: return OnNcCalcSize(wParam, lParam);
    case WM_NCPAINT: return OnNcPaint(wParam, lParam);
    case WM_NCACTIVATE: return OnNcActivate(static_cast<BOOL>(wParam));
    case WM_NCLBUTTONDBLCLK: return OnNcLButtonDblClk(wParam, lParam);
    case WM_SIZE: {
      const LRESULT result = CDialog::WindowProc(msg, wParam, lParam);
      OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
      return result;
    }
    case WM_GETMINMAXINFO: return OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
    case WM_WINDOWPOSCHANGING: return OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(lParam));
    case WM_DISPLAYCHANGE: return OnDisplayChange(wParam, lParam);
    case WM_MOUSEACTIVATE: return OnMouseActivate(wParam, lParam);
    case WM_CLOSE: DoCloseWindow(); return 0;
    case WM_ENDSESSION:
      // wParam is zero when the session end was called off; then there is nothing to do.
      if (wParam) OnSessionEnd();
      return 0;
    case WM_DUI_SKIN_CHOICE: return OnSkinChoice(wParam, lParam);
    case WM_DUI_TRAY_ICON: return OnTrayIcon(lParam);
    case WM_DUI_END: return OnEndCommand(wParam);
    case WM_DUI_RELEASE: return OnRelease();
    case WM_DUI_PLACE_FOCUS: return OnPlaceFocus();
    case WM_MOUSEMOVE: return OnMouseMove(static_cast<UINT>(wParam), point);
    case WM_MOUSELEAVE: return OnMouseLeave();
    case WM_MOUSEHOVER: return 0;
    case WM_LBUTTONDOWN: return OnLButtonDown(static_cast<UINT>(wParam), point);
    case WM_LBUTTONUP: return OnLButtonUp(static_cast<UINT>(wParam), point);
    case WM_LBUTTONDBLCLK: return OnLButtonDblClk(static_cast<UINT>(wParam), point);
    case WM_RBUTTONDOWN: return OnRButtonDown(static_cast<UINT>(wParam), point);
    case WM_RBUTTONUP: return OnRButtonUp(static_cast<UINT>(wParam), point);
    case WM_RBUTTONDBLCLK: return OnRButtonDblClk(static_cast<UINT>(wParam), point);
    case WM_MOUSEWHEEL:
      return OnMouseWheel(GET_KEYSTATE_WPARAM(wParam), GET_WHEEL_DELTA_WPARAM(wParam), point);
    case WM_CAPTURECHANGED: return OnCaptureChanged();
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      // LOWORD is the repeat count and HIWORD the key flags. A key the dialog did not handle goes
      // on to CDialog.
      const LRESULT handled = OnKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
      return handled ? 0 : CDialog::WindowProc(msg, wParam, lParam);
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      const LRESULT handled = OnKeyUp(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
      return handled ? 0 : CDialog::WindowProc(msg, wParam, lParam);
    }
    case WM_DROPFILES: return OnDropFiles(reinterpret_cast<HDROP>(wParam));
    case WM_IME_COMPOSITION:
      return HandImeResultToFocus(lParam) ? 0 : CDialog::WindowProc(msg, wParam, lParam);
    default:
      // The message number comes from a function call, so it cannot be a case label.
      if (msg == GetDuiApplicationMessage()) return OnApplicationMessage(wParam, lParam);
      return CDialog::WindowProc(msg, wParam, lParam);
  }
}
