// Tray icons as StatusNotifierItems on the session bus, through GLib's
// GDBus. One private connection to the session bus serves every icon; each
// icon is an object at its own path, registered with the bus's
// org.kde.StatusNotifierWatcher by that path. Method calls and property
// reads arrive on a thread of our own that runs the connection's main
// context; clicks go on as posted window messages (TrayIconClicked).
//
// The bus is the one DBUS_SESSION_BUS_ADDRESS names, else the user's
// "$XDG_RUNTIME_DIR/bus"; no bus is ever started here.
#include <gio/gio.h>

#include <functional>
#include <future>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/base/session_bus.h"
#include "platform/base/systime.h"
#include "platform/base/utf.h"
#include "platform/shell/tray_host.h"
#include "platform/user/input.h"

namespace platform {

namespace {

constexpr char kWatcherName[] = "org.kde.StatusNotifierWatcher";
constexpr char kWatcherPath[] = "/StatusNotifierWatcher";
constexpr char kItemInterface[] = "org.kde.StatusNotifierItem";
// In milliseconds, and applied to each blocking call separately: Add makes two of them, so an
// unresponsive bus can hold its caller for about 4000 ms on top of the connection attempt.
constexpr int kCallTimeoutMs = 2000;

// GDBus checks incoming calls against this description before it runs a callback, so a member
// missing here never reaches OnMethod or OnProperty. The type given for a property must match the
// variant OnProperty builds for it.
constexpr char kItemXml[] =
    "<node><interface name='org.kde.StatusNotifierItem'>"
    "<property name='Category' type='s' access='read'/>"
    "<property name='Id' type='s' access='read'/>"
    "<property name='Title' type='s' access='read'/>"
    "<property name='Status' type='s' access='read'/>"
    "<property name='WindowId' type='i' access='read'/>"
    "<property name='IconName' type='s' access='read'/>"
    "<property name='IconPixmap' type='a(iiay)' access='read'/>"
    "<property name='ToolTip' type='(sa(iiay)ss)' access='read'/>"
    "<property name='ItemIsMenu' type='b' access='read'/>"
    "<method name='Activate'><arg name='x' type='i' direction='in'/><arg name='y' type='i' direction='in'/></method>"
    "<method name='SecondaryActivate'><arg name='x' type='i' direction='in'/>"
    "<arg name='y' type='i' direction='in'/></method>"
    "<method name='ContextMenu'><arg name='x' type='i' direction='in'/><arg name='y' type='i' direction='in'/></method>"
    "<method name='Scroll'><arg name='delta' type='i' direction='in'/>"
    "<arg name='orientation' type='s' direction='in'/></method>"
    "<signal name='NewTitle'/><signal name='NewIcon'/><signal name='NewToolTip'/>"
    "<signal name='NewStatus'><arg name='status' type='s'/></signal>"
    "</interface></node>";

// Two sides share items_ under mu_: callers of Add, Modify and Remove change it, and the bus
// thread looks icons up in it for each method call or property read. Nothing may wait for the bus
// thread while holding mu_, because a callback there may itself be waiting for that mutex.
class StatusNotifierTray : public TrayHost {
 public:
  StatusNotifierTray() = default;
  // Objects are unregistered first, while items_ still holds their ids, and mu_ is released before
  // the join so that a callback blocked on it can finish. The loop and context are released only
  // after the thread using them has ended. keys_ is a member and so outlives this body, which
  // keeps the callbacks' data pointers valid until the join.
  ~StatusNotifierTray() override {
    if (connection_) {
      {
        std::lock_guard lock(mu_);
        for (auto& [key, item] : items_) g_dbus_connection_unregister_object(connection_, item.registration);
        items_.clear();
      }
      g_dbus_connection_close_sync(connection_, nullptr, nullptr);
      g_object_unref(connection_);
    }
    if (loop_) {
      g_main_loop_quit(loop_);
      if (thread_.joinable()) thread_.join();
      g_main_loop_unref(loop_);
    }
    if (context_) g_main_context_unref(context_);
    if (info_) g_dbus_node_info_unref(info_);
  }

  // Returns false when there is no bus, no watcher or a refused registration, and in each case no
  // item is left in items_ for this attempt. The steps run in a fixed order: export the object,
  // store the item, then announce the path.
  bool Add(const TrayIconState& icon) override {
    if (!Connect()) return false;
    if (!WatcherPresent()) return false;
    // The registration keeps a pointer to this element as its callback data. A std::list never
    // moves its elements, so later additions leave the pointer valid.
    Key& key = keys_.emplace_back(Key{this, icon.hwnd, icon.id});
    const std::string path = "/org/tradeshell/StatusNotifierItem/" + std::to_string(++serial_);
    static const GDBusInterfaceVTable vtable = {&StatusNotifierTray::OnMethod, &StatusNotifierTray::OnProperty,
                                                nullptr, {}};
    // Calls for the object are dispatched in the context that is the
    // thread default where it is registered: the bus thread's.
    GError* error = nullptr;
    guint registration = 0;
    // Done without holding mu_, since this waits for the bus thread and a callback for another
    // icon may be waiting there for the mutex.
    RunOnBusThread([&] {
      registration = g_dbus_connection_register_object(connection_, path.c_str(), info_->interfaces[0], &vtable,
                                                       &key, nullptr, &error);
    });
    if (!registration) {
      if (error) g_error_free(error);
      return false;
    }
    {
      // The item has to be in the map before the watcher hears of the path, because a host may
      // read properties while the call below is still blocking. The lock ends with this block so
      // that OnProperty can answer those reads.
      std::lock_guard lock(mu_);
      Item& item = items_[{icon.hwnd, icon.id}];
      item.state = icon;
      item.registration = registration;
      item.path = path;
    }
    GVariant* reply = g_dbus_connection_call_sync(connection_, kWatcherName, kWatcherPath, kWatcherName,
                                                  "RegisterStatusNotifierItem", g_variant_new("(s)", path.c_str()),
                                                  nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
    if (!reply) {
      if (error) g_error_free(error);
      // Takes back both the exported object and the map entry. Remove locks mu_ itself, and the
      // mutex is not recursive, so it must not be held here.
      Remove(icon.hwnd, icon.id);
      return false;
    }
    g_variant_unref(reply);
    return true;
  }

  // Returns false for an icon that was never added or is already removed. Only the state is
  // replaced, so a pending first click in the item still counts towards a double click.
  bool Modify(const TrayIconState& icon) override {
    std::string path;
    {
      std::lock_guard lock(mu_);
      const auto it = items_.find({icon.hwnd, icon.id});
      if (it == items_.end()) return false;
      it->second.state = icon;
      path = it->second.path;
    }
    // These signals carry no values; they tell hosts to read the properties again. The new state
    // is therefore stored before they go out. An item exists only after Connect has succeeded, so
    // connection_ is set here.
    for (const char* signal : {"NewIcon", "NewToolTip", "NewTitle"})
      g_dbus_connection_emit_signal(connection_, nullptr, path.c_str(), kItemInterface, signal, nullptr, nullptr);
    return true;
  }

  void Remove(HWND hwnd, UINT id) override {
    std::lock_guard lock(mu_);
    const auto it = items_.find({hwnd, id});
    if (it == items_.end()) return;
    // Hosts that keep showing a registered path see it go passive.
    g_dbus_connection_emit_signal(connection_, nullptr, it->second.path.c_str(), kItemInterface, "NewStatus",
                                  g_variant_new("(s)", "Passive"), nullptr);
    g_dbus_connection_unregister_object(connection_, it->second.registration);
    items_.erase(it);
  }

 private:
  // What a registered object's calls carry; kept until the host goes, so a
  // call that arrives after the icon went finds no item and does nothing.
  struct Key {
    StatusNotifierTray* tray;
    HWND hwnd;
    UINT id;
  };
  struct Item {
    TrayIconState state;
    guint registration = 0;
    std::string path;
    bool armed = false;  // an Activate that a second one may make a double click
    // A GetTickCount value, meaningful only while armed is true.
    DWORD lastActivate = 0;
  };

  // Connects once and returns true at once on later calls. After a failure connection_ stays null,
  // so the next Add tries again, reusing info_ if the XML was already parsed.
  bool Connect() {
    if (connection_) return true;
    const std::string address = SessionBusAddress();
    if (address.empty()) return false;
    GError* error = nullptr;
    if (!info_) info_ = g_dbus_node_info_new_for_xml(kItemXml, &error);
    if (!info_) {
      if (error) g_error_free(error);
      return false;
    }
    // The message bus flag makes GDBus perform the Hello exchange that gives the connection its
    // unique name; without it the bus would not route calls.
    connection_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!connection_) {
      if (error) g_error_free(error);
      return false;
    }
    // With exit-on-close set, GDBus would end the whole process when the bus goes away.
    g_dbus_connection_set_exit_on_close(connection_, FALSE);
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    thread_ = std::thread([loop = loop_, context = context_] {
      // Makes this context the thread's default, so that objects registered from this thread have
      // their calls dispatched by this loop.
      g_main_context_push_thread_default(context);
      g_main_loop_run(loop);
      g_main_context_pop_thread_default(context);
    });
    return true;
  }

  // Runs work on the bus thread and returns once it has finished. Work queued before the loop
  // starts running is picked up when it does.
  void RunOnBusThread(const std::function<void()>& work) {
    struct Job {
      const std::function<void()>* work;
      std::promise<void> done;
    } job{&work, {}};
    auto finished = job.done.get_future();
    g_main_context_invoke(
        context_,
        [](gpointer data) -> gboolean {
          auto* j = static_cast<Job*>(data);
          (*j->work)();
          j->done.set_value();
          return G_SOURCE_REMOVE;
        },
        &job);
    // The job and whatever work captures by reference live on the callers' stacks, so returning
    // earlier would leave the bus thread with dangling pointers.
    finished.wait();
  }

  // Asks the bus itself whether the watcher's name has an owner, so a missing watcher is found out
  // without calling it. A failed or timed-out query counts as absent.
  bool WatcherPresent() {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner",
                                                  g_variant_new("(s)", kWatcherName), G_VARIANT_TYPE("(b)"),
                                                  G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
    if (!reply) {
      if (error) g_error_free(error);
      return false;
    }
    // g_variant_get writes a gboolean, which is an int, so a C++ bool would be too small here.
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
  }

  // Runs on the bus thread. The click is worked out under mu_ but posted after the lock is
  // released. SecondaryActivate and Scroll get an empty reply and post nothing. Each path answers
  // the invocation exactly once, which also gives up its reference.
  static void OnMethod(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
                       GDBusMethodInvocation* invocation, gpointer data) {
    const Key& key = *static_cast<const Key*>(data);
    StatusNotifierTray& self = *key.tray;
    const std::string name(method);
    bool found = false;
    UINT message = 0;
    TrayClick click = TrayClick::Left;
    bool clicked = false;
    {
      std::lock_guard lock(self.mu_);
      const auto it = self.items_.find({key.hwnd, key.id});
      if (it != self.items_.end()) {
        found = true;
        Item& item = it->second;
        message = item.state.callbackMessage;
        if (name == "Activate") {
          const DWORD now = GetTickCount();
          // With a double-click time of 500 ms, activations at 1000, 1300 and 1500 give Left,
          // Double, Left: the Double disarms the item, so the third starts a new pair. At 1000 and
          // 1600 both are Left, and the second arms again from 1600. Unsigned subtraction keeps
          // the interval right when the tick count wraps: 0x10 - 0xFFFFFFF0 is 0x20, or 32 ms.
          if (item.armed && now - item.lastActivate <= GetDoubleClickTime()) {
            click = TrayClick::Double;
            item.armed = false;
          } else {
            click = TrayClick::Left;
            item.armed = true;
            item.lastActivate = now;
          }
          clicked = true;
        } else if (name == "ContextMenu") {
          click = TrayClick::Right;
          clicked = true;
        }
      }
    }
    if (clicked) PostTrayClick(key.hwnd, key.id, message, click);
    if (!found) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownObject",
                                                 "the icon was removed");
      return;
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  // Gives an array with one picture, or an empty array when either dimension is not positive.
  static GVariant* Pixmaps(const TrayIconState& state) {
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
    if (state.width > 0 && state.height > 0) {
      // ARGB32 in network byte order.
      std::string bytes;
      bytes.reserve(state.pixels.size() * 4);
      for (const std::uint32_t p : state.pixels) {
        // Shifting yields alpha, red, green, blue on any host byte order: 0x80FF4020 becomes 80 FF
        // 40 20. A 16 by 16 icon with 256 pixels makes 1024 bytes.
        bytes.push_back(static_cast<char>(p >> 24));
        bytes.push_back(static_cast<char>(p >> 16));
        bytes.push_back(static_cast<char>(p >> 8));
        bytes.push_back(static_cast<char>(p));
      }
      // Copies the bytes, so the local string may go away afterwards.
      GVariant* data = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.data(), bytes.size(), 1);
      g_variant_builder_add(&list, "(ii@ay)", state.width, state.height, data);
    }
    return g_variant_builder_end(&list);
  }

  // Runs on the bus thread and answers from a copy of the state, so text conversion and pixel
  // packing don't hold mu_. A null return must come with error set; otherwise GDBus takes over the
  // returned floating variant.
  static GVariant* OnProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                              GError** error, gpointer data) {
    const Key& key = *static_cast<const Key*>(data);
    StatusNotifierTray& self = *key.tray;
    TrayIconState state;
    {
      std::lock_guard lock(self.mu_);
      const auto it = self.items_.find({key.hwnd, key.id});
      if (it == self.items_.end()) {
        g_set_error_literal(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT, "the icon was removed");
        return nullptr;
      }
      state = it->second.state;
    }
    const std::string name(property);
    const std::string tip = Utf16ToUtf8(state.tip);
    if (name == "Category") return g_variant_new_string("ApplicationStatus");
    if (name == "Id") return g_variant_new_string("tradeshell");
    if (name == "Title") return g_variant_new_string(tip.c_str());
    if (name == "Status") return g_variant_new_string("Active");
    if (name == "WindowId") return g_variant_new_int32(0);
    if (name == "IconName") return g_variant_new_string("");
    if (name == "IconPixmap") return Pixmaps(state);
    if (name == "ToolTip") {
      // The fields are icon name, pictures, title and text; the tip goes in as the title. The @ in
      // the format inserts this ready-made array as it is.
      GVariant* noIcons = g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
      return g_variant_new("(s@a(iiay)ss)", "", noIcons, tip.c_str(), "");
    }
    if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
    return nullptr;
  }

  // Guards items_ alone, including the click state inside each item.
  std::mutex mu_;
  std::map<std::pair<HWND, UINT>, Item> items_;
  // Made and read by the callers of Add (under the tray's lock), read by the
  // bus thread only through the keys.
  std::list<Key> keys_;
  // Incremented before use, so the first path ends in 1. An icon that is removed and added again
  // gets a new path.
  int serial_ = 0;
  GDBusNodeInfo* info_ = nullptr;
  GDBusConnection* connection_ = nullptr;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::thread thread_;
};

}  // namespace

// Creating the host does not touch the bus; the connection and its thread start with the first
// Add.
std::unique_ptr<TrayHost> MakeStatusNotifierTrayHost() { return std::make_unique<StatusNotifierTray>(); }

}  // namespace platform
