// Creation of controls by XML tag. The runtime keeps one ordered list of
// factory entries and asks them one after another; the first creator that
// answers wins, so a custom entry can never replace a built-in tag. Tags are
// compared exactly (case-sensitive, whole text).
#pragma once

#include <new>

#include "platform/base/wintypes.h"

class CControlBase;
class CDuiObject;

// A new control for `tag` (not yet loaded from its XML element), or null
// when the tag is not the class's or allocation failed.
using CreateControlFunc = CControlBase* (*)(LPCWSTR tag, HWND hWnd, CDuiObject* parent);
using ControlTagFunc = LPCWSTR (*)();

struct ControlFactoryEntry {
  ControlTagFunc tag = nullptr;
  CreateControlFunc create = nullptr;
  // Called by the runtime before it frees the entry, when set.
  void (*release)(ControlFactoryEntry* entry) = nullptr;
};

// True when `tag` is exactly `own` (both non-null).
bool DuiTagEquals(LPCWSTR tag, LPCWSTR own);

// The creator of a class T with a static GetClassNameStatic() tag and a
// constructor (owner window, parent object).
template <typename T>
CControlBase* DuiCreateControl(LPCWSTR tag, HWND hWnd, CDuiObject* parent) {
  if (!DuiTagEquals(tag, T::GetClassNameStatic())) return nullptr;
  return new (std::nothrow) T(hWnd, parent);
}

// The built-in entries, in the order they are asked. A row whose class is
// not built yet has no creator; the runtime skips it.
struct DuiDefaultControl {
  ControlTagFunc tagGetter;
  CreateControlFunc create;
};
const DuiDefaultControl* GetDefaultControlTable(int& count);

// Sets the creator of the built-in row whose tag is `tag` (exactly); false
// when no row has that tag. The rows keep their order. The control
// libraries fill their rows this way (RegisterBasicControls and the like),
// once, before the runtime is made: the runtime copies the rows when it
// starts and on Init. UI thread only.
bool SetDefaultControlCreator(LPCWSTR tag, CreateControlFunc create);
