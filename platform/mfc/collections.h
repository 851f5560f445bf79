// MFC's template collections: CList (doubly linked, walked with POSITION),
// CArray (contiguous) and CMap (hashed, walked with POSITION), plus the named
// collection classes built on them (CString keys hash with std::hash).
//
// Where MFC raises an invalid-argument exception (an index outside a CArray,
// the head or tail of an empty CList, a null POSITION) these throw
// std::invalid_argument, so a bad index is reported instead of reading
// foreign memory. Unlike MFC's, the collections can be copied (deep copy).
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/base/wintypes.h"
#include "platform/mfc/cstring.h"

struct POSITION__;
// An opaque place in a CList or CMap; null marks the end of a walk.
using POSITION = POSITION__*;

#ifndef BEFORE_START_POSITION
#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(static_cast<INT_PTR>(-1)))
#endif

namespace platform {
[[noreturn]] inline void ThrowInvalidCollectionArgument(const char* what) {
  throw std::invalid_argument(what);
}
}  // namespace platform

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList {
  struct Node {
    Node* prev;
    Node* next;
    TYPE data;
  };

 public:
  explicit CList(INT_PTR /*blockSize*/ = 10) {}
  CList(const CList& other) { AddTail(&other); }
  CList& operator=(const CList& other) {
    if (this != &other) {
      RemoveAll();
      AddTail(&other);
    }
    return *this;
  }
  CList(CList&& other) noexcept { Swap(other); }
  CList& operator=(CList&& other) noexcept {
    if (this != &other) {
      RemoveAll();
      Swap(other);
    }
    return *this;
  }
  ~CList() { RemoveAll(); }

  INT_PTR GetCount() const { return count_; }
  INT_PTR GetSize() const { return count_; }
  BOOL IsEmpty() const { return count_ == 0; }

  TYPE& GetHead() { return NonEmpty(head_)->data; }
  const TYPE& GetHead() const { return NonEmpty(head_)->data; }
  TYPE& GetTail() { return NonEmpty(tail_)->data; }
  const TYPE& GetTail() const { return NonEmpty(tail_)->data; }

  TYPE RemoveHead() {
    Node* node = NonEmpty(head_);
    TYPE value = std::move(node->data);
    Unlink(node);
    return value;
  }
  TYPE RemoveTail() {
    Node* node = NonEmpty(tail_);
    TYPE value = std::move(node->data);
    Unlink(node);
    return value;
  }

  POSITION AddHead(ARG_TYPE value) { return ToPos(LinkBefore(head_, value)); }
  POSITION AddTail(ARG_TYPE value) { return ToPos(LinkAfter(tail_, value)); }
  void AddHead(const CList* other) {
    if (!other) return;
    // Backwards from the other tail, a fixed number of steps, so the order is
    // kept and a list added to itself stops at its original head.
    const INT_PTR n = other->count_;
    Node* node = other->tail_;
    for (INT_PTR i = 0; i < n; ++i, node = node->prev) LinkBefore(head_, node->data);
  }
  void AddTail(const CList* other) {
    if (!other) return;
    const INT_PTR n = other->count_;
    Node* node = other->head_;
    for (INT_PTR i = 0; i < n; ++i, node = node->next) LinkAfter(tail_, node->data);
  }

  POSITION GetHeadPosition() const { return ToPos(head_); }
  POSITION GetTailPosition() const { return ToPos(tail_); }

  // Returns the element at `pos` and moves `pos` on (null after the last).
  TYPE& GetNext(POSITION& pos) {
    Node* node = FromPos(pos);
    pos = ToPos(node->next);
    return node->data;
  }
  const TYPE& GetNext(POSITION& pos) const {
    Node* node = FromPos(pos);
    pos = ToPos(node->next);
    return node->data;
  }
  TYPE& GetPrev(POSITION& pos) {
    Node* node = FromPos(pos);
    pos = ToPos(node->prev);
    return node->data;
  }
  const TYPE& GetPrev(POSITION& pos) const {
    Node* node = FromPos(pos);
    pos = ToPos(node->prev);
    return node->data;
  }
  TYPE& GetAt(POSITION pos) { return FromPos(pos)->data; }
  const TYPE& GetAt(POSITION pos) const { return FromPos(pos)->data; }
  void SetAt(POSITION pos, ARG_TYPE value) { FromPos(pos)->data = value; }

  // A null position inserts at the head (InsertBefore) or tail (InsertAfter).
  POSITION InsertBefore(POSITION pos, ARG_TYPE value) {
    if (!pos) return AddHead(value);
    return ToPos(LinkBefore(FromPos(pos), value));
  }
  POSITION InsertAfter(POSITION pos, ARG_TYPE value) {
    if (!pos) return AddTail(value);
    return ToPos(LinkAfter(FromPos(pos), value));
  }

  // Other positions stay valid; `pos` itself is dead afterwards.
  void RemoveAt(POSITION pos) { Unlink(FromPos(pos)); }
  void RemoveAll() {
    Node* node = head_;
    while (node) {
      Node* next = node->next;
      delete node;
      node = next;
    }
    head_ = tail_ = nullptr;
    count_ = 0;
  }

  // Searches after `startAfter` (from the head when null) with operator==.
  POSITION Find(ARG_TYPE value, POSITION startAfter = nullptr) const {
    Node* node = startAfter ? FromPos(startAfter)->next : head_;
    for (; node; node = node->next)
      if (node->data == value) return ToPos(node);
    return nullptr;
  }
  // The position of the zero-based index, null when outside the list.
  POSITION FindIndex(INT_PTR index) const {
    if (index < 0 || index >= count_) return nullptr;
    Node* node = head_;
    while (index-- > 0) node = node->next;
    return ToPos(node);
  }

 private:
  static POSITION ToPos(Node* node) { return reinterpret_cast<POSITION>(node); }
  static Node* FromPos(POSITION pos) {
    if (!pos || pos == BEFORE_START_POSITION)
      platform::ThrowInvalidCollectionArgument("CList: null POSITION");
    return reinterpret_cast<Node*>(pos);
  }
  static Node* NonEmpty(Node* node) {
    if (!node) platform::ThrowInvalidCollectionArgument("CList: empty list");
    return node;
  }
  // `before`/`after` null means the list's end on that side.
  Node* LinkBefore(Node* before, ARG_TYPE value) {
    Node* node = new Node{before ? before->prev : tail_, before, TYPE(value)};
    if (node->prev)
      node->prev->next = node;
    else
      head_ = node;
    if (before)
      before->prev = node;
    else
      tail_ = node;
    ++count_;
    return node;
  }
  Node* LinkAfter(Node* after, ARG_TYPE value) {
    Node* node = new Node{after, after ? after->next : head_, TYPE(value)};
    if (node->next)
      node->next->prev = node;
    else
      tail_ = node;
    if (after)
      after->next = node;
    else
      head_ = node;
    ++count_;
    return node;
  }
  void Unlink(Node* node) {
    (node->prev ? node->prev->next : head_) = node->next;
    (node->next ? node->next->prev : tail_) = node->prev;
    --count_;
    delete node;
  }
  void Swap(CList& other) noexcept {
    std::swap(head_, other.head_);
    std::swap(tail_, other.tail_);
    std::swap(count_, other.count_);
  }

  Node* head_ = nullptr;
  Node* tail_ = nullptr;
  INT_PTR count_ = 0;
};

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray {
 public:
  CArray() = default;

  INT_PTR GetSize() const { return static_cast<INT_PTR>(items_.size()); }
  INT_PTR GetCount() const { return GetSize(); }
  BOOL IsEmpty() const { return items_.empty(); }
  INT_PTR GetUpperBound() const { return GetSize() - 1; }

  // New elements are value-initialised; the growth hint is not needed.
  void SetSize(INT_PTR newSize, INT_PTR /*growBy*/ = -1) {
    if (newSize < 0) platform::ThrowInvalidCollectionArgument("CArray: negative size");
    items_.resize(static_cast<std::size_t>(newSize));
  }
  void FreeExtra() { items_.shrink_to_fit(); }
  void RemoveAll() { items_.clear(); }

  const TYPE& GetAt(INT_PTR index) const { return items_[Checked(index)]; }
  TYPE& GetAt(INT_PTR index) { return items_[Checked(index)]; }
  void SetAt(INT_PTR index, ARG_TYPE value) { items_[Checked(index)] = value; }
  TYPE& ElementAt(INT_PTR index) { return items_[Checked(index)]; }
  const TYPE& ElementAt(INT_PTR index) const { return items_[Checked(index)]; }
  TYPE& operator[](INT_PTR index) { return items_[Checked(index)]; }
  const TYPE& operator[](INT_PTR index) const { return items_[Checked(index)]; }

  const TYPE* GetData() const { return items_.data(); }
  TYPE* GetData() { return items_.data(); }

  // Grows the array when `index` lies past its end.
  void SetAtGrow(INT_PTR index, ARG_TYPE value) {
    if (index < 0) platform::ThrowInvalidCollectionArgument("CArray: negative index");
    if (index >= GetSize()) {
      TYPE copy(value);  // `value` may refer into the array
      SetSize(index + 1);
      items_[static_cast<std::size_t>(index)] = std::move(copy);
      return;
    }
    items_[static_cast<std::size_t>(index)] = value;
  }
  INT_PTR Add(ARG_TYPE value) {
    items_.push_back(TYPE(value));
    return GetSize() - 1;
  }
  // Returns the index of the first appended element.
  INT_PTR Append(const CArray& other) {
    const INT_PTR old = GetSize();
    if (&other == this) {
      std::vector<TYPE> copy(items_);
      items_.insert(items_.end(), copy.begin(), copy.end());
    } else {
      items_.insert(items_.end(), other.items_.begin(), other.items_.end());
    }
    return old;
  }
  void Copy(const CArray& other) {
    if (&other != this) items_ = other.items_;
  }

  // An index past the end grows the array first, as MFC does.
  void InsertAt(INT_PTR index, ARG_TYPE value, INT_PTR count = 1) {
    if (index < 0 || count < 0) platform::ThrowInvalidCollectionArgument("CArray: bad insert");
    TYPE copy(value);
    if (index > GetSize()) SetSize(index);
    items_.insert(items_.begin() + index, static_cast<std::size_t>(count), copy);
  }
  void InsertAt(INT_PTR startIndex, const CArray* other) {
    if (!other || startIndex < 0) platform::ThrowInvalidCollectionArgument("CArray: bad insert");
    std::vector<TYPE> copy(other->items_);
    if (startIndex > GetSize()) SetSize(startIndex);
    items_.insert(items_.begin() + startIndex, copy.begin(), copy.end());
  }
  void RemoveAt(INT_PTR index, INT_PTR count = 1) {
    if (index < 0 || count < 0 || count > GetSize() - index)
      platform::ThrowInvalidCollectionArgument("CArray: bad remove");
    items_.erase(items_.begin() + index, items_.begin() + index + count);
  }

 private:
  std::size_t Checked(INT_PTR index) const {
    if (index < 0 || index >= GetSize())
      platform::ThrowInvalidCollectionArgument("CArray: index out of range");
    return static_cast<std::size_t>(index);
  }

  std::vector<TYPE> items_;
};

// The hash CMap uses for its keys; specialised for key types std::hash does
// not know.
template <class KEY>
struct CMapKeyHash {
  std::size_t operator()(const KEY& key) const { return std::hash<KEY>{}(key); }
};

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap {
  using Table = std::unordered_map<KEY, VALUE, CMapKeyHash<KEY>>;

 public:
  explicit CMap(INT_PTR /*blockSize*/ = 10) {}

  INT_PTR GetCount() const { return static_cast<INT_PTR>(table_.size()); }
  INT_PTR GetSize() const { return GetCount(); }
  BOOL IsEmpty() const { return table_.empty(); }
  void InitHashTable(UINT size, BOOL /*allocNow*/ = TRUE) { table_.reserve(size); }

  BOOL Lookup(ARG_KEY key, VALUE& value) const {
    auto it = table_.find(KEY(key));
    if (it == table_.end()) return FALSE;
    value = it->second;
    return TRUE;
  }
  // Inserts a value-initialised entry when the key is new.
  VALUE& operator[](ARG_KEY key) { return table_[KEY(key)]; }
  void SetAt(ARG_KEY key, ARG_VALUE value) { table_[KEY(key)] = value; }
  BOOL RemoveKey(ARG_KEY key) { return table_.erase(KEY(key)) != 0 ? TRUE : FALSE; }
  void RemoveAll() { table_.clear(); }

  // Walking: removing the entry just returned by GetNextAssoc is allowed;
  // adding entries during a walk is not (it may reorder the table).
  POSITION GetStartPosition() const { return ToPos(table_.begin()); }
  void GetNextAssoc(POSITION& pos, KEY& key, VALUE& value) const {
    if (!pos || pos == BEFORE_START_POSITION)
      platform::ThrowInvalidCollectionArgument("CMap: null POSITION");
    auto entry = reinterpret_cast<const typename Table::value_type*>(pos);
    auto it = table_.find(entry->first);
    if (it == table_.end()) platform::ThrowInvalidCollectionArgument("CMap: stale POSITION");
    key = it->first;
    value = it->second;
    pos = ToPos(std::next(it));
  }

 private:
  POSITION ToPos(typename Table::const_iterator it) const {
    if (it == table_.end()) return nullptr;
    return reinterpret_cast<POSITION>(const_cast<typename Table::value_type*>(&*it));
  }

  Table table_;
};

class CPtrList : public CList<void*, void*> {
 public:
  using CList<void*, void*>::CList;
};

class CPtrArray : public CArray<void*, void*> {};

class CDWordArray : public CArray<DWORD, DWORD> {};
class CByteArray : public CArray<BYTE, BYTE> {};


class CStringArray : public CArray<CString, const CString&> {};

class CMapStringToPtr : public CMap<CString, LPCTSTR, void*, void*> {
 public:
  using CMap<CString, LPCTSTR, void*, void*>::CMap;
};

class CMapStringToString : public CMap<CString, LPCTSTR, CString, LPCTSTR> {
 public:
  using CMap<CString, LPCTSTR, CString, LPCTSTR>::CMap;
};
