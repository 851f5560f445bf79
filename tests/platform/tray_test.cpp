// Shell_NotifyIconW on the headless tray, and the desktop tray host
// (StatusNotifierItem) against a private dbus-daemon with a watcher played
// by the test.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/shell/notify_icon.h"
#include "platform/testing/tray.h"
#include "platform/testing/ui_test_support.h"
#include "platform/user/user.h"
#include "tests/platform/support/private_bus.h"

namespace {

namespace t = platform::testing;

// A number in the range from WM_USER up, which a window class may use for itself, so Recorder can
// tell tray messages from system ones.
constexpr UINT kCallback = WM_USER + 4;

// One entry per callback message: the icon's uID and the mouse message. It is global and outlives
// a test, so each user clears it first. Recorder fills it on the thread that owns the window, the
// test thread, so it needs no lock.
std::vector<std::pair<WPARAM, LPARAM>> g_seen;

LRESULT CALLBACK Recorder(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kCallback) {
    g_seen.emplace_back(wParam, lParam);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The class is registered once per process, because a second registration under the same name
// would fail; the static's initializer sees to that. The caller destroys the window.
HWND MakeWindow() {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Recorder;
    wc.lpszClassName = u"TrayTestWindow";
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  return CreateWindowExW(0, u"TrayTestWindow", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// A 2x2 icon: opaque red, half-transparent green, clear, opaque blue.
HICON MakeIcon() {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 2;
  // A negative height stores the rows from the top down, so pixels[0] is the top left pixel.
  info.bmiHeader.biHeight = -2;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP color = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const std::uint32_t pixels[4] = {0xFFFF0000, 0x80008000, 0x00000000, 0xFF0000FF};  // premultiplied
  std::memcpy(bits, pixels, sizeof pixels);
  HBITMAP mask = CreateBitmap(2, 2, 1, 1, nullptr);
  ICONINFO icon{TRUE, 0, 0, mask, color};
  HICON made = CreateIconIndirect(&icon);
  // CreateIconIndirect copies both bitmaps, so they are freed here; the icon itself belongs to the
  // caller.
  DeleteObject(color);
  DeleteObject(mask);
  return made;
}

// Fills a record for icon 1 of the window. The caller must destroy data.hIcon, but only after the
// last call that passes NIF_ICON.
NOTIFYICONDATAW Record(HWND hwnd, const char16_t* tip) {
  NOTIFYICONDATAW data{};
  data.cbSize = NOTIFYICONDATAW_V1_SIZE;
  data.hWnd = hwnd;
  data.uID = 1;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kCallback;
  data.hIcon = MakeIcon();
  std::u16string text(tip);
  // At most 127 characters of 2 bytes are copied into the zeroed record, so a terminating null
  // remains. The tip may thus be longer than the 64 characters that the size in cbSize allows for.
  std::memcpy(data.szTip, text.data(), std::min<size_t>(text.size(), 127) * 2);
  return data;
}

// The tray's state is shared by the whole process, so it is reset before and after each test.
class HeadlessTray : public ::testing::Test {
 protected:
  void SetUp() override {
    t::ResetTray();
    g_seen.clear();
    hwnd = MakeWindow();
    ASSERT_TRUE(hwnd);
  }
  void TearDown() override {
    DestroyWindow(hwnd);
    t::ResetTray();
  }
  HWND hwnd = nullptr;
};

TEST_F(HeadlessTray, AddModifyDeleteAndTheFirstVersionsSizeKeepsTheWholeTip) {
  // 127 characters is the longest tip Record copies, so any shortening shows up.
  const std::u16string tip(127, u't');
  NOTIFYICONDATAW data = Record(hwnd, tip.c_str());
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
  // An icon is known by its window and uID; both are the same here, so the second add is refused.
  EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data)) << "the same icon twice";
  auto icons = t::TrayIcons();
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].tip, tip);
  EXPECT_EQ(icons[0].width, 2);
  ASSERT_EQ(icons[0].pixels.size(), 4u);
  EXPECT_EQ(icons[0].pixels[0], 0xFFFF0000u);
  // The source pixel is 0x80008000: alpha 0x80 and green 0x80. Dividing the alpha out gives 0x80 *
  // 255 / 0x80 = 0xFF, hence 0x8000FF00.
  EXPECT_EQ(icons[0].pixels[1], 0x8000FF00u) << "straight alpha: green un-premultiplied";
  EXPECT_EQ(icons[0].pixels[3], 0xFF0000FFu);
  DestroyIcon(data.hIcon);  // the tray copied the pixels

  // Only the tip counts from here on. The icon handle in the record is already destroyed, so
  // NIF_ICON must not be set again.
  data.uFlags = NIF_TIP;
  // Three characters and the terminating null, 2 bytes each. Without the null, the rest of the old
  // tip would follow "new".
  std::memcpy(data.szTip, u"new", 8);
  EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
  icons = t::TrayIcons();
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].tip, u"new");
  EXPECT_EQ(icons[0].width, 2) << "NIF_ICON not given: the picture stays";

  EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
  EXPECT_TRUE(t::TrayIcons().empty());
  EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &data));
  EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &data));
}

TEST_F(HeadlessTray, ClicksArriveAsTheCallbackMessageInWindowsOrder) {
  NOTIFYICONDATAW data = Record(hwnd, u"tip");
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
  DestroyIcon(data.hIcon);
  struct Case {
    platform::TrayClick click;
    // In the order expected. A double click stands for its second press only, so it has no
    // WM_LBUTTONDOWN.
    std::vector<LPARAM> messages;
  } cases[] = {
      {platform::TrayClick::Left, {WM_LBUTTONDOWN, WM_LBUTTONUP}},
      {platform::TrayClick::Double, {WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
      {platform::TrayClick::Right, {WM_RBUTTONDOWN, WM_RBUTTONUP}},
  };
  for (const Case& c : cases) {
    g_seen.clear();
    ASSERT_TRUE(t::ClickTrayIcon(hwnd, 1, c.click));
    // Lets the window procedure handle what the click queued before g_seen is read.
    t::PumpUntilIdle();
    std::vector<LPARAM> messages;
    for (const auto& [id, mouse] : g_seen) {
      EXPECT_EQ(id, 1u);
      messages.push_back(mouse);
    }
    EXPECT_EQ(messages, c.messages);
  }
  EXPECT_FALSE(t::ClickTrayIcon(hwnd, 2, platform::TrayClick::Left)) << "no such icon";
  EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
}

TEST_F(HeadlessTray, AGoneTrayRefusesIcons) {
  t::SetTrayPresent(false);
  NOTIFYICONDATAW data = Record(hwnd, u"tip");
  EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data));
  // A refused add still counts as an attempt.
  EXPECT_EQ(t::TrayAddAttempts(), 1);
  EXPECT_TRUE(t::TrayIcons().empty());
  DestroyIcon(data.hIcon);
}

// ---- the desktop tray ---------------------------------------------------

// org.kde.StatusNotifierWatcher as a desktop would offer it: remembers who
// registered which path.
class TestWatcher {
 public:
  // Connects, exports the watcher object, and only then asks for the bus name, so whoever finds
  // the name also finds the object. If the connection fails, the other members stay null, and the
  // test checks Connection() before going on.
  explicit TestWatcher(const std::string& address) {
    connection_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (!connection_) return;
    info_ = g_dbus_node_info_new_for_xml(
        "<node><interface name='org.kde.StatusNotifierWatcher'>"
        "<method name='RegisterStatusNotifierItem'><arg name='service' type='s' direction='in'/></method>"
        "</interface></node>",
        nullptr);
    context_ = g_main_context_new();
    // GDBus calls an object's methods in the context that is the thread's default at registration.
    // Pushing context_ here makes OnMethod run on thread_, so it can answer while the test thread
    // is blocked in a call.
    g_main_context_push_thread_default(context_);
    static const GDBusInterfaceVTable vtable = {&TestWatcher::OnMethod, nullptr, nullptr, {}};
    g_dbus_connection_register_object(connection_, "/StatusNotifierWatcher", info_->interfaces[0], &vtable, this,
                                      nullptr, nullptr);
    g_main_context_pop_thread_default(context_);
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 4u), nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr,
        nullptr);
    if (reply) g_variant_unref(reply);
    loop_ = g_main_loop_new(context_, FALSE);
    thread_ = std::thread([this] {
      g_main_context_push_thread_default(context_);
      g_main_loop_run(loop_);
      g_main_context_pop_thread_default(context_);
    });
  }
  ~TestWatcher() {
    // Null if the connection failed, and then no thread was started. The join comes before
    // anything is freed, because the loop's thread uses the context, the connection and this
    // object.
    if (loop_) {
      g_main_loop_quit(loop_);
      thread_.join();
      g_main_loop_unref(loop_);
    }
    if (connection_) {
      g_dbus_connection_close_sync(connection_, nullptr, nullptr);
      g_object_unref(connection_);
    }
    if (context_) g_main_context_unref(context_);
    if (info_) g_dbus_node_info_unref(info_);
  }
  // The (sender, path) registered, waiting up to a few seconds for it.
  bool WaitForItem(std::string& sender, std::string& path) {
    // 500 rounds of 10 ms, so about 5 s. The lock is released before each sleep, or OnMethod could
    // hardly get in to store the item.
    for (int i = 0; i < 500; ++i) {
      {
        std::lock_guard lock(mu_);
        // OnMethod sets both strings under one lock, so a sender that is not empty means that the
        // path belongs to it.
        if (!sender_.empty()) {
          sender = sender_;
          path = path_;
          return true;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  GDBusConnection* Connection() const { return connection_; }

 private:
  static void OnMethod(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<TestWatcher*>(data);
    const gchar* path = nullptr;
    // The & form lends a pointer into parameters instead of a copy, so it is not freed here, and
    // the path is copied into path_ below.
    g_variant_get(parameters, "(&s)", &path);
    {
      std::lock_guard lock(self->mu_);
      self->sender_ = sender;
      self->path_ = path;
    }
    // Answers with no values and finishes the invocation, which must not be used afterwards. The
    // lock is already released.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  GDBusConnection* connection_ = nullptr;
  GDBusNodeInfo* info_ = nullptr;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::thread thread_;
  std::mutex mu_;
  std::string sender_, path_;
};

// Reads one property of the tray item. The answer is a tuple around a variant; the inner value
// comes with its own reference, which the caller must drop. Null means an error or no answer
// within 2 s, which is also how the test sees that the item has gone.
GVariant* Property(GDBusConnection* connection, const std::string& sender, const std::string& path,
                   const char* name) {
  GVariant* reply = g_dbus_connection_call_sync(connection, sender.c_str(), path.c_str(),
                                                "org.freedesktop.DBus.Properties", "Get",
                                                g_variant_new("(ss)", "org.kde.StatusNotifierItem", name),
                                                G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  if (!reply) return nullptr;
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  g_variant_unref(reply);
  return value;
}

// Calls a method that takes a screen position, here 10, 20. It blocks the test thread until the
// answer comes, so a host that needed this thread's message loop to reply would run into the 2 s
// limit.
bool CallItem(GDBusConnection* connection, const std::string& sender, const std::string& path, const char* method) {
  GVariant* reply = g_dbus_connection_call_sync(connection, sender.c_str(), path.c_str(),
                                                "org.kde.StatusNotifierItem", method, g_variant_new("(ii)", 10, 20),
                                                nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  if (!reply) return false;
  g_variant_unref(reply);
  return true;
}

// Pumps until g_seen holds count entries or 500 waits of up to 10 ms have passed; a new message
// ends a wait early. It returns everything since the last clear, not only what is new, and on a
// timeout the shorter list fails the caller's comparison.
std::vector<LPARAM> PumpSeen(size_t count) {
  for (int i = 0; i < 500 && g_seen.size() < count; ++i) {
    t::PumpUntilIdle();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  std::vector<LPARAM> out;
  for (const auto& [id, mouse] : g_seen) out.push_back(mouse);
  return out;
}

TEST(DesktopTray, StatusNotifierItemShowsTheIconAndTurnsCallsIntoClicks) {
  const platform::testing::PrivateBus bus;
  if (bus.Address().empty()) GTEST_SKIP() << "dbus-daemon is not installed; the desktop tray is not tested";
  // Copied into a string, since setenv may invalidate the pointer from getenv. Empty stands for
  // unset when the variable is restored at the end.
  const std::string saved = std::getenv("DBUS_SESSION_BUS_ADDRESS") ? std::getenv("DBUS_SESSION_BUS_ADDRESS") : "";
  ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str(), 1);
  g_seen.clear();
  HWND hwnd = MakeWindow();
  ASSERT_TRUE(hwnd);
  {
    auto host = platform::MakeStatusNotifierTrayHost();
    // The override is a plain pointer while host owns the object, so it must be taken back before
    // this block ends.
    platform::SetTrayHostOverride(host.get());
    // A tip outside ASCII also checks the conversion from UTF-16 to the UTF-8 that D-Bus strings
    // use.
    NOTIFYICONDATAW data = Record(hwnd, u"智慧交易");
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data)) << "no watcher on the bus yet";

    TestWatcher watcher(bus.Address());
    ASSERT_TRUE(watcher.Connection());
    // The same record works now: the refused add left no icon behind, and its icon handle is still
    // alive.
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
    DestroyIcon(data.hIcon);
    std::string sender, path;
    ASSERT_TRUE(watcher.WaitForItem(sender, path));

    GVariant* title = Property(watcher.Connection(), sender, path, "Title");
    ASSERT_TRUE(title);
    EXPECT_STREQ(g_variant_get_string(title, nullptr), "智慧交易");
    g_variant_unref(title);
    GVariant* pixmaps = Property(watcher.Connection(), sender, path, "IconPixmap");
    ASSERT_TRUE(pixmaps);
    ASSERT_EQ(g_variant_n_children(pixmaps), 1u);
    gint32 width = 0, height = 0;
    GVariant* bytes = nullptr;
    // The @ay form hands out the byte array as a GVariant with its own reference, hence the
    // separate unref below.
    g_variant_get_child(pixmaps, 0, "(ii@ay)", &width, &height, &bytes);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 2);
    gsize size = 0;
    // Points into the memory of bytes, so bytes is released only after the comparison.
    const auto* argb = static_cast<const unsigned char*>(g_variant_get_fixed_array(bytes, &size, 1));
    // 2 * 2 pixels of 4 bytes.
    ASSERT_EQ(size, 16u);
    // The first pixel is 0xFFFF0000, opaque red, so its bytes from the highest down are FF FF 00
    // 00; in little-endian order they would be 00 00 FF FF.
    EXPECT_EQ(std::vector<unsigned char>(argb, argb + 4), (std::vector<unsigned char>{0xFF, 0xFF, 0, 0}))
        << "network byte order ARGB";
    g_variant_unref(bytes);
    g_variant_unref(pixmaps);

    ASSERT_TRUE(CallItem(watcher.Connection(), sender, path, "Activate"));
    EXPECT_EQ(PumpSeen(2), (std::vector<LPARAM>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    ASSERT_TRUE(CallItem(watcher.Connection(), sender, path, "Activate"));
    // g_seen was not cleared, so the list still starts with the two messages of the first
    // activation, and the wait is for 4 in all.
    EXPECT_EQ(PumpSeen(4), (std::vector<LPARAM>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}))
        << "a second activation within the double-click time";
    // Starts the count afresh, so the next wait for 2 does not end on the old entries.
    g_seen.clear();
    ASSERT_TRUE(CallItem(watcher.Connection(), sender, path, "ContextMenu"));
    EXPECT_EQ(PumpSeen(2), (std::vector<LPARAM>{WM_RBUTTONDOWN, WM_RBUTTONUP}));

    EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
    EXPECT_EQ(Property(watcher.Connection(), sender, path, "Title"), nullptr) << "the item left the bus";
    platform::SetTrayHostOverride(nullptr);
  }
  DestroyWindow(hwnd);
  if (saved.empty()) ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  else ::setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
}

}  // namespace
