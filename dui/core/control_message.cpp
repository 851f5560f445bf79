// Input dispatch down the control tree, the numbered messages sent up, the
// handler walk and the click actions.
#include "dui/core/control_message.h"

#include <algorithm>
#include <vector>

#include "dui/core/control_base.h"
#include "dui/core/dlg_base.h"
#include "dui/core/dui_delete_later.h"
#include "dui/core/dui_system.h"
#include "dui/core/parent_walk.h"
#include "platform/user/user.h"

namespace {

// Built on first use, so it exists even when another file's static initialiser installs services.
// The pointers start null, which is why callers test one before calling it.
DuiControlServices& Services() {
  static DuiControlServices services;
  return services;
}

// Where content meets a pointer that an anchored child covers: outside any
// control, also after nested containers add their scroll offsets, and far
// enough from the int limits that arithmetic on it cannot overflow.
constexpr int kNowhere = -0x100000;

// Where `child` meets the pointer at `original` (the container's view) and
// `transformed` (through its TransformPoint): an anchored child in the
// view, the content in scrolled co-ordinates, nowhere while `cover` (the
// anchored child under the pointer) lies over it.
CPoint ChildPoint(CControlBase* child, CPoint original, CPoint transformed, CControlBase* cover = nullptr) {
  // Tested before the cover, so an anchored child gets the real point even where another anchored
  // child overlaps it.
  if (child->IsViewAnchored()) return original;
  if (cover && cover != child) return CPoint(kNowhere, kNowhere);
  return transformed;
}

// The point must already be in the child's co-ordinates, as ChildPoint gives them. A hidden,
// disabled or non-responding child does not take the press, which then falls to whatever lies
// beneath it.
bool TakesPress(CControlBase* child, CPoint point) {
  return child->PtInControl(point) && child->IsControlVisible() && !child->GetDisable() && child->GetResponse();
}

// Compares addresses without following them, so it may be asked about a control that has already
// been deleted.
bool Listed(const std::vector<CControlBase*>& list, const CControlBase* control) {
  return std::find(list.begin(), list.end(), control) != list.end();
}

// A null handle counts as usable; what fails is a handle whose window has been destroyed.
bool WindowUsable(HWND hwnd) { return hwnd == nullptr || ::IsWindow(hwnd); }

}  // namespace

// rest is written on a match only. A text shorter than the prefix does not match, and a text equal
// to it matches with an empty rest.
bool DuiTakePrefix(const CString& text, LPCWSTR prefix, CString& rest) {
  const std::u16string_view view = text.View();
  const std::u16string_view p(prefix);
  if (view.substr(0, p.size()) != p) return false;
  rest = CString(view.substr(p.size()));
  return true;
}

bool DuiIsWebOrMailAddress(const CString& target) {
  for (const char16_t* scheme : {u"http://", u"https://", u"mailto:"}) {
    const int length = CString(scheme).GetLength();
    if (target.GetLength() > length && target.Left(length).CompareNoCase(scheme) == 0) return true;
  }
  return false;
}

bool DuiAcceptLinkAction(const CString& target, const CString& source) {
  if (DuiIsWebOrMailAddress(target)) return true;
  DuiSystem::LogEvent(4, u"%s: link: refused, %s is not a web or mail address", source.GetString(),
                      target.GetString());
  return false;
}

// Replaces the whole set. An installer that adds a few services has to start from a copy of
// GetDuiControlServices, or it clears those set before.
void SetDuiControlServices(const DuiControlServices& services) { Services() = services; }
const DuiControlServices& GetDuiControlServices() { return Services(); }

BOOL ParseRunCommand(const CString& text, DuiRunCommand& out) {
  // Clears what an earlier call left. On FALSE the path stays empty, but the flags and parameters
  // may already be filled, so callers go by the result.
  out = DuiRunCommand{};
  CString command = text;
  // Lowers the whole text, the parameters included, so a program started this way cannot be given
  // upper-case arguments from the action text.
  command.MakeLower();
  if (command.IsEmpty()) return FALSE;
  CString rest;
  if (DuiTakePrefix(command, u"admin@", rest)) {
    out.elevate = TRUE;
    command = rest;
  }
  const int amp = command.Find(u'&');
  // In tool.exe& the sign stands at index 8 of 9 characters, so wait is set and the text is cut
  // back to tool.exe.
  if (amp >= 0 && amp == command.GetLength() - 1) {
    out.wait = TRUE;
    command.Truncate(amp);
  }
  // Text from the lookup is not lowered again and its start is not tested for admin@, but
  // {platpath} and the bar are still handled below.
  if (command.Find(u".exe") < 0) command = DuiSystem::Instance()->GetString(command);
  const CString folder = DuiSystem::GetExePath();  // ends with '\'
  if (DuiTakePrefix(command, u"{platpath}", rest)) {
    if (rest.GetLength() > 0 && (rest[0] == u'\\' || rest[0] == u'/')) rest = rest.Mid(1);
    command = folder + rest;
  }
  // The first bar splits; later ones stay in the parameters.
  const int bar = command.Find(u'|');
  CString path = bar >= 0 ? command.Left(bar) : command;
  if (bar >= 0) out.parameters = command.Mid(bar + 1);
  path.Trim();
  // Must come before the folder test below: that test compares text, and an unresolved
  // C:\App\..\x.exe would still start with C:\App\. The folder's closing backslash keeps
  // C:\Apple\x.exe from matching.
  if (path.IsEmpty() || !DuiSystem::PathCanonicalize(path)) return FALSE;
  // Programs from a skin run only from the program folder.
  if (folder.IsEmpty() || path.GetLength() <= folder.GetLength() ||
      path.Left(folder.GetLength()).CompareNoCase(folder) != 0) {
    DuiSystem::LogEvent(4, u"run: refused, %s is outside the program folder", path.GetString());
    return FALSE;
  }
  out.path = path;
  return TRUE;
}

// The message runs handlers that may delete this control, so a caller that uses members afterwards
// has to hold a DuiWeakRef and test it.
void CControlBase::SendIfSubscribed(BOOL subscribed, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (subscribed) SendMessage(msg, wParam, lParam);
}

// The message goes out for gain and loss alike, but only a loss is passed down, so that no
// descendant keeps focus state when the container loses it.
BOOL CControlBase::SetControlFocus(BOOL focus) {
  SendIfSubscribed(m_bFocusChangeEvent, MSG_FOCUS_CHANGE, focus ? 1 : 0, 0);
  if (!focus) {
    // A focus handler may change the child list or delete children. The walk uses its own list of
    // weak references, in which a deleted child reads as null.
    for (CControlBase* child : DuiWeakSnapshot(m_vecControl))
      if (child) child->SetControlFocus(FALSE);
  }
  return FALSE;
}

// Spreads a loss like SetControlFocus but sends no message for this control; the children still
// send theirs.
BOOL CControlBase::OnControlFocus(BOOL focus) {
  if (!focus) {
    for (CControlBase* child : DuiWeakSnapshot(m_vecControl))
      if (child) child->SetControlFocus(FALSE);
  }
  return FALSE;
}

// Works in three stages: a hot child that still holds the pointer takes the move alone; otherwise
// this control handles it itself; then the children are searched for a new hot one. Here
// m_pControl is the hot child, and during a press it is the pressed one.
BOOL CControlBase::OnMouseMove(UINT flags, CPoint point) {
  if (!m_bIsVisible || !m_bRresponse) return FALSE;
  CPoint pt = point;
  TransformPoint(pt);

  // During a press the pressed child follows the pointer wherever it goes.
  CControlBase* const cover = m_bMouseDown ? nullptr : AnchoredChildAt(point);
  CControlBase* const oldHot = m_pControl;
  if (oldHot && WindowUsable(oldHot->GetHWND())) {
    const CPoint cp = ChildPoint(oldHot, point, pt, cover);
    // When the pointer has left the hot child, control falls through, and the loop over the
    // children below still passes it the move, which lets it notice the exit.
    if ((oldHot->PtInControl(cp) && oldHot->IsMouseTarget(flags, cp)) || m_bMouseDown)
      return oldHot->OnMouseMove(flags, cp);
  }
  m_pControl = nullptr;

  const BOOL on = PtInControlRect(pt);
  // The id test keeps the tooltip from being set again on each move while it already belongs to
  // this control.
  if (!m_strTooltip.IsEmpty() && on && IsMouseTarget(flags, pt) &&
      GetTooltipCtrlID() != static_cast<int>(m_uID)) {
    CRect rc = m_rc;
    // Takes the rectangle from content to view co-ordinates: with a draw offset of 30, a left edge
    // at 100 becomes 70.
    rc.OffsetRect(-m_ptDrawOffset.x, -m_ptDrawOffset.y);
    SetTooltip(m_strTooltip, rc, m_nTipWidth, FALSE);
    SetTooltipCtrlID(static_cast<int>(m_uID));
  }

  OnControlSetCursor(flags, pt);
  // The control's own handler, and the handlers of the messages it sends,
  // may delete it (a scroll bar's drag message rebuilds its list): stop as
  // soon as it went.
  const DuiWeakRef<CControlBase> self = this;
  BOOL result = OnControlMouseMove(flags, pt);
  if (!self) return result;

  // Dragging goes on only while the pointer is inside the parent's rectangle; outside it the
  // control stays where it was last put.
  if (m_bDragEnable && m_bMouseDown && ParentRect().PtInRect(pt)) {
    CPoint move(pt.x - m_ptMouseDown.x, pt.y - m_ptMouseDown.y);
    CRect rc = m_rc;
    rc.OffsetRect(move.x, move.y);
    SetRect(rc);
    // The base moves along, so every step is a difference from the one before: a press at x 10
    // followed by moves to 15 and 18 shifts the control by 5 and then by 3.
    m_ptMouseDown = pt;
    // Both parameters are addresses of locals, so a handler must copy what it wants to keep.
    SendIfSubscribed(m_bControlDragEvent, MSG_CONTROL_DRAG, reinterpret_cast<WPARAM>(&move),
                     reinterpret_cast<LPARAM>(&pt));
    if (!self) return result;
    if (m_pParent) m_pParent->InvalidateRect(&m_rc, TRUE, this);
  }

  if (m_bMouseMoveEvent) {
    if (on) {
      SendMessage(MSG_MOUSE_MOVE, flags, reinterpret_cast<LPARAM>(&pt));
      if (!self) return result;
      // Arms the leave message, which then goes out once, on the first move outside, and not again
      // until the pointer has been inside.
      m_bMouseLeave = FALSE;
    } else if (!m_bMouseLeave) {
      SendMessage(MSG_MOUSE_LEAVE, flags, reinterpret_cast<LPARAM>(&pt));
      if (!self) return result;
      m_bMouseLeave = TRUE;
    }
  }

  // During a press the children do not see moves.
  if (m_bMouseDown) return result;

  // A child's mouse handler may remove children, itself included: walk a
  // copy and skip what is no longer listed.
  const std::vector<CControlBase*> children = m_vecControl;
  for (CControlBase* child : children) {
    if (!Listed(m_vecControl, child)) continue;
    // With a cover under the pointer the content children get a point far outside, so they drop
    // their hover although the pointer is over their area.
    const CPoint cp = ChildPoint(child, point, pt, cover);
    const BOOL moved = child->OnMouseMove(flags, cp);
    if (!self) return TRUE;  // a child's handler deleted this container
    // The walk does not stop at a match, so of overlapping children the last one listed becomes
    // hot, in line with ChildAt, which searches from the end.
    if (moved && Listed(m_vecControl, child) && child->PtInControl(cp)) {
      m_pControl = child;
      result = TRUE;
    }
  }
  // Leaving a hot child also counts as handled. oldHot may point to a deleted control by now and
  // is only tested for null.
  return m_pControl || oldHot ? TRUE : result;
}

// Takes the point before TransformPoint, since anchored children do not scroll. Where two overlap,
// the one listed first wins.
CControlBase* CControlBase::AnchoredChildAt(CPoint point) {
  for (CControlBase* child : m_vecControl)
    if (child->IsViewAnchored() && TakesPress(child, point)) return child;
  return nullptr;
}

// shifted must be the same point after TransformPoint. The cover is looked up on each call, so an
// ordinary child under an anchored one gets the nowhere point.
CPoint CControlBase::ChildPointAt(CControlBase* child, CPoint point, CPoint shifted) {
  return ChildPoint(child, point, shifted, AnchoredChildAt(point));
}

// Anchored children come first because they lie over the content. The content is searched from the
// end, so of two overlapping children the later one is taken.
CControlBase* CControlBase::ChildAt(CPoint point, CPoint shifted) {
  if (CControlBase* cover = AnchoredChildAt(point)) return cover;
  for (auto it = m_vecControl.rbegin(); it != m_vecControl.rend(); ++it) {
    CControlBase* child = *it;
    if (!child->IsViewAnchored() && TakesPress(child, shifted)) return child;
  }
  return nullptr;
}

BOOL CControlBase::OnLButtonDown(UINT flags, CPoint point) {
  if (!m_bIsVisible || !m_bRresponse) return FALSE;
  CPoint pt = point;
  TransformPoint(pt);
  // Set on containers too, not just on the control that takes the press. This is what makes
  // OnMouseMove send later moves to m_pControl without a hit test.
  m_bMouseDown = PtInControlRect(pt);
  if (m_bMouseDown) m_ptMouseDown = pt;

  // A miss leaves m_pControl as the last move set it, and that child then gets the press.
  if (CControlBase* child = ChildAt(point, pt)) m_pControl = child;

  if (!m_pControl) {
    // The focus change and the press message may delete this control.
    const DuiWeakRef<CControlBase> self = this;
    // Reached only where no child takes the press, so the innermost control gets the focus and not
    // the containers around it.
    if (IDuiDialogSite* site = GetParentDialogSite()) site->SetFocusControl(this);
    if (self && m_bMouseDown)
      SendIfSubscribed(m_bMouseLDownEvent, MSG_MOUSE_LDOWN, flags, reinterpret_cast<LPARAM>(&pt));
    // The control's own handler runs even for a point outside the rectangle; only the message
    // depends on the hit.
    return self ? OnControlLButtonDown(flags, pt) : TRUE;
  }
  return m_pControl->OnLButtonDown(flags, ChildPoint(m_pControl, point, pt));
}

// Asks in turn for a press or hot child of its own, whether the parent control has it as hot
// child, and whether the dialog counts it as the mouse's control. Without a parent the answer is
// FALSE.
BOOL CControlBase::HasMouse() {
  if (m_bMouseDown || m_pControl) return TRUE;
  if (auto* parent = dynamic_cast<CControlBase*>(m_pParent)) return parent->m_pControl.Get() == this;
  if (auto* dialog = dynamic_cast<CDlgBase*>(m_pParent)) return dialog->GetMouseControl() == this;
  // A popup's control: the popup keeps its own; ending a hover that is not
  // there changes nothing.
  return m_pParent != nullptr;
}

// Plays a release or a move at a point outside any control, so the usual handlers undo the pressed
// or hover state. Both return at once for a hidden or non-responding control, so call this before
// hiding it.
void CControlBase::ReleaseMouse() {
  const CPoint nowhere(kNowhere, kNowhere);
  if (m_bMouseDown) OnLButtonUp(0, nowhere);
  else OnMouseMove(0, nowhere);
}

BOOL CControlBase::OnLButtonUp(UINT flags, CPoint point) {
  if (!m_bIsVisible || !m_bRresponse) return FALSE;
  CPoint pt = point;
  TransformPoint(pt);
  m_bMouseDown = FALSE;
  // No hit test here: the child that took the press also gets the release, wherever the pointer is
  // by then, and can end its pressed state.
  if (m_pControl) return m_pControl->OnLButtonUp(flags, ChildPoint(m_pControl, point, pt));
  const DuiWeakRef<CControlBase> self = this;
  // Unlike the press, the release is reported for points outside the control too. A handler that
  // wants a click has to check the point.
  SendIfSubscribed(m_bMouseLUpEvent, MSG_MOUSE_LUP, flags, reinterpret_cast<LPARAM>(&pt));
  return self ? OnControlLButtonUp(flags, pt) : TRUE;
}

BOOL CControlBase::OnLButtonDblClk(UINT flags, CPoint point) {
  if (!m_bIsVisible || !m_bRresponse) return FALSE;
  // A control that does not handle double clicks takes the second click as
  // a press of its own, whole: whoever listens to its presses hears it, as
  // a quick second click is still a click.
  if (!m_pControl && !m_bDblClk) return OnLButtonDown(flags, point);
  CPoint pt = point;
  TransformPoint(pt);
  // A handled double click does not count as a press, so moves after it neither drag the control
  // nor stay tied to a child.
  m_bMouseDown = FALSE;
  if (!m_pControl) {
    const DuiWeakRef<CControlBase> self = this;
    if (PtInControlRect(pt))
      SendIfSubscribed(m_bMouseLDblClkEvent, MSG_MOUSE_LDBLCLK, flags, reinterpret_cast<LPARAM>(&pt));
    return self ? OnControlLButtonDblClk(flags, pt) : TRUE;
  }
  // The hot child takes the click as a double click or as its own press.
  return m_pControl->OnLButtonDblClk(flags, ChildPoint(m_pControl, point, pt));
}

// Asks the hot child first and takes its answer as final, even FALSE. Otherwise this control's own
// handler goes before the children, so a container that scrolls takes the wheel ahead of content
// that is not hot.
BOOL CControlBase::OnScroll(BOOL vertical, UINT flags, CPoint point, int delta) {
  if (!m_bIsVisible || !m_bRresponse) return FALSE;
  if (m_pControl && m_pControl->PtInControl(point) && m_pControl->IsMouseTarget(flags, point))
    return m_pControl->OnScroll(vertical, flags, point, delta);
  if (!PtInControlRect(point)) return FALSE;
  if (OnControlScroll(vertical, flags, point, delta)) return TRUE;
  for (CControlBase* child : DuiWeakSnapshot(m_vecControl)) {
    if (child && child->PtInControl(point) && child->OnScroll(vertical, flags, point, delta)) return TRUE;
  }
  return FALSE;
}

// The form without a distance follows the same route as the one above; a change to the order
// belongs in both.
BOOL CControlBase::OnScroll(BOOL vertical, UINT flags, CPoint point) {
  if (!m_bIsVisible || !m_bRresponse) return FALSE;
  if (m_pControl && m_pControl->PtInControl(point) && m_pControl->IsMouseTarget(flags, point))
    return m_pControl->OnScroll(vertical, flags, point);
  if (!PtInControlRect(point)) return FALSE;
  if (OnControlScroll(vertical, flags, point)) return TRUE;
  for (CControlBase* child : DuiWeakSnapshot(m_vecControl)) {
    if (child && child->PtInControl(point) && child->OnScroll(vertical, flags, point)) return TRUE;
  }
  return FALSE;
}

BOOL CControlBase::OnKeyDown(UINT key, UINT repeat, UINT modifier) {
  if (!m_bIsVisible || !m_bRresponse) return FALSE;
  // The hot child has the first say, and a key it accepts reaches neither this control's shortcut
  // nor its subscribers.
  if (m_pControl && m_pControl->OnKeyDown(key, repeat, modifier)) return TRUE;
  // A shortcut's click, or a child's, may delete this control: stop as soon
  // as it went.
  const DuiWeakRef<CControlBase> self = this;
  BOOL accepted = OnControlKeyDown(key, repeat, modifier);
  if (!self) return accepted;
  for (CControlBase* child : DuiWeakSnapshot(m_vecControl)) {
    // Leaves the loop rather than the method, so a subscriber still hears a key that this control
    // or a child of the loop accepted.
    if (accepted) break;
    if (child) accepted = child->OnKeyDown(key, repeat, modifier);
    if (!self) return accepted;
  }
  if (m_bKeyDownEvent) {
    // A keydown subscription uses the key up: the answer is TRUE whatever the handlers said.
    SendMessage(MSG_KEY_DOWN, key, modifier);
    return TRUE;
  }
  return accepted;
}

BOOL CControlBase::OnKeyUp(UINT key, UINT repeat, UINT modifier) {
  if (!m_bIsVisible || !m_bRresponse) return FALSE;
  if (m_pControl && m_pControl->OnKeyUp(key, repeat, modifier)) return TRUE;
  const DuiWeakRef<CControlBase> self = this;
  BOOL accepted = OnControlKeyUp(key, repeat, modifier);
  if (!self) return accepted;
  for (CControlBase* child : DuiWeakSnapshot(m_vecControl)) {
    if (accepted) break;
    if (child) accepted = child->OnKeyUp(key, repeat, modifier);
    if (!self) return accepted;
  }
  // Here the subscription only listens: unlike OnKeyDown, the answer stays what the handlers gave.
  SendIfSubscribed(m_bKeyUpEvent, MSG_KEY_UP, key, modifier);
  return accepted;
}

// Routes like the left press, but sets no focus.
BOOL CControlBase::OnRButtonDown(UINT flags, CPoint point) {
  if (!m_bIsVisible || !m_bRresponse) return FALSE;
  CPoint pt = point;
  TransformPoint(pt);
  // A right press ends a left press in progress, so a drag stops and later moves are hit-tested
  // again.
  m_bMouseDown = FALSE;
  if (CControlBase* child = ChildAt(point, pt)) m_pControl = child;
  if (m_pControl) return m_pControl->OnRButtonDown(flags, ChildPoint(m_pControl, point, pt));
  const DuiWeakRef<CControlBase> self = this;
  if (PtInControlRect(pt))
    SendIfSubscribed(m_bMouseRDownEvent, MSG_MOUSE_RDOWN, flags, reinterpret_cast<LPARAM>(&pt));
  return self ? OnControlRButtonDown(flags, pt) : TRUE;
}

BOOL CControlBase::OnRButtonUp(UINT flags, CPoint point) {
  if (!m_bIsVisible || !m_bRresponse) return FALSE;
  CPoint pt = point;
  TransformPoint(pt);
  m_bMouseDown = FALSE;
  if (m_pControl) return m_pControl->OnRButtonUp(flags, ChildPoint(m_pControl, point, pt));
  const DuiWeakRef<CControlBase> self = this;
  // As with the left button, sent without checking that the point is inside.
  SendIfSubscribed(m_bMouseRUpEvent, MSG_MOUSE_RUP, flags, reinterpret_cast<LPARAM>(&pt));
  return self ? OnControlRButtonUp(flags, pt) : TRUE;
}

BOOL CControlBase::OnRButtonDblClk(UINT flags, CPoint point) {
  if (!m_bIsVisible || !m_bRresponse) return FALSE;
  // As with the left button: without double-click handling, a press.
  if (!m_pControl && !m_bDblClk) return OnRButtonDown(flags, point);
  CPoint pt = point;
  TransformPoint(pt);
  m_bMouseDown = FALSE;
  if (!m_pControl) {
    const DuiWeakRef<CControlBase> self = this;
    // Only the message needs a hit; the control's own handler below runs in either case.
    if (PtInControlRect(pt))
      SendIfSubscribed(m_bMouseRDblClkEvent, MSG_MOUSE_RDBLCLK, flags, reinterpret_cast<LPARAM>(&pt));
    return self ? OnControlRButtonDblClk(flags, pt) : TRUE;
  }
  return m_pControl->OnRButtonDblClk(flags, ChildPoint(m_pControl, point, pt));
}

BOOL CControlBase::OnTimer() {
  // A tick's handler may free this control (a modal window it runs closes
  // the popup the control lies in).
  const DuiWeakRef<CControlBase> self = this;
  BOOL result = OnControlTimer();
  if (!self) return result;
  // Every child gets its tick, whatever the others answer. The loop uses only the snapshot and a
  // local, so it may go on after a tick has deleted this container.
  for (CControlBase* child : DuiWeakSnapshot(m_vecControl)) {
    if (child && child->OnTimer()) result = TRUE;
  }
  return result;
}

// The OnControl handlers that just return FALSE are defaults for derived controls. FALSE means not
// handled, which lets OnScroll and the key methods go on to the children.
BOOL CControlBase::OnControlMouseMove(UINT, CPoint) { return FALSE; }

BOOL CControlBase::OnControlSetCursor(UINT, CPoint point) {
  // Without a cursor of its own the control leaves the present one alone.
  if (!m_hCursor || !GetMappedRect().PtInRect(point)) return FALSE;
  ::SetCursor(m_hCursor);
  return TRUE;
}

BOOL CControlBase::OnControlLButtonDown(UINT, CPoint) { return FALSE; }
BOOL CControlBase::OnControlLButtonUp(UINT, CPoint) { return FALSE; }
BOOL CControlBase::OnControlLButtonDblClk(UINT, CPoint) { return FALSE; }
BOOL CControlBase::OnControlScroll(BOOL, UINT, CPoint, int) { return FALSE; }
BOOL CControlBase::OnControlScroll(BOOL, UINT, CPoint) { return FALSE; }

BOOL CControlBase::OnControlKeyDown(UINT key, UINT, UINT modifier) {
  // Key 0 means no shortcut. The modifier must match exactly, so a shortcut with Ctrl does not
  // fire on Ctrl+Shift.
  if (m_nShortcutKey == 0 || key != m_nShortcutKey || modifier != m_nShortcutFlag) return FALSE;
  return ClickByKey();
}

// Sends the pair a mouse click would give, because most actions in HandleControlMessage wait for
// the button-up message. The button-down handler may delete the control, hence the test between
// the two.
BOOL CControlBase::ClickByKey() {
  const DuiWeakRef<CControlBase> alive(this);
  SendMessage(CTRL_MSG_BUTTON_DOWN, 0, 0);
  if (alive) SendMessage(CTRL_MSG_BUTTON_UP, 0, 0);
  return TRUE;
}

// Space and Enter press a button only without modifiers, while it is enabled and has the focus.
BOOL CControlBase::IsButtonKey(UINT key, UINT modifier) {
  return (key == VK_SPACE || key == VK_RETURN) && modifier == 0 && !m_bIsDisable && IsFocusControl();
}

BOOL CControlBase::OnControlKeyUp(UINT, UINT, UINT) { return FALSE; }

// Turns on one subscription per call and none off, so several words add up. Words are compared
// exactly, in lower case.
BOOL CControlBase::AddDuiMsgEvent(const CString& word) {
  // A pointer to member lets the chain below pick a flag by word, with a single place that sets
  // it; null means the word is unknown.
  BOOL CControlBase::*flag = nullptr;
  if (word == u"mousemove") flag = &CControlBase::m_bMouseMoveEvent;
  else if (word == u"mouseldown") flag = &CControlBase::m_bMouseLDownEvent;
  else if (word == u"mouselup") flag = &CControlBase::m_bMouseLUpEvent;
  else if (word == u"mouseldblclk") flag = &CControlBase::m_bMouseLDblClkEvent;
  else if (word == u"mouserdown") flag = &CControlBase::m_bMouseRDownEvent;
  else if (word == u"mouserup") flag = &CControlBase::m_bMouseRUpEvent;
  else if (word == u"mouserdblclk") flag = &CControlBase::m_bMouseRDblClkEvent;
  else if (word == u"keydown") flag = &CControlBase::m_bKeyDownEvent;
  else if (word == u"keyup") flag = &CControlBase::m_bKeyUpEvent;
  else if (word == u"focuschange") flag = &CControlBase::m_bFocusChangeEvent;
  else if (word == u"controldrag") flag = &CControlBase::m_bControlDragEvent;
  if (!flag) return FALSE;
  this->*flag = TRUE;
  return TRUE;
}

BOOL CControlBase::OnControlRButtonDown(UINT, CPoint) { return FALSE; }
BOOL CControlBase::OnControlRButtonUp(UINT, CPoint) { return FALSE; }
BOOL CControlBase::OnControlRButtonDblClk(UINT, CPoint) { return FALSE; }

BOOL CControlBase::OnDropFile(CPoint point, const CString& files) {
  if (!m_bIsVisible || !m_bRresponse) return FALSE;
  // A hot child under the point decides alone; this control's own drop setting is not asked.
  if (m_pControl && m_pControl->PtInControl(point)) return m_pControl->OnDropFile(point, files);
  if (!PtInControlRect(point) || !m_bDropFileEnable) return FALSE;
  // Point and file text are passed by address and belong to the caller, so a handler must copy
  // what it keeps.
  SendMessage(MSG_DROP_FILE, reinterpret_cast<WPARAM>(&point), reinterpret_cast<LPARAM>(&files));
  return TRUE;
}

BOOL CControlBase::OnControlTimer() { return FALSE; }

// Keeps a hover chain in m_pHoverControl, one link per level, apart from the m_pControl that
// presses and moves use.
BOOL CControlBase::TrackHoverChild(UINT flags, CPoint point) {
  if (!m_bIsVisible || !m_bRresponse) return FALSE;
  CControlBase* const hover = m_pHoverControl;
  const bool had = hover != nullptr;
  if (hover && WindowUsable(hover->GetHWND())) {
    // Called even when the pointer has left the child, so that it can clear the links below it.
    hover->TrackHoverChild(flags, point);
    // The call above may have deleted the child or changed the link. Comparing first means hover
    // is followed only while the link still names it.
    if (m_pHoverControl == hover && hover->PtInControl(point)) return TRUE;
  }
  m_pHoverControl = nullptr;
  for (const DuiWeakRef<CControlBase>& ref : DuiWeakSnapshot(m_vecControl)) {
    CControlBase* child = ref;
    if (!child || !child->PtInControl(point)) continue;
    child->TrackHoverChild(flags, point);
    m_pHoverControl = ref;  // null when the child went meanwhile
  }
  return !m_vecControl.empty() || had || m_pHoverControl != nullptr;
}

LRESULT CControlBase::CallDuiHandler(UINT msg, WPARAM wParam, LPARAM lParam) {
  const DuiMessageTurn turn;
  const DuiControlServices& services = Services();
  // The handler gets copies: it may free this control while it runs (a
  // modal window it opens closes the popup the control lies in) and still
  // read the name afterwards.
  const UINT id = m_uID;
  const CString name = m_strName;
  // The control's own handler ends the search, then the nearest one up the parents does, and the
  // system handlers come last. A service that is not installed gives 0.
  if (CDuiHandler* own = m_pDuiHandler)
    return services.callHandler ? services.callHandler(own, id, name, msg, wParam, lParam) : 0;
  CDuiObject* owner = DuiFindUp(m_pParent, DuiParentWalk::ThroughOpeners,
                                [](CDuiObject* object) { return object->GetDuiHandler() != nullptr; });
  if (owner)
    return services.callHandler ? services.callHandler(owner->GetDuiHandler(), id, name, msg, wParam, lParam) : 0;
  return services.callSystemHandlers ? services.callSystemHandlers(id, name, msg, wParam, lParam) : 0;
}

// Decides in a fixed order: task queue, action prefix, message-box button, handler. A stage that
// matches returns 0, so handlers hear nothing from a control whose action has a known prefix.
LRESULT CControlBase::HandleControlMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) {
  const DuiControlServices& services = Services();
  // With a task message set, nothing below runs here: the action text travels with the task
  // unread, and without a queue the message is dropped.
  if (m_uTaskMsg != 0) {
    if (services.queueActionTask) {
      DuiActionTaskInfo task;
      task.id = id;
      task.msg = msg;
      task.wParam = wParam;
      task.lParam = lParam;
      task.name = m_strName;
      task.action = m_strAction;
      // Casts across from the site interface to the object part; a null site stays null.
      task.dialog = dynamic_cast<CDuiObject*>(GetParentDialogSite());
      services.queueActionTask(task);
    }
    return 0;
  }

  CString rest;
  if (DuiTakePrefix(m_strAction, u"dlg:", rest)) {
    if (msg == CTRL_MSG_BUTTON_UP && services.showDialog) services.showDialog(rest, GetParentDialog(), TRUE);
    return 0;
  }
  if (DuiTakePrefix(m_strAction, u"win:", rest)) {
    if (msg == CTRL_MSG_BUTTON_UP && services.showDialog) {
      const CString suffix(u" -nop");
      // For a rest of main -nop, 9 characters, the 5 of the suffix are cut, which leaves main and
      // opens it without an owner.
      const bool noOwner = rest.GetLength() >= suffix.GetLength() && rest.Right(suffix.GetLength()) == suffix;
      if (noOwner) rest.Truncate(rest.GetLength() - suffix.GetLength());
      services.showDialog(rest, noOwner ? nullptr : GetParentDialog(), FALSE);
    }
    return 0;
  }
  if (DuiTakePrefix(m_strAction, u"menu:", rest)) {
    RunMenuAction(rest);
    return 0;
  }
  if (DuiTakePrefix(m_strAction, u"link:", rest)) {
    // Either message opens the link, so a control that reports mouseup works as well as one that
    // sends button messages.
    if ((msg == CTRL_MSG_BUTTON_UP || msg == MSG_MOUSE_LUP) && !rest.IsEmpty() && services.openLink &&
        DuiAcceptLinkAction(rest, m_strName))
      services.openLink(rest);
    return 0;
  }
  if (DuiTakePrefix(m_strAction, u"run:", rest)) {
    if (msg == CTRL_MSG_BUTTON_UP) RunProgramAction(rest);
    return 0;
  }
  if (DuiTakePrefix(m_strAction, u"close-window:", rest)) {
    if (msg == CTRL_MSG_BUTTON_UP && !rest.IsEmpty() && services.closeDialog) services.closeDialog(rest);
    return 0;
  }

  // Message-box buttons end their dialog on a completed click.
  void (IDuiDialogSite::*end)() = nullptr;
  // The id or the name is enough. The button-down message is swallowed too, so handlers see
  // neither half of the click.
  if (m_uID == 910 || m_strName == u"button.ok") end = &IDuiDialogSite::DoOK;
  else if (m_uID == 911 || m_strName == u"button.cancel") end = &IDuiDialogSite::DoCancel;
  else if (m_uID == 912 || m_strName == u"button.yes") end = &IDuiDialogSite::DoYes;
  else if (m_uID == 913 || m_strName == u"button.no") end = &IDuiDialogSite::DoNo;
  if (end) {
    if (msg == CTRL_MSG_BUTTON_UP) {
      // Ending the dialog may free this control, so nothing after the call touches a member.
      if (IDuiDialogSite* site = GetParentDialogSite()) (site->*end)();
    }
    return 0;
  }
  return CallDuiHandler(msg, wParam, lParam);
}

void CControlBase::RunMenuAction(const CString& menuName) {
  const DuiControlServices& services = Services();
  if (!services.loadMenu || menuName.IsEmpty()) return;
  CPoint anchor;
  // Without a full pair of positions the menu hangs below the middle: a control from left 100 to
  // right 160 with bottom 40 gives (130, 40).
  if (m_nMenuPosCount < 2) {
    anchor = CPoint(m_rc.left + m_rc.Width() / 2, m_rc.bottom);
  } else {
    anchor = CPoint(PositionItemToPixel(m_posMenu[0], m_rc.left, m_rc.right),
                    PositionItemToPixel(m_posMenu[1], m_rc.top, m_rc.bottom));
  }
  // The anchor was worked out in window co-ordinates, and loadMenu expects a screen point.
  ClientToScreen(anchor);
  HWND menu = services.loadMenu(this, menuName, GetParentDialog(), anchor, kDuiMenuCommandMessage);
  if (!menu) return;
  // Of the third and fourth position only the edge flag is used. It shifts the menu back by its
  // own size: a menu 120 wide at x 300 moves to 180, so its right edge lies where its left edge
  // was. This happens before it is shown, so it does not jump.
  if (m_nMenuPosCount == 4) {
    RECT rc{};
    ::GetWindowRect(menu, &rc);
    int x = rc.left;
    int y = rc.top;
    if (m_posMenu[2].farEdge) x -= rc.right - rc.left;
    if (m_posMenu[3].farEdge) y -= rc.bottom - rc.top;
    ::SetWindowPos(menu, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ::ShowWindow(menu, SW_SHOW);
}

void CControlBase::RunProgramAction(const CString& command) {
  DuiRunCommand run;
  // A refused or empty command ends here without a message to the handler.
  if (!ParseRunCommand(command, run)) return;
  if (auto start = Services().runProgram) start(run);
}
