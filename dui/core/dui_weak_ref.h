// DuiWeakRef<T>: THE way to hold a framework object you do not own.
//
// Controls, dialogs, handlers and popups point at each other all the time
// (a dialog's mouse, focus and drag controls, a control's handler, the
// object a dialog was opened from, a popup's opener), and handlers delete
// any of them in the middle of an event. A pointer to something you do not
// own is therefore a DuiWeakRef, never a raw pointer cleared by hand: it
// answers null as soon as its target starts going away, whoever deletes it
// (its owner, the runtime, the target's own handler, a sibling during a
// walk). Owning pointers (a control's children, the runtime's dialogs) stay
// plain or unique_ptr.
//
//   DuiWeakRef<CControlBase> m_pFocusControl;   // a member
//   m_pFocusControl = control;                  // take a reference
//   if (CControlBase* focus = m_pFocusControl)  // read it once, then use it
//     focus->SetControlFocus(FALSE);
//
// Read the reference once into a local and test that, instead of testing
// and then reading again: a call in between may delete the target.
//
// Walking a list whose members' handlers may delete members (siblings, or
// the walker's own list): walk DuiWeakSnapshot(list) and skip the nulls.
//
//   for (CControlBase* control : DuiWeakSnapshot(m_vecControl))
//     if (control) control->OnPositionChange();
//
// Targets derive from DuiWeakTarget (CDuiObject and CDuiHandler do, so every
// control, dialog, popup and handler is one). The bases' destructors revoke
// their references first, so a reference is already null while the rest of
// the target (its children, its window) is taken down.
//
// A target is not always freed when it is deleted: inside a message turn
// the framework only detaches it and frees it after the turn (see
// dui_delete_later.h, which says where an object may go away). Its
// references read null from the moment it is detached.
//
// Threads: references are made, read, copied and dropped on the UI thread
// only, like the objects they point at; there is no lock and no atomic. The
// cost is one small shared block per target that has ever been referenced,
// a count on copy and two loads on read.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

template <typename T>
class DuiWeakRef;
// The deferred-free queue (dui_delete_later.cpp) revokes what it detaches.
class DuiWeakRevoker;

class DuiWeakTarget {
 public:
  DuiWeakTarget() = default;
  // A copy is another object: it starts with no references.
  DuiWeakTarget(const DuiWeakTarget&) {}
  DuiWeakTarget& operator=(const DuiWeakTarget&) { return *this; }
  ~DuiWeakTarget() { RevokeWeakRefs(); }

 protected:
  // Every reference to this object answers null from now on, and new ones
  // are null from the start. Destructors call it before they take the
  // object apart.
  void RevokeWeakRefs() {
    m_bWeakRevoked = true;
    if (Block* block = m_pWeakBlock) {
      m_pWeakBlock = nullptr;
      block->alive = false;
      block->Release();
    }
  }
  // Revoked: the object is going away (detached or being destroyed).
  bool IsWeakRevoked() const { return m_bWeakRevoked; }

 private:
  template <typename T>
  friend class DuiWeakRef;
  friend class DuiWeakRevoker;

  // Shared by the target (one count while it lives) and its references.
  // Release is out of line: inlined into a chain of destructors, the
  // compiler cannot tell that only the last one frees the block.
  struct Block {
    bool alive = true;
    unsigned refs = 1;
    void Release();
  };

  // The block for a new reference (already counted), or null once revoked.
  Block* AcquireWeakBlock() const {
    if (m_bWeakRevoked) return nullptr;
    if (!m_pWeakBlock) m_pWeakBlock = new Block;
    ++m_pWeakBlock->refs;
    return m_pWeakBlock;
  }

  mutable Block* m_pWeakBlock = nullptr;
  bool m_bWeakRevoked = false;
};

template <typename T>
class DuiWeakRef {
 public:
  DuiWeakRef() = default;
  DuiWeakRef(std::nullptr_t) {}
  // Implicit, so that `m_pFocusControl = control;` reads like the pointer
  // it replaces.
  DuiWeakRef(T* object) { Take(object); }
  template <typename U>
  DuiWeakRef(const DuiWeakRef<U>& other) {
    Take(other.Get());
  }
  DuiWeakRef(const DuiWeakRef& other) : m_pObject(other.m_pObject), m_pBlock(other.m_pBlock) {
    if (m_pBlock) ++m_pBlock->refs;
  }
  DuiWeakRef(DuiWeakRef&& other) noexcept
      : m_pObject(std::exchange(other.m_pObject, nullptr)), m_pBlock(std::exchange(other.m_pBlock, nullptr)) {}
  DuiWeakRef& operator=(DuiWeakRef other) noexcept {
    std::swap(m_pObject, other.m_pObject);
    std::swap(m_pBlock, other.m_pBlock);
    return *this;
  }
  DuiWeakRef& operator=(T* object) { return *this = DuiWeakRef(object); }
  DuiWeakRef& operator=(std::nullptr_t) {
    Reset();
    return *this;
  }
  ~DuiWeakRef() { Reset(); }

  // The target, or null once it is going away.
  T* Get() const { return m_pBlock && m_pBlock->alive ? m_pObject : nullptr; }
  operator T*() const { return Get(); }
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }

  void Reset() {
    if (m_pBlock) m_pBlock->Release();
    m_pBlock = nullptr;
    m_pObject = nullptr;
  }

 private:
  void Take(T* object) {
    if (!object) return;
    m_pBlock = static_cast<const DuiWeakTarget*>(object)->AcquireWeakBlock();
    if (m_pBlock) m_pObject = object;
  }

  T* m_pObject = nullptr;
  DuiWeakTarget::Block* m_pBlock = nullptr;
};

// A weak copy of a list of framework objects, for walks during which
// members may go away: a member deleted meanwhile reads as null.
template <typename T>
std::vector<DuiWeakRef<T>> DuiWeakSnapshot(const std::vector<T*>& list) {
  return std::vector<DuiWeakRef<T>>(list.begin(), list.end());
}
