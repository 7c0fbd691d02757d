#ifndef QUILLET_TESTS_SUPPORT_COMMAND_FILE_MESSAGES_H_
#define QUILLET_TESTS_SUPPORT_COMMAND_FILE_MESSAGES_H_

#include <string>

// The lines a command file prints, as the tests expect them.
namespace quillet_test {

inline std::string processing(const std::string& name) {
  return "Processing indirect file \"" + name + "\".\n";
}
inline std::string accepted(const std::string& word) {
  return "@ file option \"" + word + "\".\n";
}
// An option line for an option that the command line set: it changes nothing.
inline std::string overridden(const std::string& word) {
  return "@ file option \"" + word + "\" overridden by the command line.\n";
}
inline std::string refused(const std::string& word, const std::string& reason) {
  return "Bad @ file option/parameter \"" + word + "\" (" + reason + ")\n";
}

}  // namespace quillet_test

#endif  // QUILLET_TESTS_SUPPORT_COMMAND_FILE_MESSAGES_H_
