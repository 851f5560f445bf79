// Where the pointer is while no window of the program hears of it (see
// sdl_pointer.h).
#include "platform/backend/sdl/sdl_pointer.h"

namespace platform::sdl {

void PointerQuery::Enable() { enabled_ = true; }

void PointerQuery::Note(const SDL_Event& event) {
  switch (DisplayPointerNews(event, xinput_)) {
    case PointerNews::Moved: moved_ = true; break;
    case PointerNews::Placed:
      ++placed_;
      moved_ = false;
      break;
    case PointerNews::Nothing: break;
  }
}

bool PointerQuery::Position(POINT& screen) {
  if (!enabled_ || !moved_) return false;
  std::lock_guard lock(mu_);
  // Another thread asked meanwhile: the window system has its answer.
  if (closed_ || !moved_.exchange(false)) return false;
  const std::uint64_t placed = placed_;
  if (!opened_) {
    opened_ = true;
    if (!OpenPointerDisplay(display_)) return false;
  }
  POINT asked;
  if (!QueryPointer(display_, asked)) return false;
  // A window was told where the pointer is while the display answered: its
  // news is the newer.
  if (placed_ != placed) return false;
  screen = asked;
  return true;
}

void PointerQuery::Close() {
  std::lock_guard lock(mu_);
  closed_ = true;
  display_.Close();
}

}  // namespace platform::sdl
