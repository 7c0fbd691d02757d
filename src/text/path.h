#ifndef QUILLET_TEXT_PATH_H_
#define QUILLET_TEXT_PATH_H_

#include "text/text_view.h"

namespace quillet {

// Path helpers over views. Both "/" and "\" separate path components, on every system, since
// the names that users and build scripts give may come from either.

// The last component of path: what follows its last separator, or the whole path.
TextView lastPathComponent(TextView path);

// Where the extension of a path component begins: at its last ".", or at its end when it has
// none.
const char* extensionStart(TextView component);

// Whether text ends in suffix, the letters A to Z and a to z alike in either case.
bool endsWithIgnoringCase(TextView text, const char* suffix);

}  // namespace quillet

#endif  // QUILLET_TEXT_PATH_H_
