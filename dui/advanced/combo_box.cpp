/*
 * Runs a read-only edit whose drop-down list is a separate popup window. A click on the edit and
 * the Down key both become one edit click message, on which HandleControlMessage opens a list
 * filled from m_vecItems; the list's select and delete messages come back to the same method.
 * m_strValue decides the selection, and the list's current row follows it. ChooseItem,
 * HandleControlMessage and LoadFromJson hold a weak reference to the box, because a handler they
 * reach may delete it.
 */
#include "dui/advanced/combo_box.h"

#include <string>

#include "dui/advanced/popup_list.h"
#include "dui/controls/dui_panel.h"
#include "dui/controls/dui_scroll.h"
#include "dui/core/control_message.h"
#include "dui/core/dlg_base.h"
#include "dui/core/dui_attributes.h"
#include "dui/core/dui_layout_json.h"
#include "dui/core/dui_system.h"
#include "dui/core/dui_xml.h"

namespace {

constexpr UINT kVkDown = 0x28;
constexpr WPARAM kDropButton = 1;
constexpr WPARAM kTextArea = 2;

// A missing member, or one that is not an unsigned number, leaves the field as it was, so a fresh
// ComboListItem keeps its default: without "clrText" it stays 0xFF000000.
void ReadUint(const rapidjson::Value& object, const char* name, UINT32& field) {
  const auto member = object.FindMember(name);
  if (member != object.MemberEnd() && member->value.IsUint()) field = member->value.GetUint();
}

UINT32 ColorOr(const CString& text, UINT32 fallback) {
  return text.IsEmpty() ? fallback : static_cast<UINT32>(ParseColor(text).GetColor());
}

}  // namespace

CDuiComboBox::CDuiComboBox(HWND hWnd, CDuiObject* parent) : CDuiEdit(hWnd, parent) { SetReadOnly(TRUE); }

CDuiComboBox::~CDuiComboBox() {
  // The list must not call back into a half-destroyed box; it goes with
  // the box rather than staying open with nothing behind it.
  if (CDlgPopup* list = CDlgPopup::FromHandle(m_hListWnd)) {
    list->DetachOwner();
    HWND hwnd = m_hListWnd;
    // Cleared before the close, so that code run by it finds no open list. The close is sent, not
    // posted, and is handled before the destructor goes on.
    m_hListWnd = nullptr;
    ::SendMessageW(hwnd, WM_CLOSE, 0, 0);
  }
}

BOOL CDuiComboBox::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"combobox" || CDuiEdit::MatchClassName(name);
}
LPCWSTR CDuiComboBox::GetClassName() { return u"combobox"; }
LPCWSTR CDuiComboBox::GetBaseClassName() { return u"edit"; }

CPopupList* CDuiComboBox::GetPopupList() const { return CPopupList::FromHandle(m_hListWnd); }

// ---- attributes and items ------------------------------------------------------------------------

HRESULT CDuiComboBox::SetImageAttribute(const CString& text, int& resourceId, CString& file) {
  // Text without a dot is a resource number, any other a file: "120" gives id 120 and no file,
  // "del.png" the file and id 0. Setting one clears the other, since OpenList asks for the id
  // first. A skin name that is not found fails and leaves both as they were.
  CString source = text;
  if (text.Find(u"skin:") == 0) {
    source = DuiSystem::Instance()->GetSkin(text);
    if (source.IsEmpty()) return E_FAIL;
  }
  if (source.Find(u'.') < 0) {
    resourceId = _wtoi(source);
    file.Empty();
  } else {
    file = source;
    resourceId = 0;
  }
  return S_OK;
}

HRESULT CDuiComboBox::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDuiComboBox;
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"head-image",
       [](Self& self, const CString& text, BOOL) {
         return self.SetImageAttribute(text, self.m_nHeadImageId, self.m_strHeadImage);
       },
       DuiResult::Loading},
      {u"del-image",
       [](Self& self, const CString& text, BOOL) {
         return self.SetImageAttribute(text, self.m_nDeleteImageId, self.m_strDeleteImage);
       },
       DuiResult::Loading},
      {u"img-scroll", DuiExpandedTextField<&Self::m_strScrollImage>, DuiResult::One},
      {u"value",
       [](Self& self, const CString& text, BOOL) {
         CString expanded = text;
         DuiExpandText(expanded);
         // Items read later match the value themselves; with items already
         // there it picks the matching one now.
         if (self.m_vecItems.empty()) self.m_strValue = expanded;
         else self.SetComboValue(expanded);
       },
       DuiResult::One},
      {u"xml", DuiExpandedTextField<&Self::m_strXmlFile>, DuiResult::One},
      {u"list-height", DuiIntField<&Self::m_nListHeight>, DuiResult::One},
      {u"list-width", DuiIntField<&Self::m_nListWidth>, DuiResult::One},
      {u"crhover", [](Self& self, const CString& text, BOOL) { self.m_clrHover = ParseColor(text, 0); },
       DuiResult::One},
      {u"clrlist", [](Self& self, const CString& text, BOOL) { self.m_clrList = ParseColor(text, 0); },
       DuiResult::One},
      {u"object-height", DuiIntField<&Self::m_nObjectHeight>, DuiResult::One},
      {u"isReverse", DuiIntField<&Self::m_bReverse>, DuiResult::One},
      {u"item-noframe", DuiIntField<&Self::m_nItemNoFrame>, DuiResult::One},
      {u"save-item", DuiIntField<&Self::m_bSaveItem>, DuiResult::One},
  };
  return DuiSetAttribute<CDuiEdit>(*this, kAttributes, name, value, loading);
}

BOOL CDuiComboBox::Load(const DuiXmlNode& node) {
  // Runs first, so that the "value" attribute is in m_strValue when the items below are compared
  // with it.
  if (!CDuiEdit::Load(node)) return FALSE;
  for (DuiXmlNode child = node.Child(u"item"); child.IsValid(); child = child.NextSibling(u"item")) {
    ComboListItem item;
    item.strName = child.Attribute(u"name").GetValue();
    item.strDesc = child.Attribute(u"desc").GetValue();
    item.strValue = child.Attribute(u"value").GetValue();
    // Colours for XML items that name none; items added by AddItem start from the struct's black
    // instead.
    item.clrText = ColorOr(child.Attribute(u"crtext").GetValue(), 0xFF001423);
    item.clrDesc = ColorOr(child.Attribute(u"crdesc").GetValue(), 0xFFFFFFFF);
    DuiParseRowImage(child.Attribute(u"image").GetValue(), item.nResourceID, item.strImageFile);
    m_vecItems.push_back(item);
    if (!item.strValue.IsEmpty() && item.strValue == m_strValue) SetTitle(item.strName);
  }
  return TRUE;
}

// ---- value and items -----------------------------------------------------------------------------

void CDuiComboBox::SetComboValue(const CString& value) {
  // The value is kept even when no item has it, and the title is then empty. OpenList calls this
  // with the current value to mark the row in the new list.
  m_strValue = value;
  if (CPopupList* list = GetPopupList()) list->SetCurItemByValue(value);
  CString title;
  for (const ComboListItem& item : m_vecItems) {
    if (item.strValue == value) {
      title = item.strName;
      break;
    }
  }
  SetTitle(title);
  UpdateControl(TRUE);
}

int CDuiComboBox::GetSelectedIndex() const {
  // The first match counts, as in SetComboValue: with the values a, b, b and m_strValue b the
  // answer is 1, even after the third row was picked. No match gives -1.
  for (size_t i = 0; i < m_vecItems.size(); ++i)
    if (m_vecItems[i].strValue == m_strValue) return static_cast<int>(i);
  return -1;
}

void CDuiComboBox::DeleteItem(int index) {
  if (index < 0 || index >= static_cast<int>(m_vecItems.size())) return;
  // Copied before the erase, which ends the item's life. The open list takes the same index
  // because OpenList adds its rows in this order.
  const CString value = m_vecItems[static_cast<size_t>(index)].strValue;
  m_vecItems.erase(m_vecItems.begin() + index);
  if (CPopupList* list = GetPopupList()) list->DeleteItem(index);
  if (!value.IsEmpty() && value == m_strValue) SetTitle(CString());
}

// ---- the list ------------------------------------------------------------------------------------

CRect CDuiComboBox::GetListRect() {
  CRect rect = GetRect();
  // In a scrolled panel the box shows shifted by the panel's offsets.
  if (auto* panel = dynamic_cast<CDuiPanel*>(GetParent())) {
    const int top = panel->GetVirtualTop();
    const int left = panel->GetVirtualLeft();
    // Only positive offsets count: with the panel scrolled down by 30, a box at top 100 shows at
    // 70.
    rect.OffsetRect(-(left > 0 ? left : 0), -(top > 0 ? top : 0));
  }
  // Reversed, the list ends where the box begins: bottom 120, object height 20 and list height 100
  // give a top of 0 and a list from 0 to 100. With the object height at its default 0 the list
  // would cover the box.
  const int top = m_bReverse ? rect.bottom - m_nObjectHeight - m_nListHeight : rect.bottom;
  const int width = m_nListWidth < 1 ? rect.Width() : m_nListWidth;
  return CRect(rect.left, top, rect.left + width, top + m_nListHeight);
}

void CDuiComboBox::OpenList() {
  const CRect listRect = GetListRect();
  auto* list = new CPopupList;
  list->SetOwnerControl(this);
  const DWORD background = m_clrList.GetColor();
  // The colour is held as ARGB and RGB() builds a COLORREF with red lowest, so the bytes are taken
  // apart: 0xFF112233 becomes 0x00332211. The alpha is dropped.
  list->SetBackColor(RGB((background >> 16) & 0xFF, (background >> 8) & 0xFF, background & 0xFF));
  list->SetListWidth(listRect.Width());
  list->SetListHeight(m_nListHeight);
  list->SetScrollImage(m_strScrollImage);
  if (m_nHeadImageId != 0) list->SetHeadImage(static_cast<UINT>(m_nHeadImageId), u"PNG");
  else if (!m_strHeadImage.IsEmpty()) list->SetHeadImage(m_strHeadImage);
  if (m_nDeleteImageId != 0) list->SetDeleteImage(static_cast<UINT>(m_nDeleteImageId), u"PNG");
  else if (!m_strDeleteImage.IsEmpty()) list->SetDeleteImage(m_strDeleteImage);

  // The dialog opens the list where there is one, and CloseList must pick the same way to close
  // it.
  CDlgBase* dialog = GetParentDialog(TRUE);
  const BOOL opened = dialog ? dialog->OpenDlgPopup(list, listRect, kPopupListMessage, FALSE)
                             : ShowPopup(list, listRect, kPopupListMessage, FALSE);
  if (!opened) {
    // Without a window the list is still ours to free.
    list->DetachOwner();
    delete list;
    return;
  }
  // Must be stored before SetComboValue below, which finds the list through this handle.
  m_hListWnd = list->m_hWnd;
  list->SetFont(GetFontFace(), GetFontSize(), GetFontStyleBits());
  list->SetHoverColor(m_clrHover.GetColor());
  for (const ComboListItem& item : m_vecItems) {
    list->AddItem(item.strName, item.strDesc, item.strDescRight, item.strValue, item.nResourceID,
                  item.strImageFile, item.clrText, item.clrDesc, item.clrDescRight);
  }
  // Also sizes a window that has no rows to add.
  list->SetItemPoint(true);
  if (!m_strXmlFile.IsEmpty()) list->LoadXmlFile(m_strXmlFile);
  SetComboValue(m_strValue);

  CDuiScrollVertical* scroll = list->GetScrollBar();
  if (scroll->GetVisible()) {
    // sum becomes the bottom edge of the selected row, and the overshoot past the visible height
    // is scaled to the scroll range. Ten rows of 20 give 204; with 100 visible and a range of 404
    // the position is 104 * 404 / 304 = 138. The tests skip a row that is in view already and keep
    // the divisor above 0.
    int sum = 4;
    for (int i = 0; i < list->GetItemCount(); ++i) {
      sum += list->GetItem(i).rect.Height();
      if (list->GetItem(i).strValue == m_strValue) break;
    }
    CRect client;
    ::GetClientRect(list->m_hWnd, &client);
    const int visible = client.Height();
    const int range = scroll->GetScrollMaxRange();
    if (sum - visible > 0 && range - visible > 0) scroll->SetScrollCurrentPos((sum - visible) * range / (range - visible));
  }
  list->SetNoFrame(m_nItemNoFrame);
  ::ShowWindow(list->m_hWnd, SW_SHOW);
}

void CDuiComboBox::CloseList() {
  // Cleared first: while the popup closes, GetPopupList already answers null.
  m_hListWnd = nullptr;
  if (CDlgBase* dialog = GetParentDialog(TRUE)) dialog->CloseDlgPopup();
  else ClosePopup();
}

void CDuiComboBox::ChooseItem(int index) {
  CPopupList* list = GetPopupList();
  CString name;
  CString value;
  // A row outside the list leaves the title and the value as they were:
  // emptying the title alone would show nothing while holding a value.
  // The title's change notice ("edittextchange") may reach a handler that
  // deletes the box; its list then closes with it.
  const DuiWeakRef<CDuiComboBox> alive(this);
  if (list && list->GetItemName(index, name) && list->GetItemValue(index, value)) {
    m_strValue = value;
    SetTitle(name);
    if (!alive) return;
  }
  m_nImageState = ImageNormal;
  m_nBackState = ImageNormal;
  RedrawRect(GetRect(), TRUE);
  CloseList();
  if (alive) m_hListWnd = nullptr;
}

void CDuiComboBox::OnPopupDestroyed(CDlgPopup*) {
  // Reached from TellOwnerGone in the popup, which its destructor calls too, so the popup passed
  // in may be half destroyed and is not used.
  m_hListWnd = nullptr;
  CDuiObject* parent = GetParent();
  if (parent && parent->MatchClassName(u"optcombobox")) {
    if (auto* listener = dynamic_cast<IDuiListStateListener*>(parent)) listener->OnListStateChanged(FALSE);
  }
}

// ---- messages and keys ---------------------------------------------------------------------------

LRESULT CDuiComboBox::HandleControlMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) {
  const DuiWeakRef<CDuiComboBox> alive(this);
  // Read before anything acts: a click opens a list only when none is open, and list messages
  // count only while one is.
  const bool open = GetPopupList() != nullptr;
  if (msg == CTRL_MSG_EDIT_CLICK && (wParam == kDropButton || wParam == kTextArea) && lParam == kEditClickDown &&
      !open) {
    OpenList();
  } else if (msg == CTRL_MSG_LIST_SELECT && open) {
    ChooseItem(static_cast<int>(lParam));
  } else if (msg == CTRL_MSG_LIST_DELETE && open && (m_nDeleteImageId != 0 || !m_strDeleteImage.IsEmpty())) {
    DeleteItem(static_cast<int>(lParam));
  }
  if (!alive) return 0;
  return CDuiEdit::HandleControlMessage(id, msg, wParam, lParam);
}

BOOL CDuiComboBox::OnControlKeyDown(UINT key, UINT, UINT flags) {
  // IsActive: the edit's flag of holding the input focus (a read-only box
  // has no native window to show).
  if (!IsActive() || key != kVkDown || flags != 0 || !IsFocusControl()) return FALSE;
  // The same message as a click on the drop button, so key and mouse open the list in one place.
  SendMessage(CTRL_MSG_EDIT_CLICK, kDropButton, kEditClickDown);
  return TRUE;
}

// ---- layout JSON ---------------------------------------------------------------------------------

void CDuiComboBox::SaveToJson(rapidjson::Value& value, DuiJsonAllocator& allocator) {
  // A hidden box writes nothing; LoadFromJson, finding no entry, then leaves the state alone.
  if (!IsControlVisible()) return;
  if (!value.IsObject()) value.SetObject();
  rapidjson::Value own(rapidjson::kObjectType);
  // An index, not the value: without saved items it fits only if the items stand in the same order
  // at loading. -1, for no selection, is refused there and changes nothing.
  own.AddMember("select", GetSelectedIndex(), allocator);
  if (m_bSaveItem) {
    rapidjson::Value items(rapidjson::kArrayType);
    for (const ComboListItem& item : m_vecItems) {
      rapidjson::Value entry(rapidjson::kObjectType);
      entry.AddMember("nResourceID", item.nResourceID, allocator);
      entry.AddMember("strImageFile", DuiJsonText(item.strImageFile, allocator), allocator);
      entry.AddMember("strName", DuiJsonText(item.strName, allocator), allocator);
      entry.AddMember("strDesc", DuiJsonText(item.strDesc, allocator), allocator);
      entry.AddMember("strDescRight", DuiJsonText(item.strDescRight, allocator), allocator);
      entry.AddMember("strValue", DuiJsonText(item.strValue, allocator), allocator);
      entry.AddMember("clrText", item.clrText, allocator);
      entry.AddMember("clrDesc", item.clrDesc, allocator);
      entry.AddMember("clrDescRight", item.clrDescRight, allocator);
      // PushBack moves the entry into the array and leaves it null, which is why each round makes
      // its own.
      items.PushBack(entry, allocator);
    }
    own.AddMember("combo_list_item", items, allocator);
  }
  DuiJsonPutOwn(value, m_strName, own, allocator);
}

void CDuiComboBox::LoadFromJson(const rapidjson::Value& value) {
  const rapidjson::Value* found = DuiJsonFindOwn(value, m_strName);
  if (!found) return;
  const rapidjson::Value& own = *found;
  if (const auto list = own.FindMember("combo_list_item"); list != own.MemberEnd() && list->value.IsArray()) {
    std::vector<ComboListItem> items;
    for (const rapidjson::Value& entry : list->value.GetArray()) {
      // Entries that are not objects are dropped, and "select" then counts in the shortened list.
      if (!entry.IsObject()) continue;
      ComboListItem item;
      ReadUint(entry, "nResourceID", item.nResourceID);
      DuiJsonReadText(entry, "strImageFile", item.strImageFile);
      DuiJsonReadText(entry, "strName", item.strName);
      DuiJsonReadText(entry, "strDesc", item.strDesc);
      DuiJsonReadText(entry, "strDescRight", item.strDescRight);
      DuiJsonReadText(entry, "strValue", item.strValue);
      ReadUint(entry, "clrText", item.clrText);
      ReadUint(entry, "clrDesc", item.clrDesc);
      ReadUint(entry, "clrDescRight", item.clrDescRight);
      items.push_back(item);
    }
    m_vecItems = std::move(items);
  }
  const auto select = own.FindMember("select");
  if (select == own.MemberEnd() || !select->value.IsInt()) return;
  const int index = select->value.GetInt();
  if (index < 0 || index >= static_cast<int>(m_vecItems.size())) return;
  // A copy, not a reference: the title's change notice may reach a handler that alters m_vecItems.
  const ComboListItem item = m_vecItems[static_cast<size_t>(index)];
  const DuiWeakRef<CDuiComboBox> alive(this);
  SetTitle(item.strName);
  if (!alive) return;
  SetComboValue(item.strValue);
  // The handler is told as for a pick in the list, with the index as last argument.
  CallDuiHandler(CTRL_MSG_LIST_SELECT, 0, index);
}
