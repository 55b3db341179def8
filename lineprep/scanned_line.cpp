#include "lineprep/scanned_line.h"

#include <array>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#ifdef __x86_64__
#include <immintrin.h>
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

// Examines the candidates marked in `hits` (bit k: the byte at + k).
void examineHits(std::string_view line, std::size_t at, uint32_t hits, Found& f) {
  for (; hits != 0; hits &= hits - 1) examineAt(line, at + static_cast<std::size_t>(__builtin_ctz(hits)), f);
}

void finishTexts(Found& f) {
  if (f.ePlus && !f.excluded) f.kinds |= ScannedLine::kTransition;
}

// One pass over the line for every text the scan looks for, 16 bytes at a
// time, and byte by byte where that does not serve.
Found findTextsNarrow(std::string_view line) {
  Found f;
  std::size_t i = 0;
#ifdef __SSE2__
  for (; i + 16 <= line.size(); i += 16) examineHits(line, i, candidates(line.data() + i, f.firstDot == 0), f);
  if (i < line.size() && line.size() >= 16) {
    // The rest: the last 16 bytes, without those looked at already.
    const std::size_t at = line.size() - 16;
    examineHits(line, at, candidates(line.data() + at, f.firstDot == 0) & (0xFFFFu << (i - at)), f);
    i = line.size();
  }
#endif
  for (; i < line.size(); ++i) {
    if (kFirstBytes[static_cast<unsigned char>(line[i])]) examineAt(line, i, f);
  }
  finishTexts(f);
  return f;
}

#ifdef __x86_64__
// The positions in 32 bytes that hold a first byte of a searched text (of
// the dots only the first, until one is known). A byte is one of "*-EGLS" when
// the class of its low half (by pshufb) meets that of its high half: "*"
// and "-" are 2A and 2D, "E", "G" and "L" 45, 47 and 4C, "S" 53.
__attribute__((target("avx2"))) uint32_t widerCandidates(const char* bytes, bool wantDot) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
  const __m256i byLow = _mm256_setr_epi8(0, 0, 0, 4, 0, 2, 0, 2, 0, 0, 1, 0, 2, 1, 0, 0,  //
                                         0, 0, 0, 4, 0, 2, 0, 2, 0, 0, 1, 0, 2, 1, 0, 0);
  const __m256i byHigh = _mm256_setr_epi8(0, 0, 1, 0, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
                                          0, 0, 1, 0, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i low = _mm256_shuffle_epi8(byLow, _mm256_and_si256(v, nibble));
  const __m256i high = _mm256_shuffle_epi8(byHigh, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
  uint32_t hits = ~static_cast<uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(low, high), _mm256_setzero_si256())));
  if (wantDot) {
    const auto dots = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('.'))));
    hits |= dots & (0u - dots);  // the first of them
  }
  return hits;
}

// findTextsNarrow 32 bytes at a time, for lines of at least 32.
__attribute__((target("avx2"))) Found findTextsWide(std::string_view line) {
  Found f;
  std::size_t i = 0;
  for (; i + 32 <= line.size(); i += 32) examineHits(line, i, widerCandidates(line.data() + i, f.firstDot == 0), f);
  if (i < line.size()) {
    // The rest: the last 32 bytes, without those looked at already.
    const std::size_t at = line.size() - 32;
    examineHits(line, at, widerCandidates(line.data() + at, f.firstDot == 0) & (0xFFFFFFFFu << (i - at)), f);
  }
  finishTexts(f);
  return f;
}
#endif

Found findTexts(std::string_view line, bool mayWiden) {
#ifdef __x86_64__
  static const bool wide = __builtin_cpu_supports("avx2");
  if (mayWiden && wide && line.size() >= 32) return findTextsWide(line);
#endif
  return findTextsNarrow(line);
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

// The term of two pieces of any length, packed.
[[gnu::noinline]] void readAnyTerm(ScannedLine& s, std::string_view parent, std::string_view own) {
  char term[8];
  // Views of absent columns may hold no pointer: copied only when not empty.
  if (!parent.empty()) std::memcpy(term, parent.data(), parent.size());
  if (!own.empty()) std::memcpy(term + parent.size(), own.data(), own.size());
  LevelIndex::packTerm(std::string_view(term, parent.size() + own.size()), s.term);
}

// The term of two pieces, packed: the 5 bytes of a whole one as they stand.
void readTerm(ScannedLine& s, std::string_view parent, std::string_view own) {
  if (parent.size() != 2 || own.size() != 3) return readAnyTerm(s, parent, own);
  uint16_t first = 0, second = 0;
  std::memcpy(&first, parent.data(), 2);
  std::memcpy(&second, own.data(), 2);
  s.term = first | uint64_t{second} << 16 | uint64_t{static_cast<unsigned char>(own[2])} << 32 | uint64_t{5} << 40;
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
  // Columns P-6 to P+20 hold every field; where the line holds them all,
  // a field is the plain piece of the line.
  const bool whole = p - 6 >= 1 && static_cast<std::size_t>(p + 20) <= s.text.size();
  auto field = [&](int first, int last) {
    return whole ? std::string_view(s.text.data() + (p + first - 1), static_cast<std::size_t>(last - first + 1))
                 : columnRangeView(s.text, p + first, p + last);
  };
  const common::IntegerParse number = common::parseInteger(common::trimLeadingBlanksView(field(10, 11)));
  s.configNumber = static_cast<int16_t>(number.ok() ? number.value : 0);
  readTerm(s, field(14, 15), field(18, 20));
  readJ(s, field(5, 8));
  readEnergy(s, field(-6, 3));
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

ScannedLine scanLine(std::string_view line, bool mayWiden) {
  ScannedLine s;
  s.text = line;
  const Found f = findTexts(line, mayWiden);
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
