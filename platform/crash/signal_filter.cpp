// Signal handlers behind SetUnhandledExceptionFilter. Everything that runs
// in the handler is async-signal-safe: atomics, sigaction, raise and
// pthread_sigmask; the records live on the alternate stack.
#include "platform/crash/exception.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/base/kernel_object.h"
#include "platform/crash/minidump.h"
#include "platform/crash/signal_safe.h"

namespace platform {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Room for the filter's own work (dump writing, backtrace, starting the
// report program) besides the handler's frames.
constexpr size_t kAlternateStackBytes = 256 * 1024;

std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> g_filter{nullptr};
std::once_flag g_installOnce;
// Kernel thread id of the thread inside the filter, 0 when none.
std::atomic<long> g_filterThread{0};
thread_local bool t_hasAlternateStack = false;

void EndBySignal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  raise(signal);
  // The signal is blocked while its handler runs: let it through now.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  _exit(128 + signal);  // only when the default action did not end us
}

void FillContext(const ucontext_t* uc, CONTEXT& context) {
  const greg_t* r = uc->uc_mcontext.gregs;
  context.EFlags = static_cast<DWORD>(r[REG_EFL]);
  context.Rax = static_cast<DWORD64>(r[REG_RAX]);
  context.Rcx = static_cast<DWORD64>(r[REG_RCX]);
  context.Rdx = static_cast<DWORD64>(r[REG_RDX]);
  context.Rbx = static_cast<DWORD64>(r[REG_RBX]);
  context.Rsp = static_cast<DWORD64>(r[REG_RSP]);
  context.Rbp = static_cast<DWORD64>(r[REG_RBP]);
  context.Rsi = static_cast<DWORD64>(r[REG_RSI]);
  context.Rdi = static_cast<DWORD64>(r[REG_RDI]);
  context.R8 = static_cast<DWORD64>(r[REG_R8]);
  context.R9 = static_cast<DWORD64>(r[REG_R9]);
  context.R10 = static_cast<DWORD64>(r[REG_R10]);
  context.R11 = static_cast<DWORD64>(r[REG_R11]);
  context.R12 = static_cast<DWORD64>(r[REG_R12]);
  context.R13 = static_cast<DWORD64>(r[REG_R13]);
  context.R14 = static_cast<DWORD64>(r[REG_R14]);
  context.R15 = static_cast<DWORD64>(r[REG_R15]);
  context.Rip = static_cast<DWORD64>(r[REG_RIP]);
}

void OnSignal(int signal, siginfo_t* info, void* ucontext) {
  const LPTOP_LEVEL_EXCEPTION_FILTER filter = g_filter.load();
  const long self = syscall(SYS_gettid);
  long idle = 0;
  if (filter == nullptr || !g_filterThread.compare_exchange_strong(idle, self)) {
    // No filter, or a fault inside it on this thread. Another thread in the
    // filter: wait for it, so that its report is not cut off.
    if (filter != nullptr && idle != self) {
      while (g_filterThread.load() != 0) {
        const timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
      }
    }
    EndBySignal(signal);
  }

  EXCEPTION_RECORD record {};
  CONTEXT context {};
  record.ExceptionCode = ExceptionCodeForSignal(signal, info ? info->si_code : 0);
  record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
  if (ucontext) {
    FillContext(static_cast<const ucontext_t*>(ucontext), context);
    record.ExceptionAddress = reinterpret_cast<PVOID>(context.Rip);
  }
  if (signal == SIGSEGV || signal == SIGBUS) {
    ULONG_PTR access = 0;
    if (ucontext) {
      // x86-64 page-fault error code: bit 1 write, bit 4 instruction fetch.
      const greg_t err = static_cast<const ucontext_t*>(ucontext)->uc_mcontext.gregs[REG_ERR];
      access = (err & 0x10) ? 8 : (err & 0x2) ? 1 : 0;
    }
    record.NumberParameters = 2;
    record.ExceptionInformation[0] = access;
    record.ExceptionInformation[1] = reinterpret_cast<ULONG_PTR>(info ? info->si_addr : nullptr);
  }
  context.ContextFlags = 0x10000B;  // control | integer registers
  context.LinuxSignal = signal;
  context.LinuxSignalCode = info ? info->si_code : 0;
  context.ThreadId = CurrentThreadId();
  EXCEPTION_POINTERS pointers{&record, &context};

  const LONG result = filter(&pointers);
  g_filterThread.store(0);
  if (result == EXCEPTION_CONTINUE_EXECUTION) return;
  EndBySignal(signal);
}

void InstallHandlers() {
  // What a filter may need later and cannot prepare inside a handler.
  crash::PrepareMiniDump();
  crash::PrepareSafeLocalTime();
  crash::PrepareExecutablePath();
  for (int signal : kSignals) {
    struct sigaction action {};
    action.sa_sigaction = &OnSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
}

}  // namespace

void EnsureAlternateSignalStack() {
  if (t_hasAlternateStack) return;
  void* memory = ::mmap(nullptr, kAlternateStackBytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (memory == MAP_FAILED) return;
  stack_t stack {};
  stack.ss_sp = memory;
  stack.ss_size = kAlternateStackBytes;
  if (sigaltstack(&stack, nullptr) != 0) {
    ::munmap(memory, kAlternateStackBytes);
    return;
  }
  // The stack stays for the thread's life; a thread that ends leaves it
  // mapped, which is a small, bounded cost for the few threads that ask.
  t_hasAlternateStack = true;
}

DWORD ExceptionCodeForSignal(int signal, int signalCode) {
  switch (signal) {
    case SIGSEGV:
      return EXCEPTION_ACCESS_VIOLATION;
    case SIGBUS:
      return signalCode == BUS_ADRALN ? EXCEPTION_DATATYPE_MISALIGNMENT : EXCEPTION_IN_PAGE_ERROR;
    case SIGFPE:
      switch (signalCode) {
        case FPE_INTDIV: return EXCEPTION_INT_DIVIDE_BY_ZERO;
        case FPE_INTOVF: return EXCEPTION_INT_OVERFLOW;
        case FPE_FLTDIV: return EXCEPTION_FLT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF: return EXCEPTION_FLT_OVERFLOW;
        case FPE_FLTUND: return EXCEPTION_FLT_UNDERFLOW;
        case FPE_FLTRES: return EXCEPTION_FLT_INEXACT_RESULT;
        default: return EXCEPTION_FLT_INVALID_OPERATION;
      }
    case SIGILL:
      return (signalCode == ILL_PRVOPC || signalCode == ILL_PRVREG) ? EXCEPTION_PRIV_INSTRUCTION
                                                                   : EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGABRT:
      return STATUS_FATAL_APP_EXIT;
    default:
      return EXCEPTION_ILLEGAL_INSTRUCTION;
  }
}

}  // namespace platform

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
  const LPTOP_LEVEL_EXCEPTION_FILTER previous = platform::g_filter.exchange(filter);
  if (filter != nullptr) {
    platform::EnsureAlternateSignalStack();
    std::call_once(platform::g_installOnce, &platform::InstallHandlers);
  }
  return previous;
}
