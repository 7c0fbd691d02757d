#ifndef QUILLET_RUN_FILE_H_
#define QUILLET_RUN_FILE_H_

#include <stdio.h>

namespace quillet {

// An open stream that closes itself when it goes.
class File {
 public:
  explicit File(FILE* stream = nullptr) : stream_(stream) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() {
    if (stream_ != nullptr) {
      fclose(stream_);
    }
  }

  // Takes stream in place of the one held, which is closed.
  void reset(FILE* stream) {
    if (stream_ != nullptr) {
      fclose(stream_);
    }
    stream_ = stream;
  }
  FILE* get() const { return stream_; }
  explicit operator bool() const { return stream_ != nullptr; }

 private:
  FILE* stream_;
};

}  // namespace quillet

#endif  // QUILLET_RUN_FILE_H_
