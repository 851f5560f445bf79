// CWinThread and the worker form of AfxBeginThread.
#pragma once

#include "platform/base/threads.h"
#include "platform/base/wintypes.h"

using AFX_THREADPROC = UINT (*)(LPVOID parameter);

// With m_bAutoDelete (the default) the object deletes itself, closing its
// thread handle, when the thread function returns: a caller that keeps the
// pointer to wait on m_hThread later must set m_bAutoDelete = FALSE before
// the thread runs (start it CREATE_SUSPENDED) and delete it itself.
class CWinThread {
 public:
  CWinThread(AFX_THREADPROC proc, LPVOID parameter);
  virtual ~CWinThread();
  CWinThread(const CWinThread&) = delete;
  CWinThread& operator=(const CWinThread&) = delete;

  BOOL CreateThread(DWORD createFlags = 0, UINT stackSize = 0,
                    LPSECURITY_ATTRIBUTES attributes = nullptr);
  DWORD ResumeThread();
  BOOL SetThreadPriority(int priority);
  int GetThreadPriority();
  operator HANDLE() const { return m_hThread; }

  HANDLE m_hThread = nullptr;
  DWORD m_nThreadID = 0;
  BOOL m_bAutoDelete = TRUE;
  AFX_THREADPROC m_pfnThreadProc;
  LPVOID m_pThreadParams;

 private:
  static DWORD WINAPI Start(LPVOID self);
};

// Starts `proc(parameter)` on a new thread. Returns null when the thread
// cannot be created.
CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID parameter,
                           int priority = THREAD_PRIORITY_NORMAL, UINT stackSize = 0,
                           DWORD createFlags = 0, LPSECURITY_ATTRIBUTES attributes = nullptr);
