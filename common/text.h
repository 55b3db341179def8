// Fixed-width text values: column cuts, search, delete, insert, trimming.
// Columns are counted from 1; a text holds at most 255 bytes.
#pragma once

#include <string>
#include <string_view>

namespace common {

constexpr int kTextCapacity = 255;

// Keeps the first `capacity` characters of `text`.
std::string cutToCapacity(std::string_view text, int capacity = kTextCapacity);

// Columns start .. start+count-1 of `text`: a start beyond the end gives an
// empty text, a count running past the end is shortened, a start below 1
// counts as 1 and a negative count as 0.
std::string columns(std::string_view text, int start, int count);

// Columns first .. last (inclusive), cut by the same rule.
std::string columnRange(std::string_view text, int first, int last);

// The same cuts as views into `text`, without a copy (inline: fixed-column
// readers cut every line into fields).
inline std::string_view columnsView(std::string_view text, int start, int count) {
  if (start < 1) start = 1;
  if (count < 0) count = 0;
  const std::size_t from = static_cast<std::size_t>(start - 1);
  if (from >= text.size()) return {};
  return text.substr(from, static_cast<std::size_t>(count));
}
inline std::string_view columnRangeView(std::string_view text, int first, int last) {
  return columnsView(text, first, last - first + 1);
}
inline std::string_view trimLeadingBlanksView(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  return text.substr(i);
}

// Column `column` of `text`, or a blank when the line is shorter.
char columnChar(std::string_view text, int column);

// 1-based column of the first occurrence of `needle`, 0 when absent or empty.
int findText(std::string_view haystack, std::string_view needle);
bool containsText(std::string_view haystack, std::string_view needle);

// Removes `count` characters from column `start` (nothing when either is
// below 1 or start lies beyond the end; stops at the end of the text).
void deleteText(std::string& text, int start, int count);

// Puts `piece` in front of column `start` (below 1 counts as 1, beyond the
// end appends), keeping the first `capacity` characters of the result.
void insertText(std::string& text, int start, std::string_view piece, int capacity = kTextCapacity);

// Appends `piece`, keeping the first `capacity` characters of the result.
void appendText(std::string& text, std::string_view piece, int capacity = kTextCapacity);

std::string trimLeadingBlanks(std::string_view text);   // code 32 only
std::string trimTrailingBlanks(std::string_view text);  // code 32 only
std::string trimBlanks(std::string_view text);

// a to z become A to Z; every other code is unchanged.
char upperCase(char c);
std::string upperCase(std::string_view text);

}  // namespace common
