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

// Today's decks mark their parameter lines with "hf" or "hr" and digits in
// columns 71-80. A configuration line: label in columns 1-18 (its name in
// 7-15), count in 19-20, up to five fields from column 21.
inline std::string todayLine(const std::string& label, const std::string& count, const std::vector<std::string>& values,
                             const std::string& tail = "hf85998585") {
  return pad(pad(label, 18) + count + fields(values), 70) + tail;
}

// A CI line of today's decks: names in columns 1-9 and 11-18, "-" in 10,
// the count right-aligned in 19-20.
inline std::string todayCiLine(const std::string& first, const std::string& second, const std::string& count,
                               const std::vector<std::string>& values, const std::string& tail = "hr85998585") {
  return pad(pad(pad(first, 9) + "-" + second, 18) + count + fields(values), 70) + tail;
}

// The first control line of today's decks (104 characters), the E1
// radial-integral line that follows the two groups, and the closing lines.
inline const std::string kTodayControl =
    pad("200000000 00 0000 0 1  00  9999999999 0.0 0.0 0.0  00    2222 1 0 0  1 0 0.0", 104);
inline const std::string kTodayE1 =
    "Sn7+  4d7           Sn7+  d65p             0.68777( 4D//R1// 5P)0.6540hf  17  31";
inline const std::vector<std::string> kTodayEnd = {pad("-55555555.", 80), pad("-99999999.", 80), pad("-1", 80)};

// The lines joined with "\n" line ends (harness::crlf turns them to CR LF).
inline std::string lines(const std::vector<std::string>& all) {
  std::string text;
  for (const std::string& line : all) text += line + "\n";
  return text;
}

}  // namespace decklines
