#ifndef QUILLET_RUN_WILDCARDS_H_
#define QUILLET_RUN_WILDCARDS_H_

// Windows only: cmd hands "*" and "?" to a program as typed, and Windows programs expand them.

namespace quillet {

// Words of a command line, each its own copy, freed when the object goes.
struct ExpandedWords {
  ExpandedWords() = default;
  ExpandedWords(const ExpandedWords&) = delete;
  ExpandedWords& operator=(const ExpandedWords&) = delete;
  ~ExpandedWords();

  char** words = nullptr;
  int count = 0;
  int inputCount = 0;
  int capacity = 0;
};

// Copies argv into *expanded, with each of the input words argv[1] to argv[inputCount] that
// holds a "*" or "?" (a command file's "@" word excepted) replaced by the names that match it in
// its folder, as the system matches them, each behind the word's folder part and sorted by name
// with the letters A to Z in either case alike; "." and ".." are never matches. A word that
// matches nothing stays as typed. False when there is no memory for the words.
[[nodiscard]] bool expandWildcards(int argc, char** argv, int inputCount, ExpandedWords* expanded);

}  // namespace quillet

#endif  // QUILLET_RUN_WILDCARDS_H_
