// "mediaplayer" on a real dialog with the platform's media module and fake
// sinks: a short WAV the test writes plays to its end, hiding the control
// switches the player to "Invisible" and keeps its window, and media that
// cannot play leave a stopped player and a log line.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "dui/advanced/activex_site.h"
#include "dui/advanced/player_controls.h"
#include "platform/com/media_player.h"
#include "tests/dui/advanced/advanced_support.h"
#include "tests/dui/core/support/skin_support.h"

namespace {

using namespace advtest;
namespace fs = std::filesystem;

// A mono 16-bit PCM WAV of `samples` samples of a square wave at 8 kHz.
std::string Wav(int samples) {
  auto le = [](std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples) * 2;
  std::string wav = "RIFF";
  le(wav, 36 + dataBytes, 4);
  wav += "WAVEfmt ";
  le(wav, 16, 4);      // format chunk size
  le(wav, 1, 2);       // PCM
  le(wav, 1, 2);       // mono
  le(wav, 8000, 4);    // samples per second
  le(wav, 16000, 4);   // bytes per second
  le(wav, 2, 2);       // block alignment
  le(wav, 16, 2);      // bits per sample
  wav += "data";
  le(wav, dataBytes, 4);
  for (int i = 0; i < samples; ++i) le(wav, (i / 20) % 2 ? 0x2000u : 0xE000u, 2);
  return wav;
}

class MediaPlayerControl : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("PLATFORM_MEDIA_SINK", "fake", 1);
    const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
    fs::copy_file(bin / "libplatform_media.so", fs::path(env_.Folder().LinuxPath()) / "libplatform_media.so");
    env_.Folder().Write("clip.wav", Wav(1600));
  }

  void Open(const std::string& url) {
    dialog_ = MakeBodyDialog("<mediaplayer name=\"mp\" pos=\"10,10,210,160\" url=\"" + url + "\"/>", 300, 200);
    ASSERT_NE(dialog_, nullptr);
    host_ = ControlAs<CDuiMediaPlayer>(*dialog_, u"mp");
    ASSERT_NE(host_, nullptr);
    ASSERT_NE(host_->GetOleObject(), nullptr) << "the media module made the player";
    ASSERT_EQ(host_->GetOleObject()->QueryInterface(IID_IWMPPlayer4, reinterpret_cast<void**>(&player_)), S_OK);
  }
  void TearDown() override {
    if (player_ != nullptr) player_->Release();
    dialog_.reset();
  }

  // Serves the message loop (and through it the player's pipeline) until
  // the play state leaves `passing`; the bound only guards against a hang.
  WMPPlayState AwaitStateOtherThan(std::initializer_list<WMPPlayState> passing) {
    WMPPlayState state = wmppsUndefined;
    for (int round = 0; round < 2000; ++round) {
      player_->get_playState(&state);
      if (std::find(passing.begin(), passing.end(), state) == passing.end()) return state;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
      t::PumpUntilIdle();
    }
    return state;
  }
  std::u16string UiMode() {
    BSTR mode = nullptr;
    player_->get_uiMode(&mode);
    std::u16string text = mode ? mode : u"";
    SysFreeString(mode);
    return text;
  }

  AdvancedEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
  CDuiMediaPlayer* host_ = nullptr;
  IWMPPlayer4* player_ = nullptr;
};

TEST_F(MediaPlayerControl, PlaysAShortWaveToItsEnd) {
  Open("clip.wav");
  BSTR url = nullptr;
  player_->get_URL(&url);
  EXPECT_EQ(std::u16string(url), env_.Folder().WindowsPath() + u"clip.wav");
  SysFreeString(url);
  EXPECT_EQ(AwaitStateOtherThan({wmppsTransitioning, wmppsPlaying}), wmppsMediaEnded);

  // Navigating closes what played and starts the new media.
  host_->Navigate(u"clip.wav");
  EXPECT_EQ(AwaitStateOtherThan({wmppsTransitioning, wmppsPlaying, wmppsStopped}), wmppsMediaEnded);
  EXPECT_EQ(player_->close(), S_OK);
  WMPPlayState state = wmppsUndefined;
  player_->get_playState(&state);
  EXPECT_EQ(state, wmppsStopped);
}

TEST_F(MediaPlayerControl, HidingSwitchesToInvisibleAndKeepsTheWindow) {
  Open("clip.wav");
  CActiveXCtrl* site = host_->GetSite();
  ASSERT_NE(site, nullptr);
  HWND window = host_->GetHostWnd();
  ASSERT_NE(window, nullptr);
  HWND picture = GetWindow(window, GW_CHILD);
  ASSERT_NE(picture, nullptr);
  EXPECT_TRUE(IsWindowVisible(picture));

  host_->SetControlWndVisible(FALSE);
  EXPECT_EQ(UiMode(), u"Invisible");
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_FALSE(IsWindowVisible(picture));

  host_->SetControlWndVisible(TRUE);
  EXPECT_EQ(UiMode(), u"full");
  EXPECT_TRUE(IsWindowVisible(picture));
}

TEST_F(MediaPlayerControl, MediaThatCannotPlayLeaveAStoppedPlayer) {
  env_.Folder().Write("broken.wav", "RIFF not really a wave");
  duitest::CapturedLog log(env_.Folder());
  Open("missing.wav");
  EXPECT_NE(log.Text().find("CDuiMediaPlayer: put_URL failed"), std::string::npos) << log.Text();
  EXPECT_EQ(AwaitStateOtherThan({wmppsTransitioning}), wmppsStopped);
  host_->Navigate(u"broken.wav");
  EXPECT_EQ(AwaitStateOtherThan({wmppsTransitioning}), wmppsStopped);
  // An unknown mode is refused without changing the shown one.
  BSTR bad = SysAllocString(u"sideways");
  EXPECT_EQ(player_->put_uiMode(bad), E_INVALIDARG);
  SysFreeString(bad);
  EXPECT_EQ(UiMode(), u"full");
}

}  // namespace
