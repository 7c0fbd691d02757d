#ifndef QUILLET_RUN_SIGNAL_BLOCKER_H_
#define QUILLET_RUN_SIGNAL_BLOCKER_H_

// The signals that end a process, and the short hold of them while an output takes its name.
// Windows has no such signals: there the hold is empty and no end is ever requested.

#include <signal.h>

namespace quillet {

#ifdef _WIN32

class SignalBlocker {
 public:
  SignalBlocker() {}
  ~SignalBlocker() {}
  SignalBlocker(const SignalBlocker&) = delete;
  SignalBlocker& operator=(const SignalBlocker&) = delete;
};

inline bool endRequested() {
  return false;
}

#else

// Sets set to every signal that ends a process by default and can be caught. Without faults,
// those that report a fault of the process itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP,
// SIGABRT, SIGSYS) are left out: holding one of them is undefined when the fault is real.
void endingSignals(sigset_t* set, bool faults);

// Whether a signal that ends a process is waiting while held, and not ignored: the process is
// to end.
bool endRequested();

// Holds the ending signals, those of faults excepted, from its making to its end, when the
// signal mask is as it was before and a signal that came meanwhile takes effect.
class SignalBlocker {
 public:
  SignalBlocker();
  ~SignalBlocker();
  SignalBlocker(const SignalBlocker&) = delete;
  SignalBlocker& operator=(const SignalBlocker&) = delete;

 private:
  sigset_t saved_;
};

#endif

}  // namespace quillet

#endif  // QUILLET_RUN_SIGNAL_BLOCKER_H_
