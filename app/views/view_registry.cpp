/*
 * Keeps one vector of entries in arrival order, searched linearly or read by index. Remove shifts
 * later entries down, so an index holds only until the next removal. The handle is copied in Add,
 * which lets PostToViews test a window without touching its object.
 */
#include "app/views/view_registry.h"

#include "app/views/dui_my_view.h"
#include "platform/user/user.h"

void CViewRegistry::Add(CDuiMyView* control, CWnd* window) {
  DuiWeakRef<CControlBase> ref;
  ref = control;
  m_entries.push_back(Entry{control, std::move(ref), window, window ? window->GetSafeHwnd() : nullptr});
}

void CViewRegistry::Remove(const CDuiMyView* control) {
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    if (it->key == control) {
      // Erasing invalidates the iterator, so the loop must end here.
      m_entries.erase(it);
      return;
    }
  }
}

CControlBase* CViewRegistry::ControlAt(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return m_entries[static_cast<size_t>(index)].control;
}

CWnd* CViewRegistry::WindowAt(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return m_entries[static_cast<size_t>(index)].window;
}

HWND CViewRegistry::HandleAt(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return m_entries[static_cast<size_t>(index)].hwnd;
}

CControlBase* CViewRegistry::FindControlOfWindow(HWND hwnd) const {
  // Entries without a view store a null handle, which a null search would otherwise match.
  if (!hwnd) return nullptr;
  for (const Entry& entry : m_entries)
    if (entry.hwnd == hwnd) return entry.control;
  return nullptr;
}

int CViewRegistry::PostToViews(UINT message, WPARAM wParam, LPARAM lParam) const {
  // Failed posts are not counted: a live, a destroyed and a null window give at most 1.
  int posted = 0;
  for (const Entry& entry : m_entries)
    if (entry.hwnd && ::IsWindow(entry.hwnd) && ::PostMessageW(entry.hwnd, message, wParam, lParam)) ++posted;
  return posted;
}

CViewRegistry& GetViewRegistry() {
  static CViewRegistry registry;
  return registry;
}
