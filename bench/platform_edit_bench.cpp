// A key typed into a 2,000-line multiline edit (insert, EN_CHANGE, repaint)
// against DrawTextW of the lines it shows: the counter "ratio" is how many
// times that plain drawing one keystroke costs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/user/user.h"

namespace {

// Counts the EN_CHANGE notices of the typed key and of the backspace that undoes it; the benchmark
// zeroes it after the set-up, so nothing raised there is counted.
int g_changes = 0;

LRESULT ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) ++g_changes;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

struct Fixture {
  HWND parent = nullptr;
  HWND edit = nullptr;
  HFONT font = nullptr;
  // Kept without line ends. DrawVisibleLinesSeconds indexes this by the edit's own line numbers,
  // which match only while no line is wide enough to wrap.
  std::vector<std::u16string> lines;

  Fixture() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = u"EditBenchParent";
    RegisterClassExW(&wc);
    parent = CreateWindowExW(0, u"EditBenchParent", u"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 640, 480, nullptr, nullptr,
                             nullptr, nullptr);
    std::u16string text;
    for (int i = 0; i < 2000; ++i) {
      lines.push_back(u"2330 台積電 成交 " + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) +
                      u"87.50 漲跌 +1.50 量 12,345 line");
      text += lines.back() + u"\r\n";
    }
    edit = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                                                ES_WANTRETURN,
                           0, 0, 600, 400, parent, reinterpret_cast<HMENU>(1), nullptr, nullptr);
    font = CreateFontW(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"微軟正黑體");
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // Zero lifts the limit on typed text. Each line has 41 characters plus CR LF, so 2,000 lines
    // make 86,000, more than a default edit control lets the user type into.
    SendMessageW(edit, EM_LIMITTEXT, 0, 0);
    SetWindowTextW(edit, text.c_str());
    SetFocus(edit);
    // The caret in the middle of the text, on a shown line.
    const auto middle = static_cast<WPARAM>(SendMessageW(edit, EM_LINEINDEX, 1000, 0));
    SendMessageW(edit, EM_SETSEL, middle, static_cast<LPARAM>(middle));
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
    // Paints what is still pending, so the first timed key does not pay for the set-up.
    UpdateWindow(edit);
  }
  ~Fixture() {
    // Destroys the child edit too, so the font is no longer in use when it is deleted.
    DestroyWindow(parent);
    DeleteObject(font);
  }
};

// What repainting the shown lines costs without an edit control around them.
double DrawVisibleLinesSeconds(const Fixture& f, int rounds) {
  RECT client;
  GetClientRect(f.edit, &client);
  const auto first = static_cast<size_t>(SendMessageW(f.edit, EM_GETFIRSTVISIBLELINE, 0, 0));
  HDC dc = GetDC(f.edit);
  HGDIOBJ old = SelectObject(dc, f.font);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  // Whole lines only: a height of 400 with 19-pixel lines gives 21. The lower bound of 1 avoids
  // dividing by zero.
  const size_t shown = static_cast<size_t>(client.bottom / std::max<LONG>(1, tm.tmHeight));
  const auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds; ++r) {
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    for (size_t i = 0; i < shown && first + i < f.lines.size(); ++i) {
      RECT line{0, static_cast<LONG>(i) * tm.tmHeight, client.right, static_cast<LONG>(i + 1) * tm.tmHeight};
      DrawTextW(dc, f.lines[first + i].c_str(), static_cast<int>(f.lines[first + i].size()), &line,
                DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  SelectObject(dc, old);
  ReleaseDC(f.edit, dc);
  return seconds;
}

void BM_KeyInto2000LineEdit(benchmark::State& state) {
  Fixture f;
  g_changes = 0;
  double typing = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    SendMessageW(f.edit, WM_CHAR, u'7', 1);
    typing += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The line keeps its length from one key to the next.
    state.PauseTiming();
    // Runs outside both timers, but its change still reaches ParentProc.
    SendMessageW(f.edit, WM_CHAR, VK_BACK, 1);
    state.ResumeTiming();
  }
  // The cap keeps the comparison drawing short when there are many iterations; dividing by the
  // same number gives the time per round.
  const auto rounds = static_cast<int>(std::min<benchmark::IterationCount>(state.iterations(), 2000));
  const double drawing = DrawVisibleLinesSeconds(f, rounds) / rounds;
  const double perKey = typing / static_cast<double>(state.iterations());
  state.counters["ratio"] = drawing > 0 ? perKey / drawing : 0;
  // Typing and erasing each notify once, so 500 iterations count 1,000 and report 500.
  state.counters["changes"] = g_changes / 2;
}
BENCHMARK(BM_KeyInto2000LineEdit)->Unit(benchmark::kMicrosecond);

}  // namespace
