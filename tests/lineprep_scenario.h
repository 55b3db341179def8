// The small lineprep scenario that several tests run: its parameters,
// listings and the reduced list it gives.
#pragma once

#include <string>
#include <vector>

#include "harness.h"
#include "listing_lines.h"

namespace scenario {

using listing::designationLine;
using listing::joinLines;
using listing::levelLine;
using listing::lifetimeLine;
using listing::tableRow;
using listing::transitionLine;

// ---- The shared scenario ----
//
// First group: A (3d2, 0.0), B (3d2, 1.2 experimental, 1.21 calculated),
// C (3d4s, starred, 2.0). Second group: D (3d4p, 30.0 / 30.01), E (4s4p,
// starred, 35.0), F (3d4p, 40.0 / 39.98). The reader gives 3d2 slot 1, 3d4s
// slot 2, 3d4p slot 100 and 4s4p slot 99; the table of the transitions
// listing exchanges both pairs.

inline std::vector<std::string> parLines(const std::string& minGA = "1.0E+05", const std::string& minIntensity = "0.01",
                                  const std::string& scale = "1000", const std::string& printSorting = "0") {
  return {"trans.lst", "levels.lst", "reduced.lst", minGA,   minIntensity, scale, "N", "0",
          "0",         printSorting, "1",           "0.001", "10",         "N",   ""};
}

inline std::vector<std::string> withLine(std::vector<std::string> lines, std::size_t number, const std::string& text) {
  lines.at(number - 1) = text;
  return lines;
}

inline std::string levelsFile() {
  return joinLines({
      "  RCG levels listing, first parity",
      levelLine("0.00000", "0.0000", "2.0", "3d2    ", "1S3F "),
      levelLine("1.20000", "1.2100", "4.0", "3d2    ", "1S3F "),
      levelLine("1.00000", "2.0000", "3.0", "3d4s   ", "2D3D ", true),
      "  second block (not read)",
      "  J= this line would not parse",
      "  third block",
      levelLine("30.00000", "30.0100", "3.0", "3d4p   ", "2D3F "),
      levelLine("0.00000", "35.0000", "2.0", "4s4p   ", "2S3P ", true),
      levelLine("40.00000", "39.9800", "3.0", "3d4p   ", "2D3D "),
      "  end of the third block",
      "  J= a fourth block is never read",
  });
}

inline std::vector<std::string> transitionLines() {
  return {
      "  RCG transitions listing",
      "      ENERGIES IN UNITS OF 1000 CM-1",
      "      CONFIGURATIONS",
      tableRow("3d4s   ", "4s4p   "),
      tableRow("3d2    ", "3d4p   "),
      "  end of table",
      "     E(UPPER)   J   CONF    LAMBDA     GA",
      designationLine("39.98000", "3.0", "2D3D ", "3d4p   "),
      transitionLine("2.000", "3.0", "1", "2D3D ", "2.000E+08", " 0.50"),
      transitionLine("1.210", "4.0", "2", "1S3F ", "5.000E+07", "-0.10"),
      transitionLine("0.000", "2.0", "2", "1S3F ", "5.000E+04", " 0.70"),
      lifetimeLine("4.000E-09"),
      designationLine("35.00000", "2.0", "2S3P ", "4s4p   "),
      transitionLine("0.000", "2.0", "2", "1S3F ", "1.000E+08", " 0.90"),
      transitionLine("1.210", "4.0", "2", "1S3F ", "1.000E+06", " 0.30"),
      lifetimeLine("1.000E-02"),
      designationLine("30.01000", "3.0", "2D3F ", "3d4p   "),
      transitionLine("1.210", "4.0", "2", "1S3F ", "4.000E+05", " 0.25"),
      lifetimeLine("2.000E-08"),
      // A first-group level: its transition lines number the second group.
      designationLine("2.00000", "3.0", "2D3D ", "3d4s   "),
      transitionLine("39.980", "3.0", "2", "2D3D ", "4.000E+08", " 0.50"),
  };
}

inline harness::Files scenarioFiles(const std::vector<std::string>& par = parLines(),
                             const std::vector<std::string>& transitions = transitionLines(),
                             const std::string& levels = levelsFile()) {
  return {{"lineprep.par", joinLines(par)}, {"levels.lst", levels}, {"trans.lst", joinLines(transitions)}};
}

// ---- A complete run answered N ----

// maxGA is 4.0E+08 (the dropped second line for F-C counts), so the
// intensities are gA * 1000 / 4E8: F-B 125, F-C 500, E-A 250, E-B 2.5
// (written as 3), D-B 1. The energy differences 38.8, 38.0, 35.0, 33.8 and
// 28.8 order the list; the wavelengths are 100000 over them.
inline const char* const kScenarioList =
    "     1.200 3d2  (1S)3F  4.0 -    40.000 3d4p (2D)3D  3.0   2577.320    125 ?** \n"
    "     2.000 3d4s (2D)3D  3.0 -    40.000 3d4p (2D)3D  3.0   2631.579    500   * \n"
    "     0.000 3d2  (1S)3F  2.0 -    35.000 4s4p (2S)3P  2.0   2857.143    250  *  \n"
    "     1.200 3d2  (1S)3F  4.0 -    35.000 4s4p (2S)3P  2.0   2958.580      3  *  \n"
    "     1.200 3d2  (1S)3F  4.0 -    30.000 3d4p (2D)3F  3.0   3472.222      1  ** \n";

}  // namespace scenario
