// Requests the shell makes for the plug-in modules. Telegrams: a module
// posts a telegram record to the main window, which hands it on a one-shot
// multimedia timer to DispatchTelegram; the registry maps its id to a
// function (1024 uploads the main-force favourites, api 168; 1025 reads
// them, api 169; both on the platform connection). The watch list travels
// on the member-centre connection (api 105 and 106); its reply goes back
// unparsed.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <boost/any.hpp>

#include "platform/base/mmtimer.h"
#include "platform/mfc/cstring.h"

// A telegram as a module posts it. Made on the heap by the module;
// DispatchTelegram owns and deletes it.
struct SVRFTCPMessageInfo {
  std::int32_t id = 0;
  std::deque<boost::any> params;     // parameters in, results appended
  std::function<void(bool)> done;    // called with the function's result; may be empty
};

using TelegramFunction = std::function<bool(std::deque<boost::any>& params)>;

// Registers 1024 and 1025 (start-up, UI thread, before any dispatch).
void RegisterTelegramHandlers();
// Inserts unless the id is registered; the first function stays.
void RegisterTelegramFunction(TelegramFunction function, std::int32_t id);
// Multimedia-timer callback; `user` is the SVRFTCPMessageInfo*.
void CALLBACK DispatchTelegram(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR dw1,
                               DWORD_PTR dw2);

// params[0]: std::vector<CString>; false when it is missing or another type.
bool TCPSetMainForceCommonUse(std::deque<boost::any>& params);
// Appends one std::vector<CString> of the favourites.
bool TCPGetMainForceCommonUse(std::deque<boost::any>& params);
bool ParseMainForceCommonUse(const std::string& reply, std::vector<CString>& list);

// `request` goes into "gsn"; `reply` receives the UTF-8 reply, empty on
// failure.
bool TCPGetSelfSelectedStocks(const CString& request, std::string& reply);
// `list` is the caller's tail of the body: a comma, its members and the
// closing brace.
bool TCPSetSelfSelectedStocks(const CString& list, std::string& reply);
