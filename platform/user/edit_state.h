// One edit control's state, shared by its window procedure (edit.cpp) and
// its view (edit_view.cpp: lines, positions, scrolling, painting).
#pragma once

#include <string>

#include "platform/base/wintypes.h"
#include "platform/user/edit.h"
#include "platform/user/edit_layout.h"
#include "platform/user/edit_text.h"

namespace platform::user::edit {

constexpr size_t kDefaultLimit = 32767;

struct EditState {
  HWND hwnd = nullptr;
  DWORD style = 0;
  EditText text;
  Layout layout;
  TextMeasure measure;
  HFONT font = nullptr;
  size_t limit = kDefaultLimit;
  char16_t passwordChar = 0;
  bool modified = false;
  bool focused = false;
  bool dragging = false;
  int leftMargin = 1;
  int rightMargin = 1;
  // Scrolling: the first line shown, and pixels scrolled to the left.
  size_t firstLine = 0;
  int xOffset = 0;
  // Where Up / Down aim, so a column survives short lines (-1: the caret).
  int desiredX = -1;
  // The first half of a pair typed as two WM_CHARs.
  char16_t pendingHigh = 0;
  // The input method's composition: shown at the caret, not yet text.
  std::u16string composition;
  int compositionCursor = 0;
};

inline bool Multiline(const EditState& e) { return (e.style & ES_MULTILINE) != 0; }

// ---- view (edit_view.cpp) ----
int ClientWidth(const EditState& e);
int ClientHeight(const EditState& e);
int WrapWidth(const EditState& e);
size_t VisibleLines(const EditState& e);
void Relayout(EditState& e);
// The text a line shows (the mask for a password, the composition at the
// caret) and, for each text position on the line, its place in that text.
std::u16string LineDisplay(const EditState& e, size_t line, std::vector<size_t>* map, size_t* compStart);
// Client position of a text position: left of its character, top of its line.
POINT PosFromChar(const EditState& e, size_t pos);
size_t CharFromPos(const EditState& e, POINT client);
// Scrolls so that the caret shows; true when it scrolled.
bool ScrollToCaret(EditState& e);
void UpdateCaret(EditState& e);
void UpdateScrollBars(EditState& e);
void ScrollLines(EditState& e, long long lines);
void Paint(EditState& e, HDC dc, const RECT& area);

}  // namespace platform::user::edit
