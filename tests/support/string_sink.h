#ifndef QUILLET_TESTS_SUPPORT_STRING_SINK_H_
#define QUILLET_TESTS_SUPPORT_STRING_SINK_H_

#include <string>

#include "text/sink.h"

// A Sink that collects every message into a string, for in-process tests. With losing set, its
// flushes say that messages were lost, as a standard output that takes no byte does.
struct StringSink {
  std::string text;
  bool losing = false;
  int flushes = 0;

  quillet::Sink sink() {
    quillet::Sink sink{&StringSink::append, this};
    sink.flush = &StringSink::flush;
    return sink;
  }

  static void append(void* context, const char* data, size_t length) {
    static_cast<StringSink*>(context)->text.append(data, length);
  }

  static bool flush(void* context) {
    StringSink& self = *static_cast<StringSink*>(context);
    ++self.flushes;
    return !self.losing;
  }
};

#endif  // QUILLET_TESTS_SUPPORT_STRING_SINK_H_
