// Skins are drawn for 96 dots per inch. These are the process-wide dpi
// values (96 and 96 until a resource description asks for scaling) and the
// functions that scale skin lengths by them. Any thread may read them.
#pragma once

// length * horizontal dpi / 96, rounded to nearest as MulDiv does; the
// length is replaced and also returned.
int DuiDpiScale(int& length);
// Width by the horizontal dpi, height by the vertical dpi.
void DuiDpiScaleSize(int& width, int& height);
void DuiGetDpi(int& horizontal, int& vertical);
// Reads the display's dpi from a "DISPLAY" device context (the values stay
// when it cannot be made), then applies the overrides that are above zero.
void DuiInitDpiValues(int horizontalOverride, int verticalOverride);
// SetProcessDPIAware of user32.dll when that module exports it; else nothing.
void DuiSetProcessDpiAware();

namespace dui {

// Tests: pretend the display reports these values (0, 0: ask the display
// again), and put the process-wide values back to 96.
void SetDisplayDpiForTests(int horizontal, int vertical);
void ResetDpiForTests();

}  // namespace dui
