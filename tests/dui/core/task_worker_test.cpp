// The task worker: priority order with first-in-first-out among equals,
// stopping with queued tasks, UI-thread tasks delivered as WM_USER+3 to the
// main dialog, and action tasks whose parent went away meanwhile.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "dui/core/action_task.h"
#include "dui/core/task_worker.h"
#include "platform/base/handles.h"
#include "platform/base/threads.h"
#include "tests/dui/core/fixtures/dialog_support.h"
#include "tests/dui/core/runtime_support.h"

namespace {

namespace t = platform::testing;
using DuiFrame::DuiTaskMgr;
using DuiFrame::IBaseTask;

// What the tasks did, written by the worker or the UI thread and read by the test. A task enters
// its deletion last, so once a test has seen the expected number of deletions, the run and status
// entries of those tasks are complete too.
struct Journal {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> runs;
  std::vector<std::pair<std::string, int>> done;
  std::vector<std::string> deleted;
  std::vector<DWORD> runThreads;

  // The list must be one of this journal's own, since its mutex is the one taken. The mutex is not
  // recursive, so a caller must not hold it already.
  void Add(std::vector<std::string>& list, const std::string& item) {
    std::lock_guard lock(mutex);
    list.push_back(item);
    changed.notify_all();
  }
  size_t DeletedCount() {
    std::lock_guard lock(mutex);
    return deleted.size();
  }
  // Waits (bounded) until `count` tasks were deleted.
  bool WaitDeleted(size_t count) {
    // The condition is checked before the first wait, so deletions that happened earlier count as
    // well. After 20 seconds the result is false and the test fails instead of hanging.
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(20), [&] { return deleted.size() >= count; });
  }
};

Journal& J() {
  static Journal journal;
  return journal;
}

// A task that leaves a trace of each stage of its life: the thread it ran on, its label when run,
// the status it was given and its destruction.
class CJournalTask : public IBaseTask {
 public:
  CJournalTask(std::string label, UINT priority, int result = 0, bool ui = false)
      : m_label(std::move(label)), m_result(result) {
    SetPriority(priority);
    SetUITask(ui);
  }
  ~CJournalTask() override { J().Add(J().deleted, m_label); }
  int Run(DuiTaskMgr*) override {
    {
      // Locked in a scope of its own, because Add below takes the same mutex and a blocked task
      // must not keep the test from reading the journal.
      std::lock_guard lock(J().mutex);
      J().runThreads.push_back(GetCurrentThreadId());
    }
    if (block) {
      SetEvent(started);
      WaitForSingleObject(release, INFINITE);
    }
    J().Add(J().runs, m_label);
    return m_result;
  }
  void OnTaskDone(DuiTaskMgr*, int status) override {
    // Nobody is woken here, since the waiting is done on deletions, which come later.
    std::lock_guard lock(J().mutex);
    J().done.emplace_back(m_label, status);
  }

  std::string m_label;
  int m_result;
  // These three are read on the worker without a lock, so they must be set before the task is
  // added. The events belong to the test, which closes them.
  bool block = false;
  HANDLE started = nullptr;
  HANDLE release = nullptr;
};

// The journal lives as long as the process, so each test clears it first. Tasks of an earlier test
// must be gone by then, or their entries would show up in the next one.
void ResetJournal() {
  std::lock_guard lock(J().mutex);
  J().runs.clear();
  J().done.clear();
  J().deleted.clear();
  J().runThreads.clear();
}

class TaskWorker : public ::testing::Test {
 protected:
  void SetUp() override { ResetJournal(); }
};

TEST_F(TaskWorker, PriorityOrderAndFirstInFirstOutAmongEquals) {
  DuiTaskMgr manager;
  struct Row {
    const char* label;
    UINT priority;
  };
  // A lower number runs first. The last row has the top bit set: compared as a signed number it
  // would be negative and run before "p0", but it has to come last.
  const Row rows[] = {{"p5-a", 5}, {"p1-a", 1}, {"p5-b", 5}, {"p0", 0}, {"p1-b", 1}, {"big", 0x80000000u}};
  UINT sequence = 0;
  for (const Row& row : rows) {
    const UINT given = manager.AddTask(new CJournalTask(row.label, row.priority));
    // Numbers are handed out from 1 in the order of adding, whatever the priority; 0 is the answer
    // for a null task.
    EXPECT_EQ(given, ++sequence);
  }
  EXPECT_EQ(manager.AddTask(nullptr), 0u);
  // Queued before the worker exists; it takes them in order once started.
  ASSERT_TRUE(manager.Start(THREAD_PRIORITY_NORMAL));
  // A second start is refused while the worker is running.
  EXPECT_FALSE(manager.Start(THREAD_PRIORITY_NORMAL));
  ASSERT_TRUE(J().WaitDeleted(6));
  EXPECT_EQ(J().runs, (std::vector<std::string>{"p0", "p1-a", "p1-b", "p5-a", "p5-b", "big"}));
  for (DWORD thread : J().runThreads) EXPECT_NE(thread, GetCurrentThreadId());
  EXPECT_TRUE(manager.Stop(INFINITE));
  EXPECT_FALSE(manager.Stop(INFINITE));  // no worker any more
}

TEST_F(TaskWorker, StatusFollowsTheResult) {
  DuiTaskMgr manager;
  ASSERT_TRUE(manager.Start(THREAD_PRIORITY_NORMAL));
  manager.AddTask(new CJournalTask("zero", 1, 0));
  manager.AddTask(new CJournalTask("nonzero", 1, 5));
  ASSERT_TRUE(J().WaitDeleted(2));
  // A result of 0 is reported as status 1 and a nonzero one, here 5, as status 3.
  EXPECT_EQ(J().done, (std::vector<std::pair<std::string, int>>{{"zero", 1}, {"nonzero", 3}}));
}

TEST_F(TaskWorker, StoppingDropsQueuedTasksWithStatusTwo) {
  DuiTaskMgr manager;
  ASSERT_TRUE(manager.Start(THREAD_PRIORITY_NORMAL));
  auto* blocker = new CJournalTask("blocker", 0);
  blocker->block = true;
  // Manual-reset and not signalled at first: once set, the event stays set, so it does not matter
  // whether the other side is already waiting.
  blocker->started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  blocker->release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Copied out because the task is deleted after its run, while the test still has to signal and
  // close the handles.
  HANDLE started = blocker->started;
  HANDLE release = blocker->release;
  manager.AddTask(blocker);
  // From here on the worker is inside the blocker's Run, so the two tasks added next are sure to
  // stay queued.
  ASSERT_EQ(WaitForSingleObject(started, 20000), WAIT_OBJECT_0);
  manager.AddTask(new CJournalTask("q1", 1));
  manager.AddTask(new CJournalTask("q2", 1));

  // The blocked task is let go only once the stop was asked for, so the
  // worker leaves the rest in the queue.
  std::thread stopper([&] { EXPECT_TRUE(manager.Stop(INFINITE)); });
  while (!manager.IsStopRequested()) std::this_thread::yield();
  SetEvent(release);
  stopper.join();

  EXPECT_EQ(J().runs, std::vector<std::string>{"blocker"});
  // The blocker was already running when the stop was asked for, so it ends normally with status
  // 1; the two that never ran get status 2.
  EXPECT_EQ(J().done, (std::vector<std::pair<std::string, int>>{{"blocker", 1}, {"q1", 2}, {"q2", 2}}));
  EXPECT_EQ(J().deleted, (std::vector<std::string>{"blocker", "q1", "q2"}));
  EXPECT_EQ(manager.GetQueuedCount(), 0u);
  // Started again, it works again.
  ASSERT_TRUE(manager.Start(THREAD_PRIORITY_NORMAL));
  // Numbering starts at 1 again after a stop, although three tasks were added before it.
  EXPECT_EQ(manager.AddTask(new CJournalTask("again", 1)), 1u);
  // Three deletions from the first round and one from this task.
  ASSERT_TRUE(J().WaitDeleted(4));
  CloseHandle(started);
  CloseHandle(release);
}

// The worker is never started here, so the manager's destructor is what has to report and delete
// the queued task.
TEST_F(TaskWorker, TasksNeverHandedToAWorkerAreDroppedWithTheManager) {
  {
    DuiTaskMgr manager;
    manager.AddTask(new CJournalTask("left", 1));
  }
  EXPECT_TRUE(J().runs.empty());
  EXPECT_EQ(J().done, (std::vector<std::pair<std::string, int>>{{"left", 2}}));
  EXPECT_EQ(J().deleted, std::vector<std::string>{"left"});
}

// ---- UI-thread tasks through the main dialog ---------------------------------------

class UITasks : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetJournal();
    rttest::ResetLogs();
  }
  // Pumps the UI thread until `done` holds (the worker posts on its own time).
  template <typename Done>
  bool PumpUntil(Done done) {
    // At most 2000 rounds of up to 10 ms each, so about 20 seconds; an arriving message ends a
    // wait early.
    for (int i = 0; i < 2000; ++i) {
      t::PumpUntilIdle();
      if (done()) return true;
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    // One last check, for work that was handled after the final pump.
    return done();
  }
  dlgtest::DialogEnvironment env_;
};

TEST_F(UITasks, RunOnTheUIThreadThroughTheMainDialog) {
  auto main = dlgtest::MakeDialog(u"<dlg width='200' height='100'/>");
  env_.Dui().AddDuiDialog(main.get());
  env_.Dui().GetTaskMgr().AddTask(new CJournalTask("ui", 1, 4, true));
  ASSERT_TRUE(PumpUntil([] { return J().DeletedCount() >= 1; }));
  EXPECT_EQ(J().runs, std::vector<std::string>{"ui"});
  // The worker takes the task from the queue but must not run it: the recorded thread is the one
  // pumping messages here.
  EXPECT_EQ(J().runThreads, std::vector<DWORD>{GetCurrentThreadId()});
  EXPECT_EQ(J().done, (std::vector<std::pair<std::string, int>>{{"ui", 3}}));
}

TEST_F(UITasks, WithoutAMainDialogTheyNeverRun) {
  env_.Dui().GetTaskMgr().AddTask(new CJournalTask("orphan", 1, 0, true));
  ASSERT_TRUE(PumpUntil([] { return J().DeletedCount() >= 1; }));
  EXPECT_TRUE(J().runs.empty());
  // An action task queued before the first dialog: nobody hears of it.
  auto* handler = new rttest::CRecordingHandler("h");
  env_.Dui().AddDuiHandler(handler);
  env_.Dui().AddDuiActionTask(5, CTRL_MSG_BUTTON_UP, 0, 0, u"btn", CString(), nullptr);
  // Same priority, queued after it: once this one is gone, so is the action.
  env_.Dui().GetTaskMgr().AddTask(new CJournalTask("marker", CDuiActionTask::kPriority, 0, true));
  // Two deletions: the orphan and the marker.
  ASSERT_TRUE(PumpUntil([] { return J().DeletedCount() >= 2; }));
  auto main = dlgtest::MakeDialog(u"<dlg width='200' height='100'/>");
  env_.Dui().AddDuiDialog(main.get());
  // Pumped once more with a dialog in place, so that an action merely held back until now would be
  // delivered and noticed.
  t::PumpUntilIdle();
  for (const rttest::Delivery& d : rttest::Deliveries()) EXPECT_NE(d.id, 5u);
  EXPECT_TRUE(J().runs.empty());
}

TEST_F(UITasks, AFailedPostGivesItsReferenceBack) {
  auto* task = new CJournalTask("kept", 1, 0, true);
  // The test's own reference keeps the task alive through both failed posts, so that its count can
  // be checked afterwards.
  task->AddRef();
  EXPECT_FALSE(env_.Dui().PostTaskToMainDialog(task, &env_.Dui().GetTaskMgr()));  // no dialog
  rttest::CStandInDialog standIn(u"gone");
  WNDCLASSW wc{};
  wc.lpfnWndProc = &::DefWindowProcW;
  wc.lpszClassName = u"RuntimeTestPlain";
  ::RegisterClassW(&wc);
  HWND hwnd =
      ::CreateWindowExW(0, u"RuntimeTestPlain", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  ::DestroyWindow(hwnd);
  // The handle belonged to a real window that is now destroyed, so there is a dialog to post to
  // but the post itself fails.
  standIn.SetWindow(hwnd);
  env_.Dui().AddDuiDialog(&standIn);
  EXPECT_FALSE(env_.Dui().PostTaskToMainDialog(task, &env_.Dui().GetTaskMgr()));
  // Only the test's reference is left; a post that kept its own would leave 2 and the task would
  // never be deleted.
  EXPECT_EQ(task->GetRefCount(), 1);
  env_.Dui().ForgetDialog(&standIn);
  task->Release();
  EXPECT_EQ(J().deleted, std::vector<std::string>{"kept"});
}

TEST_F(UITasks, ActionTaskDeliversToTheHandlerOfItsControl) {
  auto main = dlgtest::MakeDialog(
      u"<dlg width='300' height='200'><body>"
      u"<testbox name='panel' pos='0,0,200,100'><testbox name='panel.child' pos='0,0,50,50'/></testbox>"
      u"</body></dlg>");
  env_.Dui().AddDuiDialog(main.get());
  CControlBase* panel = main->GetControl(u"panel");
  CControlBase* child = main->GetControl(u"panel.child");
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(child, nullptr);
  auto* panelHandler = new rttest::CRecordingHandler("panel");
  // Only the panel has a handler, not the child, so a delivery under the label "panel" shows that
  // the event climbed from the child to its parent.
  ASSERT_TRUE(env_.Dui().RegisterHandler(main.get(), panelHandler, u"panel", FALSE));
  env_.Dui().AddDuiHandler(new rttest::CRecordingHandler("system"));

  // Kept by value because the child is deleted further down, while its id is still needed to pick
  // out the deliveries.
  const UINT childId = child->GetID();
  auto ofChild = [childId] {
    std::vector<rttest::Delivery> found;
    for (const rttest::Delivery& d : rttest::Deliveries())
      if (d.id == childId) found.push_back(d);
    return found;
  };
  // Parent = the child control: the event reaches the handler up its chain.
  env_.Dui().AddDuiActionTask(childId, CTRL_MSG_BUTTON_UP, 0, 0, u"panel.child", CString(), child);
  ASSERT_TRUE(PumpUntil([&] { return !ofChild().empty(); }));
  // The system-wide handler is absent from this list: with the control found, only the handler of
  // its chain is called.
  EXPECT_EQ(ofChild(), (std::vector<rttest::Delivery>{{"panel", childId, "panel.child", CTRL_MSG_BUTTON_UP}}));

  // The child goes away before its task runs: it is not touched, and the
  // event goes to every handler instead.
  rttest::Deliveries().clear();
  env_.Dui().AddDuiActionTask(childId, CTRL_MSG_BUTTON_UP, 0, 0, u"panel.child", CString(), child);
  // No messages are pumped between adding the task and this removal, so the task cannot have run
  // on the UI thread yet.
  ASSERT_TRUE(panel->RemoveControl(child));  // deletes it
  ASSERT_TRUE(PumpUntil([&] { return ofChild().size() >= 2; }));
  EXPECT_EQ(ofChild(), (std::vector<rttest::Delivery>{{"panel", childId, "panel.child", CTRL_MSG_BUTTON_UP},
                                                      {"system", childId, "panel.child", CTRL_MSG_BUTTON_UP}}));
}

// Tasks may be added from any thread: the one adding it only hands the
// parent's address over, and the UI thread finds the control when the task
// runs.
TEST_F(UITasks, ActionTaskAddedFromAnotherThreadFindsItsControlOnTheUIThread) {
  auto main = dlgtest::MakeDialog(
      u"<dlg width='300' height='200'><body>"
      u"<testbox name='panel' pos='0,0,200,100'><testbox name='panel.child' pos='0,0,50,50'/></testbox>"
      u"</body></dlg>");
  env_.Dui().AddDuiDialog(main.get());
  CControlBase* child = main->GetControl(u"panel.child");
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(env_.Dui().RegisterHandler(main.get(), new rttest::CRecordingHandler("panel"), u"panel", FALSE));
  const UINT childId = child->GetID();
  std::thread adder([&] {
    env_.Dui().AddDuiActionTask(childId, CTRL_MSG_BUTTON_UP, 0, 0, u"panel.child", CString(), child);
  });
  // The thread has ended before any message is pumped, so the delivery below happens on the UI
  // thread with the adding thread already gone.
  adder.join();
  ASSERT_TRUE(PumpUntil([] { return !rttest::Deliveries().empty(); }));
  EXPECT_EQ(rttest::Deliveries(),
            (std::vector<rttest::Delivery>{{"panel", childId, "panel.child", CTRL_MSG_BUTTON_UP}}));
}

TEST_F(UITasks, ActionCommandsRunOnlyForAReleasedClick) {
  auto main = dlgtest::MakeDialog(u"<dlg width='300' height='200'/>");
  main->SetName(u"main");
  env_.Dui().AddDuiDialog(main.get());
  // "win:" opens the template modeless; the second time it is brought to
  // the front instead of made twice.
  auto count = [&] { return env_.Dui().GetDuiDialogCount(); };
  int markers = 0;
  // Runs everything queued so far on the UI thread.
  auto settle = [&] {
    ++markers;
    // The marker has the priority of action tasks, so it comes after the actions added before it,
    // and its run shows they are done. UI tasks write their run on this thread, so the list can be
    // read here without the lock.
    env_.Dui().GetTaskMgr().AddTask(new CJournalTask("marker", CDuiActionTask::kPriority, 0, true));
    return PumpUntil([&] { return J().runs.size() >= static_cast<size_t>(markers); });
  };
  env_.Dui().AddDuiActionTask(1, CTRL_MSG_BUTTON_DOWN, 0, 0, u"b", u"win:dlg_bare", main.get());
  ASSERT_TRUE(settle());
  EXPECT_EQ(count(), 1);  // a press opens nothing
  env_.Dui().AddDuiActionTask(1, CTRL_MSG_BUTTON_UP, 0, 0, u"b", u"win:dlg_bare", main.get());
  ASSERT_TRUE(settle());
  // The main dialog and the one just opened.
  EXPECT_EQ(count(), 2);
  env_.Dui().AddDuiActionTask(1, CTRL_MSG_BUTTON_UP, 0, 0, u"b", u"win:dlg_bare", main.get());
  env_.Dui().AddDuiActionTask(1, CTRL_MSG_BUTTON_UP, 0, 0, u"b", u"unknown:thing", main.get());
  env_.Dui().AddDuiActionTask(1, CTRL_MSG_BUTTON_UP, 0, 0, u"b", u"close-window:nobody", main.get());
  env_.Dui().AddDuiActionTask(1, CTRL_MSG_BUTTON_UP, 0, 0, u"b", u"dlg:", main.get());
  ASSERT_TRUE(settle());
  // The repeated "win:", the unknown command, the name no window has and the empty "dlg:" all
  // leave the number of dialogs as it was.
  EXPECT_EQ(count(), 2);
  // The main dialog was added first and has index 0, so the opened one is at 1.
  IDuiSystemDialog* bare = env_.Dui().GetSystemDialogAt(1);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->GetSystemXmlName(), CString(u"dlg_bare.xml"));
}

}  // namespace

namespace {

TEST(RuntimeShutdown, TasksOnTheirWayToTheUIThreadAreDroppedWithStatusTwo) {
  ResetJournal();
  duitest::ProgramFolder folder;
  {
    duitest::ScopedDui dui(u"");
    dui->GetTaskMgr().AddTask(new CJournalTask("in flight", 1, 0, true));
    // Posted by the worker to this thread, not yet handled.
    MSG msg;
    // PM_NOREMOVE leaves the message in the queue, so the system is destroyed at the end of this
    // scope with the task posted but not handled.
    while (!::PeekMessageW(&msg, nullptr, kDuiTaskMessage, kDuiTaskMessage, PM_NOREMOVE))
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  EXPECT_TRUE(J().runs.empty());
  // The same status as for a task dropped from the worker's queue, so a task sees no difference
  // between the two.
  EXPECT_EQ(J().done, (std::vector<std::pair<std::string, int>>{{"in flight", 2}}));
  EXPECT_EQ(J().deleted, std::vector<std::string>{"in flight"});
}

}  // namespace
