/*
 * Draws a toolbar button and turns a press on it into a control drag run by the parent dialog. The
 * attributes fill the window content, the div and the type; the press completes the content's
 * placeholders, records the div in the instructions file and hands everything to the dialog. Mouse
 * moves then go through the base class with its own dragging switched off. The picture is kept as
 * a row of frames in m_memDC, one per state, and copied from there on each drawing.
 */
#include "dui/controls/function_button.h"

#include <string>

#include "dui/controls/xml_escape.h"
#include "dui/core/dlg_base.h"
#include "dui/core/draw_helpers.h"
#include "dui/core/dui_attributes.h"
#include "dui/core/dui_system.h"
#include "dui/core/dui_weak_ref.h"
#include "foundation/window_page_code.h"
#include "platform/base/ini.h"
#include "platform/base/utf.h"
#include "platform/base/wstring.h"

namespace {

constexpr const char16_t* kInstructionsSection = u"Toolbar";
constexpr DWORD kBadgeColor = 0xFFFF0000;
constexpr int kBadgeSize = 8;

}  // namespace

CFunctionButton::CFunctionButton(HWND hWnd, CDuiObject* parent) : CTextButton(hWnd, parent) {}
CFunctionButton::~CFunctionButton() = default;

CControlBase* CFunctionButton::CheckAndNew(LPCWSTR tag, HWND hWnd, CDuiObject* parent) {
  return DuiCreateControl<CFunctionButton>(tag, hWnd, parent);
}

BOOL CFunctionButton::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"funcbtn" || CTextButton::MatchClassName(name);
}
LPCWSTR CFunctionButton::GetClassName() { return u"funcbtn"; }
LPCWSTR CFunctionButton::GetBaseClassName() { return CTextButton::GetClassName(); }

CString CFunctionButton::InstructionsFile() {
  return DuiSystem::GetExePath() + u"USER\\UPDATE\\User_Instructions.Ini";
}

HRESULT CFunctionButton::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CFunctionButton;
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"crline", [](Self& self, const CString& text, BOOL) { self.m_clrLine = ParseColor(text); }, DuiResult::One},
      {u"xml", [](Self& self, const CString& text, BOOL) { self.OnAttributeXml(text); }, DuiResult::Loading},
      {u"div",
       [](Self& self, const CString& text, BOOL) {
         self.m_strDiv = text;
         if (text.IsEmpty()) return;
         // The div is the key in the instructions file, so buttons with the same div share one
         // record. An "isnew" attribute applied after this one overrides what the file said.
         WCHAR used[2048] = {};
         ::GetPrivateProfileStringW(kInstructionsSection, text, u"", used, 2048, InstructionsFile());
         if (CString(used) == u"1") self.m_bIsNew = FALSE;
       },
       DuiResult::Loading},
      {u"type",
       [](Self& self, const CString& text, BOOL) {
         self.m_strType = text;
         self.ParseDuiString(self.m_strType);
       },
       DuiResult::One},
      {u"isnew", DuiBoolField<&Self::m_bIsNew>, DuiResult::One},
  };
  return DuiSetAttribute<CTextButton>(*this, kAttributes, name, value, loading);
}

// Takes the content either as a window name (after "win:") or as the text of a configured file.
// When the file is unknown or can't be read, the earlier content and m_bContentIsXml stay as they
// were, so the two always match.
void CFunctionButton::OnAttributeXml(const CString& value) {
  CString window;
  if (DuiTakePrefix(value, u"win:", window)) {
    m_strWindowContent = window;
    m_bContentIsXml = false;
    return;
  }
  DuiSystem* dui = DuiSystem::Instance();
  const CString file = dui->GetConfig(value);
  if (file.IsEmpty()) return;
  std::string bytes;
  if (dui->HasSkinArchive()) {
    DWORD size = 0;
    // The archive's data is copied and not freed here, unlike the buffer of the other branch,
    // which this method owns and must release with delete[].
    const BYTE* data = dui->LoadZipFile(file, size);
    if (!data) return;
    bytes.assign(reinterpret_cast<const char*>(data), size);
  } else {
    BYTE* buffer = nullptr;
    DWORD size = 0;
    if (!dui->LoadFileToBuffer(file, buffer, size)) return;
    bytes.assign(reinterpret_cast<const char*>(buffer), size);
    delete[] buffer;
  }
  // The file's bytes are read as UTF-8, whatever encoding its XML declaration names.
  m_strWindowContent = CString(platform::Utf8ToUtf16(bytes));
  m_bContentIsXml = true;
}

// Works on the stored content itself, so the title and div of the first press stay in it; later
// presses find no placeholder left. The flag from OnAttributeXml picks the form: in XML text a
// title "R&D" has to go in escaped or the text would no longer parse, while a window name takes it
// as it is.
void CFunctionButton::ReplacePlaceholders() {
  const CString title = m_bContentIsXml ? EscapeXml(m_strTitle) : m_strTitle;
  const CString div = m_bContentIsXml ? EscapeXml(m_strDiv) : m_strDiv;
  m_strWindowContent.Replace(u"${TITLE}", title);
  m_strWindowContent.Replace(u"${DIV}", div);
}

BOOL CFunctionButton::OnLButtonDown(UINT flags, CPoint point) {
  // Must come before the page code is worked out and the drag starts, as both take the finished
  // content.
  ReplacePlaceholders();
  // Written on every press: the file may have been reset meanwhile.
  if (!m_strDiv.IsEmpty())
    ::WritePrivateProfileStringW(kInstructionsSection, m_strDiv, u"1", InstructionsFile());
  m_bIsNew = FALSE;
  const CString pageCode = GetWindowPageCode(m_strWindowContent, &DuiSystem::IsSwitchOn);
  if (CDlgBase* dialog = GetParentDialog()) {
    // The start point is set first, so that the drag begins with this press's point and not an
    // earlier one.
    dialog->SetDragStartPoint(point);
    dialog->StartDragControl(this, m_strWindowContent, m_strDiv, m_strType, pageCode);
  }
  return CTextButton::OnLButtonDown(flags, point);
}

BOOL CFunctionButton::OnMouseMove(UINT flags, CPoint point) {
  // The button never moves itself: the dialog's control drag carries it.
  const BOOL drag = m_bDragEnable;
  m_bDragEnable = FALSE;
  // The move messages may lead a handler to delete the button.
  const DuiWeakRef<CFunctionButton> alive(this);
  const BOOL result = CTextButton::OnMouseMove(flags, point);
  // Once the button is gone no member may be touched, not even to put m_bDragEnable back.
  if (!alive) return result;
  m_bDragEnable = drag;
  // While the button is held, the press point follows the pointer, as long as that stays inside
  // the parent's rectangle.
  if (m_bMouseDown && ParentRect().PtInRect(point)) {
    m_ptMouseDown = point;
    UpdateControl(TRUE);
  }
  return result;
}

void CFunctionButton::SetControlRect(const CRect& rect) { m_rc = rect; }

void CFunctionButton::DrawControl(CDC& dc, CRect) {
  const int width = m_rc.Width();
  const int height = m_rc.Height();
  if (width <= 0 || height <= 0) return;
  // The frames are redrawn only while m_bUpdate is clear and PrepareFrames succeeds; otherwise the
  // drawing goes straight to BlitState.
  if (!m_bUpdate && PrepareFrames(dc, width, height)) {
    DWORD colors[kFrames];
    ResolveStateColors(colors);
    Gdiplus::Graphics graphics(m_memDC.m_hDC);
    Gdiplus::FontFamily family(m_strFont.GetString());
    Gdiplus::Font font(&family, RealOf(m_nFontWidth), m_fontStyle, Gdiplus::UnitPixel);
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
    Gdiplus::StringFormat format;
    MakeTitleFormat(format);
    // A title too wide for the button is cut off at the frame's edge by the clip, without an
    // ellipsis.
    format.SetTrimming(Gdiplus::StringTrimmingNone);
    Gdiplus::SolidBrush line{Gdiplus::Color(m_clrLine.GetColor())};
    for (int frame = 0; frame < kFrames; ++frame) {
      // The frames lie side by side: at a width of 80, frame 1 starts at x = 80. The clip keeps a
      // long title from running into the next frame.
      const int x = frame * width;
      ClipToFrame(graphics, frame, width, height);
      Gdiplus::SolidBrush brush{Gdiplus::Color(colors[frame])};
      DrawBarredTitle(graphics, font, format, line, brush, x, width, height);
    }
    if (m_bIsNew) {
      // The badge: the normal frame only, so hovering a new function hides it
      // (past a title wider than the button it falls outside that frame).
      ClipToFrame(graphics, 0, width, height);
      graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
      const CSize title = MeasureTextBounds(font, &format, m_strTitle);
      Gdiplus::SolidBrush red{Gdiplus::Color(kBadgeColor)};
      // The badge stands 2 pixels right of the title at the top edge: a title 40 pixels wide puts
      // it at x 42 to 50.
      graphics.FillEllipse(&red, title.cx + 2, 0, kBadgeSize, kBadgeSize);
    }
  }
  BlitState(dc, width, height);
}
