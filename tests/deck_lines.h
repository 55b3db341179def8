// Builders of ING11 lines for the deck tools' tests.
#pragma once

#include <string>
#include <vector>

namespace decklines {

inline std::string pad(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// One ten-column parameter field: the value right-aligned in nine columns
// and the flag.
inline std::string field(const std::string& value, char flag = '0') {
  return std::string(9 - value.size(), ' ') + value + flag;
}

// Values of ten characters are whole fields (value and flag) already.
inline std::string fields(const std::vector<std::string>& values) {
  std::string text;
  for (const std::string& value : values) text += value.size() == 10 ? value : field(value);
  return text;
}

// A configuration line: label, name in columns 7-15, count in 19-20, up to
// five fields from column 21, "H" in column 71.
inline std::string configLine(const std::string& name, const std::string& count, const std::vector<std::string>& values) {
  return pad("    11" + pad(name, 9) + "   " + count + fields(values), 70) + "H  1 0";
}

// A CI line: names in columns 1-9 and 11-19, "-" in 10, count in 20.
inline std::string ciLine(const std::string& first, const std::string& second, char count,
                          const std::vector<std::string>& values) {
  return pad(pad(first, 9) + "-" + pad(second, 9) + count + fields(values), 70) + "H  2 0";
}

// The lines joined with "\n" line ends (harness::crlf turns them to CR LF).
inline std::string lines(const std::vector<std::string>& all) {
  std::string text;
  for (const std::string& line : all) text += line + "\n";
  return text;
}

}  // namespace decklines
