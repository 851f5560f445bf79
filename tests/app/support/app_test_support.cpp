/*
 * Provides a complete login scene for tests: a scripted server, a request layer that talks to it,
 * a skin folder with generated images, and a dialog runtime on top. The scene's constructor builds
 * these from the bottom up and its destructor removes them from the top down. Message boxes answer
 * themselves through the dialog builder and leave their texts in a list shared by the process,
 * which each new scene clears.
 */
#include "tests/app/support/app_test_support.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "api/local_environment.h"
#include "app/login/login_links.h"
#include "app/login/saved_login.h"
#include "dui/advanced/advanced_controls.h"
#include "dui/controls/basic_controls.h"
#include "dui/core/control_base_font.h"
#include "dui/core/dui_dpi.h"
#include "platform/base/ini.h"
#include "platform/user/user.h"

namespace apptest {

namespace {

namespace fs = std::filesystem;

// A message box that reads its text and ends itself with the set answer.
class CAnsweringBox : public CDlgBase {
 public:
  using CDlgBase::CDlgBase;
  // The base class must run first, since it creates the controls that are read here. The end is
  // posted and not carried out at once, so the box finishes its set-up before it closes.
  BOOL OnInitDialog() override {
    const BOOL result = CDlgBase::OnInitDialog();
    auto* text = dynamic_cast<CControlBaseFont*>(GetControl(u"msgbox.text"));
    // A box without the text control still adds an empty entry, so the number of entries equals
    // the number of boxes shown.
    Boxes::Texts().push_back(text ? text->GetTitle() : CString());
    PostMessage(WM_DUI_END, static_cast<WPARAM>(Boxes::Answer()));
    return result;
  }
};

class AnsweringBuilder : public IDuiDialogBuilder {
 public:
  // Only a template whose name contains "dlg_msgbox" gets the box that answers itself; other
  // dialogs stay open for the test to drive.
  IDuiSystemDialog* BuildDialog(UINT resourceId, HWND owner, BOOL activate, const CString& xmlFile,
                                const CString&) override {
    CWnd* parent = owner ? CWnd::FromHandle(owner) : nullptr;
    if (xmlFile.Find(u"dlg_msgbox") >= 0) return new CAnsweringBox(resourceId, parent, activate);
    return new CDlgBase(resourceId, parent, activate);
  }
};
AnsweringBuilder g_builder;

// A COLORREF keeps red in its lowest byte, while the image wants blue there, so the two change
// places: RGB(0, 0, 200) is 0x00C80000 and becomes 0xFF0000C8, fully opaque.
std::uint32_t Argb(COLORREF color) {
  return 0xFF000000u | (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
}

// A strip of `cells` square cells of one colour each.
void WriteStrip(const std::string& path, int cell, const std::vector<COLORREF>& colors) {
  t::PixelImage image;
  image.width = cell * static_cast<int>(colors.size());
  image.height = cell;
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  // Dividing x by the cell size picks the colour: with 16, columns 0 to 15 take the first and 16
  // to 31 the second, and four colours give an image of 64 by 16.
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      image.pixels[static_cast<size_t>(y) * image.width + x] = Argb(colors[static_cast<size_t>(x / cell)]);
  t::WritePng(image, path);
}

void CopyFixture(const std::string& folder) {
  const fs::path source = fs::path(APP_FIXTURE_DIR) / "login_skin";
  for (const auto& entry : fs::recursive_directory_iterator(source)) {
    if (!entry.is_regular_file()) continue;
    const fs::path target = fs::path(folder) / fs::relative(entry.path(), source);
    fs::create_directories(target.parent_path());
    fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
  }
  fs::create_directories(fs::path(folder) / "skins");
  const auto skin = [&](const char* name) { return (fs::path(folder) / "skins" / name).string(); };
  // Each image has its own hue and its first three cells differ in shade, so a pixel tells both
  // which image is shown and which cell of it.
  WriteStrip(skin("eye_close.png"), 16, {RGB(0, 0, 200), RGB(0, 0, 220), RGB(0, 0, 240), RGB(90, 90, 90)});
  WriteStrip(skin("eye_open.png"), 16, {RGB(0, 200, 0), RGB(0, 220, 0), RGB(0, 240, 0), RGB(90, 90, 90)});
  WriteStrip(skin("getsms.png"), 16, {RGB(200, 0, 0), RGB(220, 0, 0), RGB(240, 0, 0), RGB(90, 90, 90)});
  WriteStrip(skin("getsms_unclick.png"), 16,
             {RGB(120, 120, 120), RGB(120, 120, 120), RGB(120, 120, 120), RGB(120, 120, 120)});
  for (const char* name : {"tab_general.png", "tab_general_click.png", "tab_sms.png", "tab_sms_click.png"})
    WriteStrip(skin(name), 20, {RGB(60, 60, 60), RGB(70, 70, 70), RGB(80, 80, 80), RGB(90, 90, 90)});
}

}  // namespace

std::vector<CString>& Boxes::Texts() {
  static std::vector<CString> texts;
  return texts;
}
int& Boxes::Answer() {
  static int answer = IDOK;
  return answer;
}

// The order counts: the device member is at index 1, the number the scene fills in when the
// options name none.
std::vector<peers::MemberEntry> Members() {
  peers::MemberEntry alice;
  alice.account = "0912345678";
  alice.passwordBytes = "s3cret";
  alice.mobile = "0912345678";
  alice.mem = "M001";
  alice.token = "TK-A";
  alice.uid = "U-A";
  alice.accountToken = "VT-A";
  peers::MemberEntry device;
  device.account = "device";
  device.passwordBytes = "-";
  device.mobile = "0900000000";
  device.mem = "M009";
  device.token = "TK-D";
  device.uid = "U-D";
  device.accountToken = "VT-D";
  return {alice, device};
}

std::string SceneHid() { return "00155D0A0B0C4C4C4544004D3510"; }

LoginScene::LoginScene() : LoginScene(Options{}) {}

LoginScene::LoginScene(Options options) {
  Boxes::Texts().clear();
  Boxes::Answer() = IDOK;
  requests_ = std::make_unique<apitest::RequestScene>();
  peers::PlatformPeer::Options peerOptions = apitest::RequestScene::PeerOptions();
  peerOptions.idleLimitMs = 0;
  peer_ = std::make_unique<peers::PlatformPeer>(peerOptions);
  // Zero is taken as not set, so the first member cannot be chosen as the device member.
  if (options.script.deviceMember == 0) options.script.deviceMember = 1;
  script_ = std::make_unique<peers::MemberCentreScript>(Members(), options.script);
  script_->Install(*peer_);
  peer_->Respond(127, 2, [](const peers::PeerRecord&) { return peers::PeerAction::Reply("{\"code\":\"00000\"}"); });
  apitest::Record().platformId = u"VRK";
  // The usage report goes by TCP to the peer; the HTTP peer stays unused.
  apitest::Record().platformHosts.RemoveAll();

  CopyFixture(Folder().Path());
  RegisterBasicControls();
  RegisterAdvancedControls();
  DuiStartRecord record;
  record.nLangId = 1028;
  record.nDialogTemplateId = 102;
  dui_ = new DuiSystem(record);
  RegisterDuiDialogTemplate(102);
  DuiSystem::SetDialogBuilder(&g_builder);
  t::SetMonitors({platform::MonitorDesc{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}, 96}});
  t::ResetInput();
  SetLoginLinks(LoginLinks{});
  // A constructor cannot report a failure through a result, so it is kept here. When the server
  // did not start, no connection is tried.
  ok_ = peer_->ok() && (options.connect ? requests_->ConnectKesto(*peer_) : requests_->HoldKesto());
}

// The runtime goes while the request layer still exists, and the server goes last because the
// request layer may be connected to it.
LoginScene::~LoginScene() {
  t::PumpUntilIdle();
  dui_->RemoveAllDuiObjects();
  DuiSystem::SetDialogBuilder(nullptr);
  delete dui_;
  t::SetMonitors({});
  t::ResetInput();
  dui::ResetDpiForTests();
  SetLoginLinks(LoginLinks{});
  requests_.reset();
  peer_.reset();
}

bool LoginScene::HoldManager() { return requests_->HoldKesto(); }
bool LoginScene::ConnectManager() { return requests_->ConnectKesto(*peer_); }

// Gives the file's exact bytes, line ends included, and an empty string when it cannot be opened.
std::string LoginScene::SavedLoginText() const {
  std::ifstream in(requests_->Folder().Path() + "/USER/SET/VRKLogin.ini", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Reads one key as the program would; a missing key gives empty text, and a value longer than 2047
// characters is cut.
CString LoginScene::SavedLogin(const char16_t* key) const {
  char16_t buffer[2048] = {};
  GetPrivateProfileStringW(u"LOGIN", key, u"", buffer, 2048, SavedLoginPath().GetString());
  return CString(buffer);
}

// Two clocks are at work: `stepMs` moves the tested program's time on each turn, while `limitMs`
// bounds the real time spent waiting. A condition that already holds returns true without any
// pumping.
bool PumpUntil(const std::function<bool()>& condition, DWORD stepMs, int limitMs) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= giveUp) return false;
    t::AdvanceTimeAndPump(stepMs);
    if (condition()) return true;
    // A short real pause lets work outside this thread, such as the server's replies, make
    // progress between turns.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace apptest
