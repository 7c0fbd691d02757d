#include "run/signal_blocker.h"

#include <signal.h>

namespace quillet {

namespace {

// Every signal that ends a process by default and can be caught, but the real-time ones.
constexpr int kEndingSignals[] = {
    SIGHUP,
    SIGINT,
    SIGQUIT,
    SIGILL,
    SIGTRAP,
    SIGABRT,
    SIGBUS,
    SIGFPE,
    SIGUSR1,
    SIGSEGV,
    SIGUSR2,
    SIGPIPE,
    SIGALRM,
    SIGTERM,
    SIGXCPU,
    SIGXFSZ,
    SIGVTALRM,
    SIGPROF,
    SIGSYS,
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef __linux__
    // Signals that end a process on Linux, though not on every system.
    SIGSTKFLT,
    SIGPOLL,
    SIGPWR,
#endif
};

// A fault of the process reaches it through these when the fault is real; the kernel ends a
// process that holds one then, without any handler.
bool reportsAFault(int signal) {
  return signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL ||
         signal == SIGTRAP || signal == SIGABRT || signal == SIGSYS;
}

}  // namespace

void endingSignals(sigset_t* set, bool faults) {
  sigemptyset(set);
  for (int signal : kEndingSignals) {
    if (faults || !reportsAFault(signal)) {
      sigaddset(set, signal);
    }
  }
#ifdef SIGRTMIN
  // The real-time signals end a process by default too; SIGRTMIN lies past those that the C
  // library keeps for itself.
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
    sigaddset(set, signal);
  }
#endif
}

bool endRequested() {
  sigset_t pending;
  sigset_t ending;
  if (sigpending(&pending) != 0) {
    return false;
  }
  endingSignals(&ending, true);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&ending, signal) == 1 && sigismember(&pending, signal) == 1) {
      struct sigaction action;
      if (sigaction(signal, nullptr, &action) != 0 || (action.sa_flags & SA_SIGINFO) != 0 ||
          action.sa_handler != SIG_IGN) {
        return true;
      }
    }
  }
  return false;
}

SignalBlocker::SignalBlocker() {
  sigset_t held;
  endingSignals(&held, false);
  sigprocmask(SIG_BLOCK, &held, &saved_);
}

SignalBlocker::~SignalBlocker() {
  sigprocmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace quillet
