// Drawing the list.
#include "dui/advanced/list_ctrl.h"

void CDuiListCtrl::DrawControl(CDC&, CRect) {}
