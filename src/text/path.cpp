/*
 * Takes names apart by scanning views in place, without copying, so the pointers returned lead
 * into the caller's text and last only as long as it does.
 */
#include "text/path.h"

#include <string.h>

#include "text/chars.h"

namespace quillet {

TextView lastPathComponent(TextView path) {
  const char* start = path.begin;
  for (const char* p = path.begin; p < path.end; ++p) {
    if (*p == '/' || *p == '\\') {
      start = p + 1;
    }
  }
  return TextView{start, path.end};
}

const char* extensionStart(TextView component) {
  // Expects a single component: in d.d/prog it would stop at the folder's dot.
  for (const char* p = component.end; p > component.begin; --p) {
    if (p[-1] == '.') {
      return p - 1;
    }
  }
  return component.end;
}

bool endsWithIgnoringCase(TextView text, const char* suffix) {
  const size_t length = strlen(suffix);
  // Keeps tail from pointing before text.begin.
  if (text.size() < length) {
    return false;
  }
  const char* tail = text.end - length;
  for (size_t i = 0; i < length; ++i) {
    if (toLowerAscii(tail[i]) != toLowerAscii(suffix[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace quillet
