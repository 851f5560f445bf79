/*
 * Wraps a worker thread in an object that can outlive or die with it. Creation stores the handle
 * first, then Start runs the caller's function and deletes the object if auto-delete is still set.
 */
#include "platform/mfc/winthread.h"

#include "platform/base/handles.h"

CWinThread::CWinThread(AFX_THREADPROC proc, LPVOID parameter)
    : m_pfnThreadProc(proc), m_pThreadParams(parameter) {}

CWinThread::~CWinThread() {
  if (m_hThread) ::CloseHandle(m_hThread);
}

DWORD WINAPI CWinThread::Start(LPVOID self) {
  auto* thread = static_cast<CWinThread*>(self);
  const DWORD code = thread->m_pfnThreadProc(thread->m_pThreadParams);
  // The flag is read after the function returns, and the exit code is already in a local, so
  // nothing touches the object afterwards.
  if (thread->m_bAutoDelete) delete thread;
  return code;
}

BOOL CWinThread::CreateThread(DWORD createFlags, UINT stackSize, LPSECURITY_ATTRIBUTES attributes) {
  if (m_hThread || !m_pfnThreadProc) return FALSE;
  // Always created suspended, so the handle and id are stored before the
  // thread can run (and, with auto-delete, end and free this object).
  DWORD id = 0;
  HANDLE handle =
      ::CreateThread(attributes, stackSize, &CWinThread::Start, this, createFlags | CREATE_SUSPENDED, &id);
  if (!handle) return FALSE;
  m_hThread = handle;
  m_nThreadID = id;
  // Once resumed, the thread may free this object, so only locals are used from here.
  if (!(createFlags & CREATE_SUSPENDED)) ::ResumeThread(handle);
  return TRUE;
}

DWORD CWinThread::ResumeThread() { return ::ResumeThread(m_hThread); }

BOOL CWinThread::SetThreadPriority(int priority) {
  return ::SetThreadPriority(m_hThread, priority);
}

int CWinThread::GetThreadPriority() { return ::GetThreadPriority(m_hThread); }

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID parameter, int priority, UINT stackSize,
                           DWORD createFlags, LPSECURITY_ATTRIBUTES attributes) {
  if (!proc) return nullptr;
  auto* thread = new CWinThread(proc, parameter);
  // Suspended whatever the caller asked, so the priority is set before the thread can run and
  // delete the object.
  if (!thread->CreateThread(createFlags | CREATE_SUSPENDED, stackSize, attributes)) {
    delete thread;
    return nullptr;
  }
  thread->SetThreadPriority(priority);
  if (!(createFlags & CREATE_SUSPENDED)) thread->ResumeThread();
  return thread;
}
