#ifndef QUILLET_TESTS_SUPPORT_STRING_SINK_H_
#define QUILLET_TESTS_SUPPORT_STRING_SINK_H_

#include <string>

#include "text/sink.h"

// A Sink that collects every message into a string, for in-process tests.
struct StringSink {
  std::string text;

  quillet::Sink sink() { return quillet::Sink{&StringSink::append, this}; }

  static void append(void* context, const char* data, size_t length) {
    static_cast<StringSink*>(context)->text.append(data, length);
  }
};

#endif  // QUILLET_TESTS_SUPPORT_STRING_SINK_H_
