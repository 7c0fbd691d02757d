#ifndef QUILLET_TEXT_TEXT_VIEW_H_
#define QUILLET_TEXT_TEXT_VIEW_H_

#include <stddef.h>
#include <string.h>

namespace quillet {

// A piece of text: the characters from begin up to, not including, end. Lines and words are
// scanned through views, so no scanner depends on a terminator.
struct TextView {
  const char* begin;
  const char* end;

  size_t size() const { return static_cast<size_t>(end - begin); }
  // The first character, or '\0' for an empty view.
  char front() const { return begin < end ? *begin : '\0'; }
};

// The view of a terminated text.
inline TextView viewOf(const char* text) {
  return TextView{text, text + strlen(text)};
}

}  // namespace quillet

#endif  // QUILLET_TEXT_TEXT_VIEW_H_
