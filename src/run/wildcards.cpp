#include "run/wildcards.h"

#include <stdlib.h>
#include <string.h>
#include <windows.h>

namespace quillet {

namespace {

bool addWord(ExpandedWords& expanded, const char* folder, size_t folderLength, const char* name) {
  if (expanded.count == expanded.capacity) {
    if (expanded.capacity > (1 << 28)) {
      return false;
    }
    const int grown = expanded.capacity < 16 ? 16 : expanded.capacity * 2;
    void* moved = realloc(expanded.words, static_cast<size_t>(grown) * sizeof(char*));
    if (moved == nullptr) {
      return false;
    }
    expanded.words = static_cast<char**>(moved);
    expanded.capacity = grown;
  }
  const size_t nameLength = strlen(name);
  char* word = static_cast<char*>(malloc(folderLength + nameLength + 1));
  if (word == nullptr) {
    return false;
  }
  memcpy(word, folder, folderLength);
  memcpy(word + folderLength, name, nameLength + 1);
  expanded.words[expanded.count++] = word;
  return true;
}

bool isWildcardWord(const char* word) {
  return word[0] != '@' && strpbrk(word, "*?") != nullptr;
}

// The length of the word's folder part, up to its last "\", "/" or drive colon.
size_t folderLength(const char* word) {
  size_t length = 0;
  for (size_t i = 0; word[i] != '\0'; ++i) {
    if (word[i] == '\\' || word[i] == '/' || word[i] == ':') {
      length = i + 1;
    }
  }
  return length;
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// By name as a folder listing on NTFS has it, the letters compared in upper case; names that
// differ only in case keep an order too, so that the later input is always the same one.
int compareNames(const void* a, const void* b) {
  const unsigned char* left = *static_cast<const unsigned char* const*>(a);
  const unsigned char* right = *static_cast<const unsigned char* const*>(b);
  for (size_t i = 0;; ++i) {
    const unsigned char l = static_cast<unsigned char>(upper(static_cast<char>(left[i])));
    const unsigned char r = static_cast<unsigned char>(upper(static_cast<char>(right[i])));
    if (l != r) {
      return l < r ? -1 : 1;
    }
    if (l == 0) {
      return strcmp(reinterpret_cast<const char*>(left), reinterpret_cast<const char*>(right));
    }
  }
}

// Adds the names that match word, sorted; none when it matches nothing.
bool addMatches(ExpandedWords& expanded, const char* word) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(word, &found);
  if (search == INVALID_HANDLE_VALUE) {
    return true;
  }
  const int first = expanded.count;
  const size_t folder = folderLength(word);
  bool added = true;
  do {
    if (strcmp(found.cFileName, ".") != 0 && strcmp(found.cFileName, "..") != 0) {
      added = addWord(expanded, word, folder, found.cFileName);
    }
  } while (added && FindNextFileA(search, &found) != 0);
  FindClose(search);
  qsort(expanded.words + first, static_cast<size_t>(expanded.count - first), sizeof(char*),
        compareNames);
  return added;
}

}  // namespace

ExpandedWords::~ExpandedWords() {
  for (int i = 0; i < count; ++i) {
    free(words[i]);
  }
  free(words);
}

bool expandWildcards(int argc, char** argv, int inputCount, ExpandedWords* expanded) {
  for (int i = 0; i < argc; ++i) {
    const int before = expanded->count;
    const bool input = i >= 1 && i <= inputCount;
    if (input && isWildcardWord(argv[i]) && !addMatches(*expanded, argv[i])) {
      return false;
    }
    if (expanded->count == before && !addWord(*expanded, "", 0, argv[i])) {
      return false;
    }
    if (i == inputCount) {
      expanded->inputCount = expanded->count - 1;
    }
  }
  return true;
}

}  // namespace quillet
