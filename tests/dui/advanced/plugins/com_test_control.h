// The COM control module the ActiveX host tests build: a windowed class
// (a green window) and a windowless class (draws blue through its view),
// made by the exported class factory, with a record of what the host did.
#pragma once

#include "platform/com/ole.h"

namespace comtest {

// {7C0E5A10-2B4D-4F61-8E3A-5D9C1B2A4E01} and ...02.
inline constexpr CLSID kWindowedClass = {0x7C0E5A10, 0x2B4D, 0x4F61, {0x8E, 0x3A, 0x5D, 0x9C, 0x1B, 0x2A, 0x4E, 0x01}};
inline constexpr CLSID kWindowlessClass = {0x7C0E5A10, 0x2B4D, 0x4F61, {0x8E, 0x3A, 0x5D, 0x9C, 0x1B, 0x2A, 0x4E, 0x02}};
inline constexpr const char16_t* kWindowedText = u"{7C0E5A10-2B4D-4F61-8E3A-5D9C1B2A4E01}";
inline constexpr const char16_t* kWindowlessText = u"{7C0E5A10-2B4D-4F61-8E3A-5D9C1B2A4E02}";

inline constexpr COLORREF kWindowedColor = 0x0000C800;    // green
inline constexpr COLORREF kWindowlessColor = 0x00C80000;  // blue

struct Record {
  int created = 0;        // objects made
  int live = 0;           // objects not yet destroyed
  int initNew = 0;        // IPersistStreamInit::InitNew calls
  int draws = 0;          // IViewObject::Draw calls
  RECT doVerbRect{};      // the rectangle the last DoVerb carried
  RECT objectRect{};      // the last SetObjectRects position
  HWND window = nullptr;  // the windowed control's window
  // The last client site and IObjectWithSite site the host gave (no
  // reference held: valid while the control keeps them).
  IOleClientSite* clientSite = nullptr;
  IUnknown* objectSite = nullptr;
  wchar_t hostApp[32] = {};
  // Settings for the next objects.
  DWORD extraMiscStatus = 0;
  bool failInitNew = false;
};

using RecordFunc = Record* (*)();
inline constexpr const char* kRecordExport = "ComTestControl_Record";

}  // namespace comtest
