// The scene of the update-dialog tests: a program folder with the fixture
// skin "update_skin" and fresh keys, the framework runtime with the basic
// controls on the headless window system, the window system's clock frozen
// and moved on by a driver thread, a scripted HTTPS peer that the program
// folder trusts (platform URL "/p", CDN "/cdn") and a scripted platform peer
// on 127.0.0.1, and a clean
// platform record. Message boxes are answered by real clicks on their
// buttons, in the order the test planned.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/update/patch_handler.h"
#include "foundation/switch_set.h"
#include "net/vrf_socket_manager.h"
#include "tests/foundation/support/test_folder.h"
#include "tools/test_peers/http_peer.h"
#include "tools/test_peers/platform_peer.h"

class CDlgBase;

namespace platform::testing {
class FrozenClock;
}

namespace apptest {

// A box as the test saw it.
struct SeenBox {
  CString xml;      // the template's file, "dlg_msgbox.xml" or "dlg_msgbox_update_exe.xml"
  CString text;     // "msgbox.text"
  CString group;    // the visible "msgbox.type.N", empty for other templates
  bool textFits = false;  // "msgbox.text" lays its whole text out inside its label
  int width = 0;
  CString pressed;  // the button the test pressed
};

// What one run of the dialog left behind.
struct PatchRun {
  INT_PTR result = -1;
  std::vector<int> stages;  // stages in the order they were entered
  std::vector<CString> notes;
  int failureKind = -1;
  std::vector<SeenBox> boxes;
  bool exited = false;  // the restart seam's exit was called
  int exitCode = -1;
  std::vector<CString> started;  // programs the restart seam started
};

class UpdateScene {
 public:
  // `http`: the enabled-switch set holds "http" when the dialog starts.
  // `updateExeTemplate`: the skin declares "dlg_msgbox_update_exe".
  // `projectSkin`: the project's own update skin (SYS\SET\Patch.ui as the
  // build packs it) instead of the fixture skin.
  explicit UpdateScene(bool http = false, bool updateExeTemplate = true, bool projectSkin = false);
  ~UpdateScene();
  UpdateScene(const UpdateScene&) = delete;
  UpdateScene& operator=(const UpdateScene&) = delete;

  testsupport::TempProgramFolder& Folder() { return *folder_; }
  peers::HttpPeer& Http() { return http_; }
  peers::PlatformPeer& Platform() { return *platform_; }
  SwitchSet& Switches() { return switches_; }

  // "<https peer>/cdn" and "<https peer>/p".
  std::string CdnBase() const;
  std::string PlatformUrl() const;
  // A discovery reply whose servers are the two peers; `app` is the
  // reply's "app" member.
  std::string DiscoveryReply(const std::string& app = DefaultApp()) const;
  static std::string DefaultApp() { return R"({"ver":"48","vn":"4.8","url":"/app/new.exe","enforce":"N"})"; }

  // Every request of a whole successful run, on the transport of the scene.
  // `files` and `trees`: the lists' members ("{...},{...}").
  void ServeAll(const std::string& files, const std::string& trees, const std::string& app = DefaultApp());
  // One reply per request kind, on the scene's transport.
  void ServeDiscovery(const std::string& app = DefaultApp());
  void ServeFileList(const std::string& reply);
  void ServeAlert(const std::string& reply);
  void ServeTrees(const std::string& reply);
  // GET "/cdn<path>" answers `bytes` (status 200) or `status`.
  void ServeCdn(const std::string& path, const std::string& bytes, int status = 200);
  // The quote module and the main skin, so that the presence check passes.
  void InstallCoreFiles();

  // Buttons to press on the boxes, in order ("button.yes", ...).
  void PlanAnswers(std::vector<CString> buttons) { plan_ = std::move(buttons); }
  // Runs `action` once on the UI thread when the handler is at `stage`,
  // no box is open and `ready` (when given) answers true.
  void AtStage(int stage, std::function<void(CDlgBase* patch)> action, std::function<bool()> ready = nullptr);
  // Clicks "Patch.btn.close" once `stage` is reached.
  void CloseAtStage(int stage);
  // Clicks the dialog's "Patch.btn.close" now (UI thread).
  static void ClickCloseButton(CDlgBase* patch);

  // Runs the dialog modally to its end.
  PatchRun Run(const CString& ownVersion = u"48");

  // Everything logged so far (UTF-8).
  static std::string LogText();

 private:
  // UI-thread timer of a run: answers boxes and clicks the close button.
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
  void AnswerBox(CDlgBase* box);

  bool http_mode_;
  std::unique_ptr<testsupport::TempProgramFolder> folder_;
  peers::HttpPeer http_;  // HTTPS
  std::unique_ptr<peers::PlatformPeer> platform_;
  SwitchSet switches_;
  SVRFManagerTiming timing_;
  std::vector<CString> plan_;
  struct StageAction {
    int stage;
    std::function<void(CDlgBase*)> action;
    std::function<bool()> ready;
    bool done = false;
  };
  std::vector<StageAction> actions_;
  std::unique_ptr<platform::testing::FrozenClock> frozen_;
  std::atomic<bool> stopClock_{false};
  std::thread clock_;
};

}  // namespace apptest
