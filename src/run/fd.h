#ifndef QUILLET_RUN_FD_H_
#define QUILLET_RUN_FD_H_

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace quillet {

// An open file descriptor, closed when the object goes unless it was released first. A close
// whose failure matters is the holder's: release the descriptor and close it yourself.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~Fd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

  // Hands the descriptor over; the object holds none afterwards.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

  // Closes the descriptor held, if any, and holds fd instead.
  void reset(int fd = -1) {
    if (fd_ >= 0) {
#ifdef _WIN32
      _close(fd_);
#else
      close(fd_);
#endif
    }
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

}  // namespace quillet

#endif  // QUILLET_RUN_FD_H_
