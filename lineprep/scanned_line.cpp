#include "lineprep/scanned_line.h"

#include <array>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "common/numbers.h"
#include "common/text.h"
#include "lineprep/designation.h"

namespace lineprep {
namespace {

using common::columnRangeView;
using common::columnsView;
using common::RealClass;

// Bytes with which a searched text begins, and the first dot.
constexpr auto kFirstBytes = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : std::string_view("E*SGL-.")) table[c] = true;
  return table;
}();

bool startsWith(std::string_view line, std::size_t at, std::string_view text) {
  return line.size() - at >= text.size() && std::memcmp(line.data() + at, text.data(), text.size()) == 0;
}

struct Found {
  uint16_t kinds = 0;
  bool ePlus = false, excluded = false;
  std::size_t firstEPlus = 0, firstDot = 0, firstStars = 0;  // 1-based columns, 0 when absent
};

void examineAt(std::string_view line, std::size_t i, Found& f) {
  switch (line[i]) {
    case 'E':
      if (startsWith(line, i, "E+")) {
        if (!f.ePlus) f.firstEPlus = i + 1;
        f.ePlus = true;
      } else if (startsWith(line, i, "ENERGIES IN UNITS")) {
        f.kinds |= ScannedLine::kEnergiesInUnits;
      }
      break;
    case '*':
      if (startsWith(line, i, "* * *")) {
        if (f.firstStars == 0) f.firstStars = i + 1;
        f.kinds |= ScannedLine::kStars;
      }
      break;
    case 'S':
      if (startsWith(line, i, "SUMF")) {
        f.excluded = true;
        if (startsWith(line, i, "SUMFI")) f.kinds |= ScannedLine::kSumfi;
      }
      break;
    case 'G':
      if (startsWith(line, i, "GAMIN") || startsWith(line, i, "GM*") || startsWith(line, i, "GA=")) f.excluded = true;
      break;
    case 'L':
      if (startsWith(line, i, "LAMBDA")) f.kinds |= ScannedLine::kLambda;
      break;
    case '-':
      if (startsWith(line, i, "---")) f.kinds |= ScannedLine::kDashes;
      break;
    default:  // '.'
      if (f.firstDot == 0) f.firstDot = i + 1;
      break;
  }
}

#ifdef __SSE2__
// The positions in 16 bytes that hold a first byte of a searched text (the
// dots only until the first one is known).
unsigned candidates(const char* bytes, bool wantDot) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('E')), _mm_cmpeq_epi8(v, _mm_set1_epi8('*')));
  hits = _mm_or_si128(hits, _mm_cmpeq_epi8(v, _mm_set1_epi8('S')));
  hits = _mm_or_si128(hits, _mm_cmpeq_epi8(v, _mm_set1_epi8('G')));
  hits = _mm_or_si128(hits, _mm_cmpeq_epi8(v, _mm_set1_epi8('L')));
  hits = _mm_or_si128(hits, _mm_cmpeq_epi8(v, _mm_set1_epi8('-')));
  if (wantDot) hits = _mm_or_si128(hits, _mm_cmpeq_epi8(v, _mm_set1_epi8('.')));
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}
#endif

// One pass over the line for every text the scan looks for.
Found findTexts(std::string_view line) {
  Found f;
  std::size_t i = 0;
#ifdef __SSE2__
  for (; i + 16 <= line.size(); i += 16) {
    for (unsigned hits = candidates(line.data() + i, f.firstDot == 0); hits != 0; hits &= hits - 1) {
      examineAt(line, i + static_cast<std::size_t>(__builtin_ctz(hits)), f);
    }
  }
  if (i < line.size() && line.size() >= 16) {
    // The rest: the last 16 bytes, without those looked at already.
    const std::size_t at = line.size() - 16;
    unsigned hits = candidates(line.data() + at, f.firstDot == 0) & (0xFFFFu << (i - at));
    for (; hits != 0; hits &= hits - 1) examineAt(line, at + static_cast<std::size_t>(__builtin_ctz(hits)), f);
    i = line.size();
  }
#endif
  for (; i < line.size(); ++i) {
    if (kFirstBytes[static_cast<unsigned char>(line[i])]) examineAt(line, i, f);
  }
  if (f.ePlus && !f.excluded) f.kinds |= ScannedLine::kTransition;
  return f;
}

bool readReal(std::string_view text, long double& value) {
  const common::RealParse read = common::parseReal(text, RealClass::Extended);
  value = read.value;
  return read.ok();
}

// gA in the 9 columns around "E+", the number after it in the 5 columns
// that follow (one leading blank removed).
void readGA(ScannedLine& s, int e) {
  s.gaOk = readReal(columnsView(s.text, e - 5, 9), s.gA);
  if (!s.gaOk) return;
  std::string_view after = columnsView(s.text, e + 5, 5);
  if (!after.empty() && after[0] == ' ') after.remove_prefix(1);
  long double value = 0;
  s.afterOk = readReal(after, value);
  s.after = static_cast<float>(value);
}

// The term of two pieces, packed.
void readTerm(ScannedLine& s, std::string_view parent, std::string_view own) {
  char term[8];
  // Views of absent columns may hold no pointer: copied only when not empty.
  if (!parent.empty()) std::memcpy(term, parent.data(), parent.size());
  if (!own.empty()) std::memcpy(term + parent.size(), own.data(), own.size());
  LevelIndex::packTerm(std::string_view(term, parent.size() + own.size()), s.term);
}

ScannedLine::Cut cutOf(std::string_view line, std::string_view piece) {
  if (piece.empty()) return {};
  return {static_cast<uint8_t>(piece.data() - line.data()), static_cast<uint8_t>(piece.size())};
}

// 2J+1 of the common J text: digits, or digits and "." with at most one
// decimal, or "." and one decimal (which reads as after a "0"). 2J+1 is then
// 2a+1 + b/5 for the whole part a and the decimal b; its fraction is never
// within 0.1 of a half, so the rounding of the read value gives 2a+1 plus b/5
// rounded. False for any other text.
bool commonTwoJPlusOne(std::string_view j, int32_t& twoJPlusOne) {
  if (j.size() > 4) return false;  // a J text is cut to 4 columns
  std::size_t i = 0;
  int32_t whole = 0;
  while (i < j.size() && j[i] >= '0' && j[i] <= '9') whole = whole * 10 + (j[i++] - '0');
  int32_t decimal = 0;
  if (i < j.size() && j[i] == '.') {
    ++i;
    if (i < j.size() && j[i] >= '0' && j[i] <= '9') decimal = j[i++] - '0';
  } else if (i == 0) {
    return false;
  }
  if (i != j.size()) return false;
  twoJPlusOne = 2 * whole + 1 + (decimal <= 2 ? 0 : decimal <= 7 ? 1 : 2);
  return true;
}

// J as cut, and 2J+1: leading blanks removed and a "0" put before a
// leading "." (parseTwoJPlusOne of the levels reader), rounded half to
// even where that cannot fault.
void readJ(ScannedLine& s, std::string_view cut) {
  s.jText = cutOf(s.text, cut);
  std::string_view j = common::trimLeadingBlanksView(cut);
  if (commonTwoJPlusOne(j, s.twoJPlusOne)) {
    s.jOk = true;
    return;
  }
  char jText[8] = {'0'};
  if (!j.empty() && j[0] == '.') {
    std::memcpy(jText + 1, j.data(), j.size());
    j = std::string_view(jText, j.size() + 1);
  }
  long double value = 0;
  s.jOk = readReal(j, value);
  if (!s.jOk) return;
  const long double rounded = std::rint(2.0L * value + 1.0L);
  s.twoJFaults = !(rounded >= -2147483648.0L && rounded <= 2147483647.0L);
  if (!s.twoJFaults) s.twoJPlusOne = static_cast<int32_t>(rounded);
}

void readEnergy(ScannedLine& s, std::string_view cut) {
  s.energyOk = readReal(common::trimLeadingBlanksView(cut), s.energy);
}

// The designation of a transition line, at fixed columns from its first dot.
void readOtherLevel(ScannedLine& s, int p) {
  const common::IntegerParse number =
      common::parseInteger(common::trimLeadingBlanksView(columnRangeView(s.text, p + 10, p + 11)));
  s.configNumber = static_cast<int16_t>(number.ok() ? number.value : 0);
  readTerm(s, columnRangeView(s.text, p + 14, p + 15), columnRangeView(s.text, p + 18, p + 20));
  readJ(s, columnRangeView(s.text, p + 5, p + 8));
  readEnergy(s, columnRangeView(s.text, p - 6, p + 3));
}

// The designation of a line whose first "* * *" stands in column p. Today's
// listings put a serial number and the ion label ahead of the configuration
// name and close the line with a second "* * *"; the older layout has a
// single "* * *" and the name three columns further left.
void readStarLevel(ScannedLine& s, int p) {
  const bool closedByStars = common::containsText(columnsView(s.text, p + 5, common::kTextCapacity), "* * *");
  s.configName =
      cutOf(s.text, closedByStars ? columnRangeView(s.text, p + 49, p + 57) : columnRangeView(s.text, p + 46, p + 52));
  readTerm(s, columnRangeView(s.text, p + 28, p + 29), columnRangeView(s.text, p + 32, p + 34));
  readJ(s, columnRangeView(s.text, p + 18, p + 21));
  readEnergy(s, columnRangeView(s.text, p + 5, p + 16));
}

}  // namespace

ScannedLine scanLine(std::string_view line) {
  ScannedLine s;
  s.text = line;
  const Found f = findTexts(line);
  s.kinds = f.kinds;
  s.star = static_cast<uint8_t>(f.firstStars);
  if (s.is(ScannedLine::kStars)) readStarLevel(s, s.star);
  if (s.is(ScannedLine::kTransition)) {
    readGA(s, static_cast<int>(f.firstEPlus));
    if (!s.is(ScannedLine::kStars)) readOtherLevel(s, static_cast<int>(f.firstDot));
  }
  return s;
}

}  // namespace lineprep
