// The end of the login dialog: it ends signed in only once the update has
// ended too (directly and in the modal run the start-up chain uses), a
// cancel keeps it open, the close button asks first, the update's notes
// keep their last lines, the application hears of the end once, and a
// crash from then on reports under the login.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "app/crash/crash_context.h"
#include "app/login/login_links.h"
#include "app/login/saved_login.h"
#include "platform/base/threads.h"
#include "platform/user/user.h"
#include "tests/app/login_dialog_fixture.h"

namespace {

using namespace logintest;

TEST_F(LoginDialogTest, EndsOnlyAfterTheUpdateEnded) {
  ASSERT_TRUE(OpenSignedIn());
  t::AdvanceTimeAndPump(3000);
  EXPECT_EQ(dialog_->GetEndCode(), -1);
  scene_->Dui().CallDuiHandler(0, u"EndPatchNode", 0, 0, 0);
  t::AdvanceTimeAndPump(500);
  EXPECT_EQ(dialog_->GetEndCode(), -1);
  t::AdvanceTimeAndPump(500);
  EXPECT_EQ(dialog_->GetEndCode(), CDuiDialogLogin::kEndSignedIn);
  EXPECT_EQ(apitest::Record().loginAccount, CString(kMobile));
}

// What a crash after the login leaves in its dump for the report: the
// account, and the crash-report server that discovery named.
TEST_F(LoginDialogTest, ACrashAfterTheLoginReportsItsAccountToTheDiscoveredServer) {
  apitest::Record().exchangeTexts = {u"https://crash.example.tw"};
  ASSERT_TRUE(OpenSignedIn());
  t::AdvanceTimeAndPump(3000);
  ASSERT_EQ(apitest::Record().loginAccount, CString(kMobile));
  std::size_t length = 0;
  const void* published = PublishedCrashContext(&length);
  ASSERT_NE(published, nullptr);
  CrashContext context;
  ASSERT_TRUE(ParseCrashContext(published, length, context));
  EXPECT_EQ(context.loginId, platform::Utf16ToUtf8(kMobile));
  EXPECT_EQ(context.reportServer, "https://crash.example.tw");
}

// The modal run the start-up chain uses: the saved login signs in by
// itself, the update's end arrives, and the run returns 1 with the dialog
// and its handler gone from the framework.
TEST_F(LoginDialogTest, TheModalRunEndsSignedIn) {
  ASSERT_TRUE(SaveLoginSettings(kLoginWayPassword, kMobile, u"s3cret", false));
  std::optional<t::ClockMover> mover(std::in_place, 50);
  // Plays the quote module: once the login is recorded, the update ends.
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) {
    DuiSystem* dui = DuiSystem::GetInstancePtr();
    for (int i = 0; i < dui->GetDuiHandlerCount(); ++i) {
      auto* login = dynamic_cast<CDuiHandlerLogin*>(dui->GetDuiHandlerAt(i));
      static bool sent = false;
      if (login && login->GetFinal() == 1 && !sent) {
        sent = true;
        dui->CallDuiHandler(0, u"EndPatchNode", 0, 0, 0);
      }
    }
  });
  const INT_PTR result = RunLoginDialog();
  ::KillTimer(nullptr, timer);
  mover.reset();
  EXPECT_EQ(result, CDuiDialogLogin::kEndSignedIn);
  EXPECT_EQ(scene_->Dui().GetDuiDialogCount(), 0);
  EXPECT_EQ(scene_->Dui().GetDuiHandlerCount(), 0);
  EXPECT_EQ(apitest::Record().loginAccount, CString(kMobile));
}

TEST_F(LoginDialogTest, CancelAfterSuccessKeepsTheDialogOpen) {
  ASSERT_TRUE(OpenSignedIn());
  Click(u"Login.cancel");
  EXPECT_EQ(handler_->GetFinal(), 0);
  scene_->Dui().CallDuiHandler(0, u"EndPatchNode", 0, 0, 0);
  t::AdvanceTimeAndPump(2000);
  EXPECT_EQ(dialog_->GetEndCode(), -1);
}

TEST_F(LoginDialogTest, CloseAsksBeforeLeavingTheProgram) {
  Open();
  Boxes::Answer() = IDCANCEL;
  Click(u"Login.btn.close");
  t::PumpUntilIdle();
  EXPECT_EQ(dialog_->GetEndCode(), -1);
  Boxes::Answer() = IDOK;
  Click(u"Login.btn.close");
  t::PumpUntilIdle();
  EXPECT_EQ(dialog_->GetEndCode(), CDuiDialogLogin::kEndLeave);
  ASSERT_EQ(Boxes::Texts().size(), 2u);
  EXPECT_EQ(Boxes::Texts()[1], CString(u"確認是否要離開程式"));
}

TEST_F(LoginDialogTest, NotesKeepTheLastSeven) {
  Open();
  for (int i = 1; i <= 8; ++i) {
    CString note;
    note.Format(u"note %d", i);
    scene_->Dui().CallDuiHandler(0, u"AddPatchNode", 0, reinterpret_cast<WPARAM>(&note), 0);
  }
  ASSERT_EQ(handler_->GetNotes().size(), 7u);
  EXPECT_EQ(Control(u"PatchNote.Line1")->GetTitle(), CString(u"note 2"));
  EXPECT_EQ(Control(u"PatchNote.Line7")->GetTitle(), CString(u"note 8"));
  scene_->Dui().CallDuiHandler(0, u"AddPatchNode", 0, 0, 0);  // no text: nothing
  EXPECT_EQ(Control(u"PatchNote.Line7")->GetTitle(), CString(u"note 8"));
}

// The posts to the application: 0x4B2 once the update bits reach 7, 0x503
// once per dialog.
TEST_F(LoginDialogTest, PostsToTheApplicationOnce) {
  // The application's thread and main window stand in as a thread that
  // counts what reaches its queue.
  std::atomic<int> builds{0}, progress{0};
  std::atomic<DWORD> threadId{0};
  std::atomic<HWND> main{nullptr};
  std::thread application([&] {
    MSG msg;
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT { return ::DefWindowProcW(h, m, w, l); };
    wc.lpszClassName = u"LoginTestMain";
    ::RegisterClassExW(&wc);
    main = ::CreateWindowExW(0, u"LoginTestMain", u"main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    threadId = ::GetCurrentThreadId();
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
      if (msg.message == kMsgBuildMainWindow) ++builds;
      if (msg.message == kMsgPatchProgressDone) ++progress;
      ::DispatchMessageW(&msg);
    }
    ::DestroyWindow(main);
  });
  ASSERT_TRUE(Await([&] { return threadId != 0; }, 10));
  LoginLinks links;
  links.mainWindow = [&] { return main.load(); };
  links.mainThreadId = threadId;
  SetLoginLinks(links);
  ASSERT_TRUE(SaveLoginSettings(kLoginWayPassword, kMobile, u"s3cret", false));
  Open();
  for (WPARAM bits : {4, 1, 1, 2, 4}) scene_->Dui().CallDuiHandler(0, u"SetPatchProcess", 0, bits, 0);
  ASSERT_TRUE(Await([&] { return handler_->GetFinal() == 1; }, 50));
  // A second success (after a cancel) posts no second build.
  Click(u"Login.cancel");
  SignInByPassword(kMobile, u"s3cret");
  ASSERT_TRUE(Await([&] { return handler_->GetFinal() == 1; }, 50));
  ::PostThreadMessageW(threadId, WM_QUIT, 0, 0);
  application.join();
  EXPECT_EQ(progress, 1);
  EXPECT_EQ(builds, 1);
}

}  // namespace
