/*
 * Cuts, searches and edits strings by 1-based columns, turning a column into a 0-based offset only
 * after its range is checked. The cutting functions return owned copies of what the header's
 * inline views select, while the delete, insert and append functions change the caller's string in
 * place. No state is kept between calls.
 */
#include "common/text.h"

#include <algorithm>

namespace common {

std::string cutToCapacity(std::string_view text, int capacity) {
  // Without this, -1 would become a huge size_t in the cast below and the whole text would be
  // kept.
  if (capacity < 0) capacity = 0;
  return std::string(text.substr(0, std::min<std::size_t>(text.size(), static_cast<std::size_t>(capacity))));
}

std::string columns(std::string_view text, int start, int count) { return std::string(columnsView(text, start, count)); }

std::string columnRange(std::string_view text, int first, int last) {
  return std::string(columnRangeView(text, first, last));
}

char columnChar(std::string_view text, int column) {
  if (column < 1 || static_cast<std::size_t>(column) > text.size()) return ' ';
  return text[static_cast<std::size_t>(column - 1)];
}

int findText(std::string_view haystack, std::string_view needle) {
  // An empty needle would otherwise match at offset 0 and be reported as column 1.
  if (needle.empty()) return 0;
  const std::size_t at = haystack.find(needle);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

bool containsText(std::string_view haystack, std::string_view needle) {
  return findText(haystack, needle) != 0;
}

void deleteText(std::string& text, int start, int count) {
  if (count < 1 || start < 1 || static_cast<std::size_t>(start) > text.size()) return;
  // The check above keeps erase from throwing on an offset past the end; erase itself shortens an
  // overlong count.
  text.erase(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count));
}

void insertText(std::string& text, int start, std::string_view piece, int capacity) {
  if (start < 1) start = 1;
  const std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(start - 1), text.size());
  text.insert(at, piece);
  // Characters pushed past the capacity are lost: "XY" put into "ABCD" at column 3 with capacity 5
  // leaves "ABXYC".
  if (text.size() > static_cast<std::size_t>(capacity)) text.resize(static_cast<std::size_t>(capacity));
}

void appendText(std::string& text, std::string_view piece, int capacity) {
  text.append(piece);
  if (text.size() > static_cast<std::size_t>(capacity)) text.resize(static_cast<std::size_t>(capacity));
}

std::string trimLeadingBlanks(std::string_view text) { return std::string(trimLeadingBlanksView(text)); }

std::string trimTrailingBlanks(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return std::string(text.substr(0, n));
}

std::string trimBlanks(std::string_view text) { return trimTrailingBlanks(trimLeadingBlanks(text)); }

char upperCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upperCase(c);
  return out;
}

}  // namespace common
