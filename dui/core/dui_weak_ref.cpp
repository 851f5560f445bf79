/*
 * Frees the shared block when its last counted holder lets go.
 */
#include "dui/core/dui_weak_ref.h"

void DuiWeakTarget::Block::Release() {
  if (--refs == 0) delete this;
}
