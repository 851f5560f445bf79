// The MFC subset in one include: strings, geometry, GDI wrappers, windows,
// dialogs and the application object.
#pragma once

#include "platform/mfc/cdc.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/afxcmn.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/geometry.h"
#include "platform/mfc/winapp.h"
#include "platform/mfc/wnd.h"
#include "platform/user/message_box.h"
