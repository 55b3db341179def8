// Builders of RCG listing lines for the lineprep tests: each field is put at
// the columns lineprep reads it from.
#pragma once

#include <string>
#include <vector>

namespace listing {

// Puts `text` into `line` from column `column` on (columns from 1).
inline void put(std::string& line, int column, const std::string& text) {
  const std::size_t at = static_cast<std::size_t>(column - 1);
  if (line.size() < at + text.size()) line.resize(at + text.size(), ' ');
  line.replace(at, text.size(), text);
}

inline std::string rightAligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// A level line: experimental energy in 1-12, "*" or blank in 13, calculated
// energy in 14-23, "J=" in 26-27, J in 28-31, configuration in 42-48, term
// in 50-51 and 54-56.
inline std::string levelLine(const std::string& exp, const std::string& calc, const std::string& j, const std::string& config,
                      const std::string& term, bool starred = false) {
  std::string line;
  put(line, 1, rightAligned(exp, 12));
  put(line, 13, starred ? "*" : " ");
  put(line, 14, rightAligned(calc, 10));
  put(line, 26, "J=");
  put(line, 28, rightAligned(j, 4));
  put(line, 42, config);
  put(line, 50, term.substr(0, 2));
  put(line, 54, term.substr(2));
  return line;
}

// A designation line: "* * *" in 2-6, energy in 7-18, J in 20-23, term in
// 30-31 and 34-36, configuration name in 48-54.
inline std::string designationLine(const std::string& energy, const std::string& j, const std::string& term,
                            const std::string& config) {
  std::string line;
  put(line, 2, "* * *");
  put(line, 7, rightAligned(energy, 12));
  put(line, 20, rightAligned(j, 4));
  put(line, 30, term.substr(0, 2));
  put(line, 34, term.substr(2));
  put(line, 48, config);
  return line;
}

// The same designation in today's layout: "* * *" in 6-10, energy in 11-22,
// J in 24-27, term in 34-35 and 38-40, a serial number in 41-47, the ion
// label from 49, the configuration name in 55-63 and a closing "* * *".
inline std::string todaysDesignationLine(const std::string& energy, const std::string& j, const std::string& term,
                                         const std::string& config, const std::string& serial = "1",
                                         const std::string& ion = "Cu I") {
  std::string line;
  put(line, 6, "* * *");
  put(line, 11, rightAligned(energy, 12));
  put(line, 24, rightAligned(j, 4));
  put(line, 33, "(" + term.substr(0, 2) + ")");
  put(line, 38, term.substr(2));
  put(line, 41, rightAligned(serial, 7));
  put(line, 49, ion);
  put(line, 55, config);
  put(line, 68, "* * *");
  return line;
}

// A transition line: energy in 3-12 (its point, the first on the line, in
// column 9), J in 14-17, configuration number in 19-20, term in 23-24 and
// 27-29, gA in 40-48 ("E+" at 45), the number after gA in 50-54.
inline std::string transitionLine(const std::string& energy, const std::string& j, const std::string& number,
                           const std::string& term, const std::string& gA, const std::string& after) {
  std::string line;
  put(line, 3, rightAligned(energy, 10));
  put(line, 14, rightAligned(j, 4));
  put(line, 19, rightAligned(number, 2));
  put(line, 23, term.substr(0, 2));
  put(line, 27, term.substr(2));
  put(line, 40, gA);
  put(line, 50, after);
  return line;
}

// A lifetime line: "SUMFI" in 5-9, the lifetime in 48-56.
inline std::string lifetimeLine(const std::string& value) {
  std::string line = "    SUMFI";
  put(line, 48, rightAligned(value, 9));
  return line;
}

// A row of the configuration table: names in 5-11 and 35-41, "---" in 20-22.
inline std::string tableRow(const std::string& first, const std::string& second) {
  std::string line;
  put(line, 5, first);
  put(line, 20, "---");
  put(line, 35, second);
  return line;
}

inline std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace listing
