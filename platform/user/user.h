// Everything of the window system product code uses, in one include.
#pragma once

#include "platform/user/cross_process.h"
#include "platform/user/edit.h"
#include "platform/user/file_mapping.h"
#include "platform/user/input.h"
#include "platform/user/caret.h"
#include "platform/user/keyboard.h"
#include "platform/user/load_image.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/screens.h"
#include "platform/user/scroll_bars.h"
#include "platform/user/sys_colors.h"
#include "platform/user/timers.h"
#include "platform/user/window.h"
#include "platform/user/message_box.h"
