// Fixed-column fields of the TRANS files and the levels table, read and
// written without heap allocation. The common forms are handled here
// directly; everything else goes to the shared number routines, so the
// results are always theirs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace transmerge {

// Columns first..last (1-based, inclusive), cut as a text column range is.
inline std::string_view columnView(std::string_view line, int first, int last) {
  const std::size_t from = static_cast<std::size_t>(first - 1);
  if (from >= line.size()) return {};
  return line.substr(from, static_cast<std::size_t>(last - first + 1));
}

inline std::string_view trimLeading(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  return text.substr(i);
}

// Columns first..last with leading blanks removed.
inline std::string_view fieldView(std::string_view line, int first, int last) {
  return trimLeading(columnView(line, first, last));
}

// The integer of a text (as an integer is read); false when it does not read.
bool readInteger(std::string_view text, int32_t& value);

// The extended-class real of a text (as a real is read); false when it does
// not read. Plain decimals of at most 19 digits take one correctly rounded
// division, which is what the general reading gives as well.
bool readReal(std::string_view text, long double& value);

// A formatted field, as the shared formatting renders it, written at `at`;
// returns the end of it. A put writes at most kFieldRoom characters at `at`,
// the ones past the returned end being scratch that later fields overwrite.
constexpr std::size_t kFieldRoom = 48;
char* putInteger(char* at, long long value, int width);
char* putText(char* at, std::string_view text, int width);  // text of at most 40
// A 32-bit float in fixed form with `decimals` (0 to 3) decimals.
char* putFixed(char* at, float value, int width, int decimals);
// halves / 2 with one decimal (J from 2J+1 - 1).
char* putHalves(char* at, long long halves, int width);

// The same fields appended to a text.
void appendInteger(std::string& out, long long value, int width);
void appendText(std::string& out, std::string_view text, int width);
void appendFixed(std::string& out, float value, int width, int decimals);
void appendHalves(std::string& out, long long halves, int width);

}  // namespace transmerge
