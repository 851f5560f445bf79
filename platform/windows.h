// The Windows platform in one include, as product code gets it from
// <windows.h> and <afxwin.h>: base (kernel, files, settings, threads, time,
// modules, text), the window system, GDI, processes and the shell, and the
// MFC classes. GDI+ and COM have their own umbrellas
// (platform/gdiplus/gdiplus.h, platform/com/unknown.h) and combine with this
// one in any order.
#pragma once

#include "platform/base/wintypes.h"

#include "platform/base/codepage.h"
#include "platform/base/debug_output.h"
#include "platform/base/files.h"
#include "platform/base/filetime.h"
#include "platform/base/find_files.h"
#include "platform/base/globalmem.h"
#include "platform/base/handles.h"
#include "platform/base/ini.h"
#include "platform/base/interlocked.h"
#include "platform/base/lasterror.h"
#include "platform/base/mmtimer.h"
#include "platform/base/module.h"
#include "platform/base/paths.h"
#include "platform/base/registry.h"
#include "platform/base/resource.h"
#include "platform/base/stdio_files.h"
#include "platform/base/sync.h"
#include "platform/base/sysinfo.h"
#include "platform/base/systime.h"
#include "platform/base/threads.h"
#include "platform/base/timer_queue.h"
#include "platform/base/utf.h"
#include "platform/base/wformat.h"
#include "platform/base/wstring.h"

#include "platform/user/user.h"

#include "platform/crash/exception.h"
#include "platform/crash/format_message.h"

#include "platform/gdi/gdi.h"

#include "platform/shell/process.h"
#include "platform/shell/commdlg.h"
#include "platform/shell/shellapi.h"

#include "platform/mfc/afx.h"
#include "platform/mfc/collections.h"
#include "platform/mfc/winthread.h"
