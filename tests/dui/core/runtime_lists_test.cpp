// The runtime singleton and the lists it keeps: life cycle, dialogs,
// handlers, handler registration, the skin exchange with the main handler,
// and the resource tables it answers from.
#include <atomic>
#include <thread>

#include "tests/dui/core/runtime_support.h"
#include "tests/dui/core/support/skin_support.h"

namespace {

using namespace rttest;

// Members are built in order and destroyed in reverse, so the runtime in dui_ comes up after the
// program folder and goes away before it. Keep folder_ first.
class RuntimeLists : public ::testing::Test {
 protected:
  void SetUp() override { ResetLogs(); }
  duitest::ProgramFolder folder_;
  duitest::ScopedDui dui_{u""};
};

TEST(RuntimeLifeCycle, InstanceMadeLazilyReleasedAndMadeAgain) {
  duitest::ProgramFolder folder;
  // GetInstancePtr only looks and may answer null; Instance is the call that creates.
  ASSERT_EQ(DuiSystem::GetInstancePtr(), nullptr);
  DuiSystem* first = DuiSystem::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(DuiSystem::Instance(), first);
  EXPECT_EQ(first->GetResourceFile(), CString(u"xml\\resource.xml"));
  EXPECT_TRUE(first->GetConfig(u"logfile").IsEmpty());
  const CString language = first->GetLanguage();
  // The language is not fixed by the test, so each of the three is accepted.
  EXPECT_TRUE(language == u"en-us" || language == u"zh-cn" || language == u"zh-tw");
  EXPECT_TRUE(first->GetTaskMgr().IsRunning());
  DuiSystem::Release();
  EXPECT_EQ(DuiSystem::GetInstancePtr(), nullptr);
  DuiSystem::Release();  // nothing left: nothing happens
  DuiSystem* second = DuiSystem::Instance();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetDuiHandlerCount(), 0);
  DuiSystem::Release();
}

TEST(RuntimeLifeCycle, ThreadsRacingForTheFirstInstanceShareOne) {
  duitest::ProgramFolder folder;
  constexpr int kThreads = 8;
  // Serves as a starting gate: a thread counts itself in and spins until all eight have arrived,
  // so their first calls to Instance overlap as closely as possible.
  std::atomic<int> ready{0};
  std::vector<DuiSystem*> seen(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      ++ready;
      while (ready.load() < kThreads) std::this_thread::yield();
      // Each thread writes a slot of its own in a vector that is already full size, so no lock is
      // needed; the slots are read only after the joins.
      seen[static_cast<size_t>(i)] = DuiSystem::Instance();
    });
  }
  for (auto& thread : threads) thread.join();
  for (DuiSystem* dui : seen) EXPECT_EQ(dui, seen[0]);
  DuiSystem::Release();
}

TEST(RuntimeLifeCycle, FirstNonZeroDialogTemplateIdStays) {
  duitest::ProgramFolder folder;
  // The id is read through a static call and an earlier test in the same process may have set it,
  // so the expectation depends on what is found here. Starting from 0, the first Init stores 102
  // and the later 555 changes nothing; starting from 102, neither Init changes it.
  const UINT before = DuiSystem::GetDefaultDialogId();
  DuiStartRecord record;
  DuiSystem* dui = new DuiSystem(record);  // 0: nothing stored
  EXPECT_EQ(DuiSystem::GetDefaultDialogId(), before);
  DuiInitRecord init;
  init.nDialogTemplateId = 102;
  dui->Init(init);
  const UINT expected = before != 0 ? before : 102;
  EXPECT_EQ(DuiSystem::GetDefaultDialogId(), expected);
  init.nDialogTemplateId = 555;
  dui->Init(init);
  EXPECT_EQ(DuiSystem::GetDefaultDialogId(), expected);
  DuiSystem::Release();
}

// Listed dialogs are made with new because the runtime deletes them on removal. After AddDuiDialog
// the test holds plain pointers that go stale as soon as the dialog is removed.
TEST_F(RuntimeLists, Dialogs) {
  auto* main = new CStandInDialog(u"main", u"dlg_main");
  auto* login = new CStandInDialog(u"login", u"dlg_login_new");
  dui_->AddDuiDialog(main);
  dui_->AddDuiDialog(login);
  dui_->AddDuiDialog(nullptr);  // ignored

  struct Row {
    int index;
    IDuiSystemDialog* expected;
  };
  // With two dialogs listed, 0 and 1 are valid. -1, the count itself (2) and a far index (100)
  // must give null and not read outside the list.
  const Row rows[] = {{-1, nullptr}, {0, main}, {1, login}, {2, nullptr}, {100, nullptr}};
  for (const Row& row : rows) EXPECT_EQ(dui_->GetSystemDialogAt(row.index), row.expected) << row.index;
  EXPECT_EQ(dui_->GetSystemDialog(u"login"), login);
  EXPECT_EQ(dui_->GetSystemDialog(u"nobody"), nullptr);

  // A dialog nobody listed stays with its owner.
  CStandInDialog stranger(u"stranger");
  EXPECT_FALSE(dui_->RemoveDuiDialog(&stranger));
  EXPECT_FALSE(dui_->RemoveDuiDialog(nullptr));
  // The stranger lives on the stack, so a refused removal must leave it undeleted; the log proves
  // that no destructor ran.
  EXPECT_TRUE(Destroyed().empty());

  EXPECT_TRUE(dui_->RemoveDuiDialog(login));
  // The destructor's log entry is the evidence of deletion, since the object can no longer be
  // looked at.
  EXPECT_EQ(Destroyed(), std::vector<std::string>{"dialog login"});
  EXPECT_EQ(dui_->GetDuiDialogCount(), 1);
  // Gone from the list (the pointer itself is freed memory now).
  EXPECT_EQ(dui_->GetSystemDialog(u"login"), nullptr);

  // Created dialogs are found by their exact template name.
  dui_->DialogInitialized(main);
  EXPECT_EQ(dui_->FindCreatedSystemDialog(u"dlg_main"), main);
  // One letter short of the real name: a prefix must not match.
  EXPECT_EQ(dui_->FindCreatedSystemDialog(u"dlg_mai"), nullptr);
  dui_->RefreshDialogBackgrounds();
  EXPECT_EQ(main->reloads, 1);
  dui_->RemoveAllDuiObjects();
  // The dialog was deleted by the line above, so a template look-up that still found it would hand
  // out a dangling pointer.
  EXPECT_EQ(dui_->FindCreatedSystemDialog(u"dlg_main"), nullptr);
}

TEST_F(RuntimeLists, ShownDialogsAreFiledByTheirFlags) {
  CStandInDialog main(u"main", u"dlg_main", 0);
  CStandInDialog quotes(u"quotes", u"win_quotes", 1 | 8);
  CStandInDialog saved(u"saved", u"win_saved", 4);
  for (IDuiSystemDialog* d : {static_cast<IDuiSystemDialog*>(&main), static_cast<IDuiSystemDialog*>(&quotes),
                              static_cast<IDuiSystemDialog*>(&saved), static_cast<IDuiSystemDialog*>(&saved)})
    dui_->RegisterShownDialog(d);
  EXPECT_FALSE(dui_->IsShownNonMain(&main));
  EXPECT_TRUE(dui_->IsShownNonMain(&quotes));
  EXPECT_TRUE(dui_->IsShownAutoOffset(&quotes));
  EXPECT_EQ(dui_->GetAmountLimitCount(), 1);
  // The dialog was registered twice but is filed once, so the single unregister further down is
  // enough to empty the list.
  EXPECT_EQ(dui_->GetCustomSaveDialogs(), std::vector<IDuiSystemDialog*>{&saved});
  dui_->UnregisterShownDialog(&quotes);
  EXPECT_EQ(dui_->GetAmountLimitCount(), 0);
  EXPECT_FALSE(dui_->IsShownNonMain(&quotes));
  dui_->UnregisterShownDialog(&quotes);  // twice: nothing
  dui_->UnregisterShownDialog(&saved);
  EXPECT_TRUE(dui_->GetCustomSaveDialogs().empty());
}

// AddDuiHandler answers the handler's index: 0 for a, 1 for b, 0 again when a is added a second
// time, and -1 for null. Listing a handler twice would lead to deleting it twice.
TEST_F(RuntimeLists, HandlersAreListedOnceAndOwned) {
  auto* a = new CRecordingHandler("a");
  auto* b = new CRecordingHandler("b");
  EXPECT_EQ(dui_->AddDuiHandler(a), 0);
  EXPECT_EQ(dui_->AddDuiHandler(b), 1);
  EXPECT_EQ(dui_->AddDuiHandler(a), 0);
  EXPECT_EQ(dui_->AddDuiHandler(nullptr), -1);
  EXPECT_EQ(dui_->GetDuiHandlerCount(), 2);

  CRecordingHandler stranger("stranger");
  EXPECT_FALSE(dui_->RemoveDuiHandler(&stranger));
  EXPECT_FALSE(dui_->RemoveDuiHandler(nullptr));
  EXPECT_TRUE(Destroyed().empty());
  EXPECT_TRUE(dui_->RemoveDuiHandler(a));
  EXPECT_EQ(Destroyed(), std::vector<std::string>{"handler a"});
  // Removal closes the gap: b moves from index 1 to 0, so an index kept from AddDuiHandler does
  // not survive the removal of an earlier handler.
  EXPECT_EQ(dui_->GetDuiHandlerAt(0), b);
  EXPECT_EQ(dui_->GetDuiHandlerAt(1), nullptr);
  EXPECT_EQ(dui_->GetDuiHandlerAt(-1), nullptr);
}

// Handlers and dialogs are added alternately, so the log can tell deletion by kind from deletion
// in order of adding. Within a kind the order of adding is kept.
TEST_F(RuntimeLists, RemoveAllDeletesHandlersThenDialogs) {
  dui_->AddDuiDialog(new CStandInDialog(u"d1"));
  dui_->AddDuiHandler(new CRecordingHandler("h1"));
  dui_->AddDuiDialog(new CStandInDialog(u"d2"));
  dui_->AddDuiHandler(new CRecordingHandler("h2"));
  dui_->RemoveAllDuiObjects();
  EXPECT_EQ(Destroyed(), (std::vector<std::string>{"handler h1", "handler h2", "dialog d1", "dialog d2"}));
  EXPECT_EQ(dui_->GetDuiDialogCount(), 0);
  EXPECT_EQ(dui_->GetDuiHandlerCount(), 0);
}

TEST_F(RuntimeLists, RegisterHandler) {
  auto* dialog = new CStandInDialog(u"main");
  dui_->AddDuiDialog(dialog);
  auto* panel = new CControlBase(nullptr, &dialog->Body());
  panel->SetName(u"panel");
  dialog->Body().AddControl(panel);

  // Missing object or handler.
  CRecordingHandler unused("unused");
  // Both calls must fail before anything is listed: the runtime deletes the handlers it lists, and
  // this one is on the stack.
  EXPECT_FALSE(dui_->RegisterHandler(nullptr, &unused, CString(), TRUE));
  EXPECT_FALSE(dui_->RegisterHandler(dialog, nullptr, CString(), TRUE));
  EXPECT_EQ(dui_->GetDuiHandlerCount(), 0);

  // A control name that does not exist: false, but the handler is listed.
  auto* lost = new CRecordingHandler("lost");
  // Made with new although the call fails: the runtime owns the handler once it is listed, so a
  // caller must not delete it on FALSE.
  EXPECT_FALSE(dui_->RegisterHandler(dialog, lost, u"nothing", TRUE));
  EXPECT_EQ(dui_->GetDuiHandlerCount(), 1);
  EXPECT_EQ(lost->inits, 0);

  // The named control below the dialog gets it; OnInit only when asked.
  auto* panelHandler = new CRecordingHandler("panel");
  EXPECT_TRUE(dui_->RegisterHandler(dialog, panelHandler, u"panel", TRUE));
  EXPECT_EQ(panel->GetDuiHandler(), panelHandler);
  EXPECT_EQ(panelHandler->GetDuiObject(), panel);
  EXPECT_EQ(panelHandler->inits, 1);
  // The handler is attached to the panel itself, and the search by name includes that starting
  // object.
  EXPECT_EQ(panelHandler->GetControl(u"panel"), panel);

  // The dialog itself.
  auto* dialogHandler = new CRecordingHandler("dialog");
  EXPECT_TRUE(dui_->RegisterHandler(dialog, dialogHandler, CString(), FALSE));
  EXPECT_EQ(dialog->GetDuiHandler(), dialogHandler);
  EXPECT_EQ(dialogHandler->GetDuiObject(), dialog);
  EXPECT_EQ(dialogHandler->inits, 0);
  // The failed registration counts as well: lost, panel and dialog.
  EXPECT_EQ(dui_->GetDuiHandlerCount(), 3);
}

TEST_F(RuntimeLists, ControlLookUp) {
  auto* first = new CStandInDialog(u"first");
  auto* second = new CStandInDialog(u"second");
  dui_->AddDuiDialog(first);
  dui_->AddDuiDialog(second);
  auto* a = new CControlBase(nullptr, &first->Body(), 5001, CRect(0, 0, 10, 10));
  a->SetName(u"a");
  first->Body().AddControl(a);
  auto* b = new CControlBase(nullptr, &second->Body(), 5002, CRect(0, 0, 10, 10));
  b->SetName(u"b");
  second->Body().AddControl(b);

  EXPECT_EQ(dui_->GetControlById(first, 5001), a);
  // By id the other dialogs are searched too; by name they are not.
  EXPECT_EQ(dui_->GetControlById(first, 5002), b);
  EXPECT_EQ(dui_->GetControlByName(first, u"b"), nullptr);
  EXPECT_EQ(dui_->GetControlByName(second, u"b"), b);
  // The search may start at a control, and the starting control can be its own match.
  EXPECT_EQ(dui_->GetControlById(a, 5001), a);
  EXPECT_EQ(dui_->GetControlById(first, 9999), nullptr);
  // Without a starting object there is no fallback on the other dialogs, although a listed one
  // does have 5001.
  EXPECT_EQ(dui_->GetControlById(nullptr, 5001), nullptr);
  EXPECT_EQ(dui_->GetControlByName(nullptr, u"a"), nullptr);
}

// The main handler fills in the kind and answers the value it is sent.
class CSkinHandler : public CRecordingHandler {
 public:
  CSkinHandler() : CRecordingHandler("skin") {}
  // The base class is called for its record only and its answer is dropped. For message 1, wParam
  // is the address of an int that receives the kind. For message 3 with wParam 2, lParam is the
  // address of a CString, copied here so that the test can read it after the call. Everything but
  // message 1 answers lParam, so the caller gets back the value it sent.
  LRESULT OnDuiMessage(UINT uID, const CString& strName, UINT uMsg, WPARAM wParam, LPARAM lParam) override {
    CRecordingHandler::OnDuiMessage(uID, strName, uMsg, wParam, lParam);
    if (uMsg == 1) {
      *reinterpret_cast<int*>(wParam) = kind;
      return 1;
    }
    if (uMsg == 3 && wParam == 2) text = *reinterpret_cast<const CString*>(lParam);
    return lParam;
  }
  int kind = 1;
  CString text;
};

TEST_F(RuntimeLists, SkinExchangeWithTheMainHandler) {
  int kind = -1;
  // No handler is listed yet, so both calls answer 0.
  EXPECT_EQ(dui_->QuerySkinType(kind, 10, 11, 12), 0);
  EXPECT_EQ(dui_->SetSkinType(0, 10, 11, u"x"), 0);

  auto* handler = new CSkinHandler;
  dui_->AddDuiHandler(handler);
  struct Row {
    int kind;
    LRESULT result;
  };
  // Kinds 0, 1 and 2 pick the first, second and third value, which the handler sends back: kind 1
  // gives 11. Kind 7 has no value and gives 0, yet the kind itself is still reported to the
  // caller.
  for (const Row& row : {Row{0, 10}, Row{1, 11}, Row{2, 12}, Row{7, 0}}) {
    handler->kind = row.kind;
    EXPECT_EQ(dui_->QuerySkinType(kind, 10, 11, 12), row.result) << row.kind;
    EXPECT_EQ(kind, row.kind);
  }
  // The log holds the deliveries of all four queries; only the first is compared.
  EXPECT_EQ(Deliveries().front(), (Delivery{"skin", 905, "skin.wnd", 1}));

  EXPECT_EQ(dui_->SetSkinType(1, 20, 21, u"x"), 21);
  // For kind 2 the handler answers the address of the text, so the test can only ask for a value
  // other than 0.
  EXPECT_NE(dui_->SetSkinType(2, 20, 21, u"skins\\back.png"), 0);
  EXPECT_EQ(handler->text, CString(u"skins\\back.png"));
  // Cleared so that the check below sees nothing but what kind 9 might send.
  Deliveries().clear();
  EXPECT_EQ(dui_->SetSkinType(9, 20, 21, u"x"), 1);  // other kinds: nothing sent
  EXPECT_TRUE(Deliveries().empty());
}

TEST(RuntimeTables, ResourceTablesAnswerAndUnknownNamesGiveEmpty) {
  duitest::ProgramFolder folder;
  // Has to be written before the runtime is made on the lines below, so that the tables are there
  // to be read.
  folder.Write("xml/resource.xml", duitest::ResourceXml(
                                       "<res type=\"cfg\" name=\"appMutex\" value=\"TQ\"/>"
                                       "<res type=\"img\" name=\"IDB_BACK\" file=\"skins\\back.png\"/>"
                                       "<res type=\"xml\" name=\"dlg_login\" file=\"login.xml\"/>"
                                       "<res type=\"font\" name=\"big\" font=\"Arial\" size=\"20\"/>"));
  duitest::ScopedDui dui(u"");
  EXPECT_EQ(dui->GetConfig(u"appMutex"), CString(u"TQ"));
  EXPECT_EQ(dui->GetSkin(u"IDB_BACK"), CString(u"skins\\back.png"));
  // The "skin:" prefix is optional and leads to the same entry.
  EXPECT_EQ(dui->GetSkin(u"skin:IDB_BACK"), dui->GetSkin(u"IDB_BACK"));
  EXPECT_EQ(dui->GetXmlName(u"dlg_login"), CString(u"login.xml"));
  DuiFontInfo font;
  EXPECT_TRUE(dui->GetFont(u"big", font));
  EXPECT_EQ(font.strFont, CString(u"Arial"));

  EXPECT_TRUE(dui->GetConfig(u"nothing").IsEmpty());
  EXPECT_TRUE(dui->GetSkin(u"skin:nothing").IsEmpty());
  EXPECT_TRUE(dui->GetXmlName(u"dlg_nothing").IsEmpty());
  // A name missing from the table is not always empty: plain.xml comes back with "xml:" in front,
  // and a full path with a drive comes back unchanged.
  EXPECT_EQ(dui->GetXmlName(u"plain.xml"), CString(u"xml:plain.xml"));
  EXPECT_EQ(dui->GetXmlName(u"c:\\skins\\plain.xml"), CString(u"c:\\skins\\plain.xml"));
  EXPECT_FALSE(dui->GetFont(u"nothing", font));
  EXPECT_FALSE(dui->GetFont(nullptr, font));
}

}  // namespace
