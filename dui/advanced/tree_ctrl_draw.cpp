// Drawing the tree.
#include "dui/advanced/tree_ctrl.h"

void CDuiTreeCtrl::DrawControl(CDC&, CRect) {}
int CDuiTreeCtrl::GetImageCellFrame(int, int) const { return -1; }
