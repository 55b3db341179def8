// Rendering and reading of numbers in both real classes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

#include "common/numbers.h"
#include "number_reference.h"

using common::RealClass;

namespace {

// Checks how numbers are rendered and read by running the common functions against two kinds of
// expectation: tables of literal texts, and references built from the C library's printf and
// strtold. The tables pin padding, ties and error positions; the random tests compare many values,
// with seeds written into the code so that a failing value can be met again. The Extended
// expectations need a long double with a 64-bit significand. Near the end, referenceExtendedReal
// restates the reading rules and expectReadAsTheRulesRead holds parseReal to them. The tests share
// no changing state, so their order does not matter.
struct FixedCase {
  long double value;
  int width;
  int decimals;
  RealClass cls;
  const char* expected;
};

// The ties show the direction: 0.25 with one decimal gives 0.3 and 2.5 with none gives 3, where
// half to even would give 0.2 and 2. The width is a minimum, so 123456.5 takes its 8 characters in
// a field of 6, and a negative value that rounds to zero keeps its sign.
TEST(FormatFixed, RendersWithExactDigitsAndRoundsTiesAwayFromZero) {
  // In the short class 123456789.123 keeps 11 digits, 123456789.12, and the other two of the four
  // decimals are zeros. The 0.5 row checks a carry in front of the first digit: no digit is kept,
  // yet the result is 1.
  const FixedCase cases[] = {
      {1234.5L, 10, 3, RealClass::Extended, "  1234.500"},
      {-0.0004L, 8, 3, RealClass::Extended, "  -0.000"},
      {0.25L, 5, 1, RealClass::Extended, "  0.3"},
      {0.04L, 5, 0, RealClass::Extended, "    0"},
      {2.5L, 4, 0, RealClass::Extended, "   3"},
      {-2.5L, 4, 0, RealClass::Extended, "  -3"},
      {0.125L, 6, 2, RealClass::Extended, "  0.13"},
      {123456.5L, 6, 1, RealClass::Extended, "123456.5"},
      {123456789.123, 16, 4, RealClass::Short, "  123456789.1200"},
      {-0.0L, 6, 3, RealClass::Extended, "-0.000"},
      {0.0L, 0, 0, RealClass::Short, "0"},
      {0.5L, 0, 0, RealClass::Extended, "1"},
      {9.96L, 5, 1, RealClass::Extended, " 10.0"},
      {12345.0f * 1000.0L, 12, 3, RealClass::Extended, "12345000.000"},
      // float 12.345 is 12.3450002670288...; times 1000 keeps those digits.
      {static_cast<long double>(12.345f) * 1000.0L, 12, 3, RealClass::Extended, "   12345.000"},
      {static_cast<long double>(0.1f), 0, 12, RealClass::Extended, "0.100000001490"},
      // 12 decimals requested in the short class show 11.
      {1.0 / 3.0, 0, 12, RealClass::Short, "0.33333333333"},
  };
  for (const auto& c : cases) {
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
    EXPECT_EQ(common::formatFixed(c.value, c.width, c.decimals, c.cls), c.expected)
        << "value " << static_cast<double>(c.value) << " width " << c.width << " decimals " << c.decimals;
  }
}

// The first 18 digits of 2^60 are 115292150460684697 and the next is 6, so the last kept digit
// goes up to 8 and a zero fills the units place.
TEST(FormatFixed, ExtendedClassUsesEighteenDigitsAndScientificFromE36) {
  // 2^60 = 1152921504606846976 has 19 digits: the 18-digit form rounds it.
  EXPECT_EQ(common::formatFixed(std::ldexp(1.0L, 60), 0, 0, RealClass::Extended), "1152921504606846980");
  // From 1e36 on the requested 2 decimals no longer count: all 18 digits appear with a four-digit
  // exponent, and the blank in front is the place of the sign.
  EXPECT_EQ(common::formatFixed(1e36L, 0, 2, RealClass::Extended), " 1.00000000000000000E+0036");
  // Infinities and not-a-number values are padded like numbers: INF gets three blanks in a field
  // of 6, while -INF in a field of 0 gets none.
  EXPECT_EQ(common::formatFixed(std::numeric_limits<long double>::infinity(), 6, 2, RealClass::Extended), "   INF");
  EXPECT_EQ(common::formatFixed(-std::numeric_limits<long double>::infinity(), 0, 2, RealClass::Extended), "-INF");
  EXPECT_EQ(common::formatFixed(std::nanl(""), 4, 2, RealClass::Extended), " NAN");
}

// This rounding to 18 digits comes before the rounding of the kept decimals and follows another
// rule: half to even here, half away from zero there.
TEST(FormatFixed, TieOnTheEighteenthDigitGoesToEven) {
  // 19-digit integers ending in 5 that fit the 64-bit significand exactly.
  const long double tie = 1234567890123456785.0L;
  // The 18 digits end in 8, which is even, so the 5 after them is dropped.
  EXPECT_EQ(common::formatFixed(tie, 0, 0, RealClass::Extended), "1234567890123456780");
  const long double tieUp = 1234567890123456775.0L;
  // Here the 18 digits end in 7, which is odd, so the 5 raises it to 8 and the text equals that of
  // the value ten higher.
  EXPECT_EQ(common::formatFixed(tieUp, 0, 0, RealClass::Extended), "1234567890123456780");
}

// The digits are what the width leaves after the fixed parts. Extended spends 8 characters on
// sign, point, E, exponent sign and four exponent digits, so width 10 shows 2 digits; Short spends
// 6 and shows 4. Two digits are the least: width 9 in Extended still gives 10 characters. A carry
// moves the exponent, as when 9.99996 becomes 1.000E+01.
TEST(FormatScientific, DigitCountFollowsWidth) {
  struct Case {
    long double value;
    int width;
    RealClass cls;
    const char* expected;
  };
  const Case cases[] = {
      {1234.5L, 10, RealClass::Extended, " 1.2E+0003"},
      {1234.5L, 10, RealClass::Short, " 1.235E+03"},
      {-1234.5L, 12, RealClass::Extended, "-1.235E+0003"},
      {0.0L, 10, RealClass::Extended, " 0.0E+0000"},
      {0.0L, 10, RealClass::Short, " 0.000E+00"},
      {9.99996, 10, RealClass::Short, " 1.000E+01"},
      {9e31f, 9, RealClass::Extended, " 9.0E+0031"},
      {1.5e-7L, 16, RealClass::Extended, " 1.5000000E-0007"},
      {1e20f, 10, RealClass::Extended, " 1.0E+0020"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(common::formatScientific(c.value, c.width, c.cls), c.expected) << "width " << c.width;
  }
}

// Numbers and texts follow the same rule: blanks go on the left up to the width, and a longer text
// comes out whole.
TEST(FormatInteger, PadsAndNeverCuts) {
  EXPECT_EQ(common::formatInteger(0, 3), "  0");
  EXPECT_EQ(common::formatInteger(-42, 2), "-42");
  EXPECT_EQ(common::formatInteger(1234, 0), "1234");
  EXPECT_EQ(common::formatText("ab", 4), "  ab");
  EXPECT_EQ(common::formatText("abcdef", 4), "abcdef");
}

// errorPos is 0 for success and otherwise counts characters from 1. A text that ends too early is
// reported one past its end, so "-" gives 2 and the empty text 1. An exponent that is itself too
// large is reported where it starts (3 for "1e64"), but a well-formed number whose value is out of
// range one past the end (5 for "1e63").
TEST(ParseReal, ReadsAndReportsErrorPositions) {
  struct Case {
    const char* text;
    RealClass cls;
    int errorPos;
    long double value;
  };
  const Case cases[] = {
      {"  12.5", RealClass::Extended, 0, 12.5L},
      {"1e3", RealClass::Extended, 0, 1000.0L},
      {"12.5 ", RealClass::Extended, 5, 0},
      {"1,5", RealClass::Extended, 2, 0},
      {"1.5D+03", RealClass::Extended, 4, 0},
      {"-", RealClass::Extended, 2, 0},
      {"", RealClass::Extended, 1, 0},
      {"\t1", RealClass::Extended, 1, 0},
      {".", RealClass::Extended, 0, 0},
      {"-.", RealClass::Short, 0, 0},
      {"+.5", RealClass::Short, 0, 0.5L},
      {"   ", RealClass::Short, 4, 0},
      {"1e64", RealClass::Short, 3, 0},
      {"1e63", RealClass::Short, 5, 0},  // beyond the 48-bit range
      {"1e-63", RealClass::Short, 0, 0},  // below the smallest magnitude
      {"1e38", RealClass::Short, 0, 1e38},
      {"1e4998", RealClass::Extended, 7, 0},
      {"1e-4999", RealClass::Extended, 3, 0},
      {"2E", RealClass::Extended, 3, 0},
      {"E5", RealClass::Extended, 1, 0},
  };
  for (const auto& c : cases) {
    const auto parsed = common::parseReal(c.text, c.cls);
    EXPECT_EQ(parsed.errorPos, c.errorPos) << '"' << c.text << '"';
    // The value is compared only after a successful read, so the zeros in the failing rows check
    // nothing.
    if (c.errorPos == 0) {
      // The row holds a long double, so for the short class it is first narrowed to a double;
      // otherwise a literal with more bits than a double could not match.
      const long double expected = c.cls == RealClass::Short ? static_cast<long double>(static_cast<double>(c.value)) : c.value;
      EXPECT_EQ(parsed.value, expected) << '"' << c.text << '"';
    }
  }
}

// A leading $ switches to hexadecimal: $1F is 1 * 16 + 15 = 31. As with reals, a sign or a $ with
// nothing after it fails one past the end.
TEST(ParseInteger, ReadsDecimalAndHexAndReportsErrors) {
  struct Case {
    const char* text;
    int errorPos;
    int32_t value;
  };
  const Case cases[] = {
      {"  42", 0, 42},   {"+7", 0, 7},     {"$1F", 0, 31},       {"42 ", 3, 0},
      {"4.0", 2, 0},     {"", 1, 0},       {"-2147483648", 0, INT32_MIN},
      {"-", 2, 0},       {"$", 2, 0},      {"259", 0, 259},
  };
  for (const auto& c : cases) {
    const auto parsed = common::parseInteger(c.text);
    EXPECT_EQ(parsed.errorPos, c.errorPos) << '"' << c.text << '"';
    // Unlike the test of reals, this compares the value after a failure too, so a failed read must
    // leave 0.
    EXPECT_EQ(parsed.value, c.value) << '"' << c.text << '"';
  }
  // One beyond each end of the 32-bit range must fail; the table above shows that -2147483648
  // itself is still read.
  EXPECT_FALSE(common::parseInteger("2147483648").ok());
  EXPECT_FALSE(common::parseInteger("-2147483649").ok());
}

// The two classes differ only on ties: 2.5 gives 2 in Extended and 3 in Short, while 3.5 in
// Extended gives 4 because 4 is the even neighbour.
TEST(RoundToInteger, ExtendedHalfToEvenShortHalfAwayFromZero) {
  EXPECT_EQ(common::roundToInteger(2.5L, RealClass::Extended), 2);
  EXPECT_EQ(common::roundToInteger(3.5L, RealClass::Extended), 4);
  EXPECT_EQ(common::roundToInteger(-2.5L, RealClass::Extended), -2);
  EXPECT_EQ(common::roundToInteger(2.5L, RealClass::Short), 3);
  EXPECT_EQ(common::roundToInteger(-2.5L, RealClass::Short), -3);
  // Truncation drops the fraction towards zero, so -2.9 gives -2 and not -3; it takes no class
  // because no tie can arise.
  EXPECT_EQ(common::truncateToInteger(-2.9L), -2);
  // The range is judged after rounding: 2147483647.4 lies above the largest 32-bit integer but
  // rounds to it and is accepted.
  EXPECT_EQ(common::roundToInteger(2147483647.4L, RealClass::Short), 2147483647);
}

// Each statement ends the process, so EXPECT_EXIT runs it in a child and checks the exit code; the
// empty pattern accepts any error text. GoogleTest runs suites whose names end in DeathTest before
// the others.
TEST(RoundToIntegerDeathTest, OutsideTheRangeIsFault207) {
  EXPECT_EXIT(common::roundToInteger(3e9L, RealClass::Short), testing::ExitedWithCode(207),
              "");
  // 1e39 is above the largest float, about 3.4e38, and toFloat ends the program instead of
  // returning infinity. shortResult below treats the same magnitude in the same way.
  EXPECT_EXIT(common::toFloat(1e39L), testing::ExitedWithCode(205), "");
  EXPECT_EXIT(common::shortDivide(1.0, 0.0), testing::ExitedWithCode(200), "");
  EXPECT_EXIT(common::shortResult(1e39), testing::ExitedWithCode(205), "");
}

// Results that are too small are no fault: 1e-39 quietly becomes zero, whereas 1e39 ends the
// program in the test above.
TEST(ShortResult, TinyResultsBecomeZero) {
  EXPECT_EQ(common::shortResult(1e-39), 0.0);
  EXPECT_EQ(common::shortResult(-2.5), -2.5);
}

}  // namespace

namespace {

// The C library's printf generates correctly rounded digits (ties to even
// in the default rounding mode): the 18 digits of the extended class must
// agree with it for every value, far exponents included.
TEST(FormatScientific, EighteenDigitsAgreeWithCorrectlyRoundedExpansion) {
  std::mt19937_64 random(2024);
  for (int i = 0; i < 20000; ++i) {
    // Dividing 64 random bits by 2^64 and adding 0.5 gives a mantissa between 0.5 and 1.5 that
    // uses the whole significand of a long double.
    const long double mantissa = static_cast<long double>(random()) / 18446744073709551616.0L + 0.5L;
    const int exponent = static_cast<int>(random() % 2000) - 1000;
    long double value = std::ldexp(mantissa, exponent);
    if (i % 2) value = -value;
    char expected[64];
    // One digit before the point and 17 after it make the 18 digits of the extended class; the L
    // is required because the argument is a long double.
    std::snprintf(expected, sizeof expected, "%.17LE", value);
    // Width 26 is exactly what 18 digits need: sign, 18 digits, point, E, exponent sign and four
    // exponent digits.
    std::string text = common::formatScientific(value, 26, common::RealClass::Extended);
    // " 1.23...E+0012" against "1.23...E+12": sign, digits, exponent.
    const std::string printed = expected;
    const std::size_t e = printed.find('E');
    // Exponents are compared as integers because printf pads them to two digits and
    // formatScientific to four: E+12 and E+0012 both read as 12.
    const int printedExponent = std::stoi(printed.substr(e + 1));
    ASSERT_EQ(text.size(), 26u);
    const std::size_t ours = text.find('E');
    ASSERT_EQ(text[0], value < 0 ? '-' : ' ') << printed;
    // formatScientific puts a blank where a minus would stand and printf puts nothing, so the
    // first character is skipped in ours each time but in the printed text only for negative
    // values.
    ASSERT_EQ(text.substr(1, ours - 1), printed.substr(value < 0 ? 1 : 0, e - (value < 0 ? 1 : 0))) << printed;
    ASSERT_EQ(std::stoi(text.substr(ours + 1)), printedExponent) << printed;
  }
}

// The short class cuts its 12 digits and rounds the 11 shown half up.
TEST(FormatScientific, ShortClassCutsTwelveDigitsThenRoundsEleven) {
  std::mt19937_64 random(77);
  for (int i = 0; i < 20000; ++i) {
    // The shift leaves 53 random bits, as many as a double holds. Exponents from -100 to 99 keep
    // the values roughly between 1e-31 and 1e30, within two exponent digits.
    const double value = std::ldexp(static_cast<double>(random() >> 11) / 9007199254740992.0 + 0.5,
                                    static_cast<int>(random() % 200) - 100);
    char wide[96];
    // With 60 decimals printed, the rounding happens far behind the twelfth digit, so taking the
    // first 12 characters cuts the expansion instead of rounding it.
    std::snprintf(wide, sizeof wide, "%.60e", value);
    std::string digits = std::string(1, wide[0]) + std::string(wide + 2, 11);  // 12 digits, cut
    int exponent = std::stoi(std::string(std::strchr(wide, 'e') + 1));
    std::string kept = digits.substr(0, 11);
    // Cutting first matters: if the twelfth digit is 4 and nines follow, it stays 4 and the
    // eleventh is left alone. Rounding to 12 digits first would make it 5 and raise the eleventh.
    if (digits[11] >= '5') {
      int at = 10;
      while (at >= 0 && kept[static_cast<std::size_t>(at)] == '9') kept[static_cast<std::size_t>(at--)] = '0';
      // All 11 digits were nines, so the carry leaves the front: 9.9999999999 becomes 1.0000000000
      // with the exponent one higher.
      if (at < 0) {
        kept = "10000000000";
        ++exponent;
      } else {
        ++kept[static_cast<std::size_t>(at)];
      }
    }
    char expected[40];
    std::snprintf(expected, sizeof expected, " %c.%sE%c%02d", kept[0], kept.substr(1).c_str(), exponent < 0 ? '-' : '+',
                  std::abs(exponent));
    // Width 17 shows exactly 11 digits: blank, digits, point, E, exponent sign and two exponent
    // digits.
    ASSERT_EQ(common::formatScientific(value, 17, common::RealClass::Short), expected) << wide;
  }
}

}  // namespace

namespace {

TEST(FormatFixed, AgreesWithCorrectlyRoundedDigitsNearTheTiesOfTheKeptDigits) {
  // Extended values within a few units of the last place of a tie of the
  // kept decimals, where the 18-digit rounding decides the last digit.
  std::mt19937_64 random(17);
  for (int i = 0; i < 200000; ++i) {
    const int decimals = static_cast<int>(random() % 6);
    // The remainder is taken before the shift, so an 11-digit number loses 0 to 35 bits; this
    // mixes long whole parts with short ones.
    const long double whole = static_cast<long double>(random() % 100000000000ull >> (random() % 36));
    // This lands on or beside a tie: whole 12 with 2 decimals gives 12.5 / 100 = 0.125, halfway
    // between 0.12 and 0.13.
    long double value = (whole + 0.5L) / std::pow(10.0L, decimals);
    // Moves the value by up to 3 neighbouring long doubles, down for a negative step and up for a
    // positive one; step 0 leaves it as computed.
    for (int step = static_cast<int>(random() % 7) - 3; step != 0; step += step < 0 ? 1 : -1) {
      value = std::nextafter(value, step < 0 ? 0.0L : INFINITY);
    }
    if (i % 2) value = -value;
    // The width is 0 because fixedFromPrintf does not pad.
    ASSERT_EQ(common::formatFixed(value, 0, decimals, RealClass::Extended), test::fixedFromPrintf(value, decimals))
        << static_cast<double>(value) << " decimals " << decimals;
  }
}

TEST(FormatFixed, AgreesWithCorrectlyRoundedDigitsInTheRangeOfTheFiles) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 200000; ++i) {
    // Magnitudes run from 1e-14 to 1e20. Together with the scaling below they stay under 1e36,
    // where formatFixed changes to the scientific form that fixedFromPrintf does not produce.
    const double magnitude = std::pow(10.0, unit(random) * 34.0 - 14.0);
    long double value = 0;
    // The kind of value, the sign and the number of decimals follow i modulo 4, 3 and 5. These
    // have no common factor, so every combination comes up within 60 rounds.
    switch (i % 4) {
      case 0: value = static_cast<float>(magnitude); break;                       // a 32-bit field
      // The float is widened before multiplying, so the product is exact; multiplying in float
      // would round it first.
      case 1: value = static_cast<long double>(static_cast<float>(magnitude)) * 1000.0L; break;
      case 2: value = 100000.0L / static_cast<long double>(static_cast<float>(magnitude)); break;
      default: value = std::ldexp(static_cast<long double>(random()), static_cast<int>(random() % 120) - 100);
    }
    if (i % 3 == 0) value = -value;
    const int decimals = static_cast<int>(i % 5);
    ASSERT_EQ(common::formatFixed(value, 0, decimals, RealClass::Extended), test::fixedFromPrintf(value, decimals))
        << static_cast<double>(value) << " decimals " << decimals;
  }
  // Exact ties of the 18th digit and of the kept decimals.
  for (long double value : {1152921504606846975.0L, 0.125L, 2.5L, 1e17L + 0.5L, 999999999999999999.5L, 0.0049999L}) {
    // In 999999999999999999.5 a 5 follows 18 nines: the last nine is odd, so the tie goes up and
    // the carry runs through all digits to 1 with 18 zeros.
    for (int decimals = 0; decimals <= 3; ++decimals) {
      EXPECT_EQ(common::formatFixed(value, 0, decimals, RealClass::Extended), test::fixedFromPrintf(value, decimals));
    }
  }
}

// The fields of lineprep's line lists, through both writers: energies
// times 1000 and their differences with 3 decimals, wavelengths 100000 / gap
// with 3 decimals, strengths with none; on and around the ties of the kept
// digits, where the fast paths hand over to the exact ones.
TEST(FormatFixed, LineListFieldsAgreeWithCorrectlyRoundedDigits) {
  std::mt19937_64 random(23);
  auto energy = [&] {
    const float e = static_cast<float>(static_cast<double>(random() % 400000000) / 1000000.0);
    // About one energy in eight is moved close to half a thousandth: 12.3456 is cut to 12.345 and
    // becomes about 12.3455.
    return random() % 8 == 0 ? static_cast<float>(static_cast<long long>(e * 1000.0f)) / 1000.0f + 0.0005f : e;
  };
  // Holds appendFixed and putFixed to the same expected text. A failing ASSERT leaves only this
  // lambda, so the loop goes on with the next field.
  auto check = [](long double value, int width, int decimals) {
    std::string expected = test::fixedFromPrintf(value, decimals);
    // The reference is not padded, so blanks are added here; a text longer than the width stays
    // whole.
    if (static_cast<int>(expected.size()) < width) expected.insert(0, width - expected.size(), ' ');
    // The # in front shows that appendFixed adds to what the string already holds and, in the
    // buffer below, that putFixed writes nothing before its start.
    std::string appended = "#";
    common::appendFixed(appended, value, width, decimals, RealClass::Extended);
    // 13 is the largest width passed to check, and the extra character holds the #. A call with a
    // wider field needs a larger buffer here.
    char buffer[common::fieldRoom(13) + 1] = {'#'};
    char* end = common::putFixed(buffer + 1, value, width, decimals, RealClass::Extended);
    ASSERT_EQ(appended, "#" + expected) << static_cast<double>(value) << " decimals " << decimals;
    ASSERT_EQ(std::string(buffer, end), "#" + expected) << static_cast<double>(value) << " decimals " << decimals;
  };
  for (int i = 0; i < 200000; ++i) {
    const float upper = energy(), lower = energy();
    const long double difference = std::fabs(static_cast<long double>(upper)) * 1000.0L -
                                   std::fabs(static_cast<long double>(lower)) * 1000.0L;
    check(difference, 13, 3);
    check(static_cast<long double>(upper) * 1000.0L, 12, 3);
    // Equal energies have no gap and would divide by zero. The gap is taken in long double, as a
    // float subtraction could round it.
    if (upper != lower) check(100000.0L / std::fabs(static_cast<long double>(upper) - lower), 11, 3);
    // A wavelength a few units of the last place from a tie of its thousandths.
    long double wavelength = (static_cast<long double>(random() % 100000000) + 0.5L) / 1000.0L;
    for (int step = static_cast<int>(random() % 9) - 4; step != 0; step += step < 0 ? 1 : -1) {
      wavelength = std::nextafter(wavelength, step < 0 ? 0.0L : INFINITY);
    }
    check(wavelength, 11, 3);
    // Strengths: whole halves and their float neighbours, and intensities.
    const float half = static_cast<float>(random() % 20000000) / 2.0f;
    check(half, 7, 0);
    check(std::nextafter(half, (random() % 2) ? INFINITY : 0.0f), 6, 0);
    // Scaling a 24-bit whole number by 2^-50 to 2^9 covers strengths from ones that show as 0 up
    // to about 8.6e9.
    check(std::ldexp(static_cast<float>(random() % 16777216), static_cast<int>(random() % 60) - 50), 7, 0);
  }
}

TEST(FormatFixed, DifferencesOfFloatFieldsPutAsTheirLongDoubleValues) {
  // Energies as the files hold them and every kind of bit pattern: equal,
  // zero, subnormal and far apart values, negative ones and non-finite ones.
  std::mt19937_64 random(31);
  auto anyFloat = [&] {
    const uint32_t bits = static_cast<uint32_t>(random());
    float value = 0;
    // Copying the bits gives a float of any pattern without a conversion that would change it.
    std::memcpy(&value, &bits, sizeof value);
    return value;
  };
  auto energy = [&] { return static_cast<float>(static_cast<double>(random() % 400000000) / 1000000.0); };
  for (int i = 0; i < 1000000; ++i) {
    float a = energy(), b = energy();
    // Case 0 keeps two ordinary energies. The others force equal values, arbitrary bit patterns, a
    // pair that differs by a power of two, and a second value that is zero or the next float
    // towards zero.
    switch (i % 5) {
      case 1: b = a; break;
      case 2: a = anyFloat(), b = anyFloat(); break;
      case 3: a = std::fabs(anyFloat()), b = std::ldexp(a, static_cast<int>(random() % 60) - 30); break;
      case 4: b = random() % 2 ? 0.0f : std::nextafter(a, 0.0f); break;
      default: break;
    }
    const uint32_t factor = i % 7 == 0 ? 1 : 1000;
    const int decimals = i % 4 == 0 ? 0 : 3;
    char expected[common::fieldRoom(60)];
    char got[common::fieldRoom(60)];
    // Both products are exact in long double, so the subtraction rounds once; putFixedDifference
    // must give the digits of that rounded result.
    const long double value = static_cast<long double>(a) * factor - static_cast<long double>(b) * factor;
    const std::string want(expected, common::putFixed(expected, value, 13, decimals, RealClass::Extended));
    // Texts are compared rather than values, so that not-a-number results can match as well.
    ASSERT_EQ(std::string(got, common::putFixedDifference(got, a, b, factor, 13, decimals, RealClass::Extended)), want)
        << static_cast<double>(a) << " - " << static_cast<double>(b) << " x " << factor;
  }
}

TEST(FormatFixed, FloatFieldsPutAsTheirLongDoubleValues) {
  // Every kind of 32-bit value: all exponents, subnormals, zeros of both
  // signs, infinities and not-a-number values, halves of the last decimal,
  // large whole values; up to 11 decimals.
  std::mt19937_64 random(29);
  for (int i = 0; i < 1000000; ++i) {
    const uint32_t bits = static_cast<uint32_t>(random());
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    // Every fourth value is a tie or next to one: 12.5 divided by 1, 10 or 100 gives 12.5, 1.25 or
    // 0.125.
    if (i % 4 == 0) value = (static_cast<float>(random() % 2000000) + 0.5f) / std::pow(10.0f, static_cast<float>(i % 3));
    // Shifting 64 random bits by 0 to 63 places gives whole numbers of every size up to 2^64.
    if (i % 8 == 1) value = static_cast<float>(random() >> (random() % 64));
    const int decimals = static_cast<int>(random() % (i % 2 == 0 ? 5 : 12));
    const int width = static_cast<int>(random() % 14);
    char fromFloat[common::fieldRoom(40)];
    char fromLongDouble[common::fieldRoom(40)];
    // The cast sends the value through putFixed as a long double, while the call below passes the
    // float itself; the two texts must be equal.
    const std::string expected(fromLongDouble, common::putFixed(fromLongDouble, static_cast<long double>(value), width, decimals, RealClass::Extended));
    ASSERT_EQ(std::string(fromFloat, common::putFixed(fromFloat, value, width, decimals, RealClass::Extended)), expected)
        << "bits " << bits << " decimals " << decimals;
  }
}

}  // namespace

namespace {

TEST(ParseReal, ExtendedValuesAreTheCorrectlyRoundedOnes) {
  // Numbers as the listings print them, and longer digit strings around the
  // 19-digit and 10^27 limits: every value equals the C library's correctly
  // rounded one, negative zero included.
  std::mt19937_64 random(5);
  const char* forms[] = {"%.3E", "%.4f", "%.2f", "%.5f", "%.18E", "%.19f", "%.25E", "%.0f"};
  for (int i = 0; i < 200000; ++i) {
    const double magnitude = std::pow(10.0, std::uniform_real_distribution<double>(-30.0, 30.0)(random));
    char text[96];
    std::snprintf(text, sizeof text, forms[i % 8], i % 2 ? -magnitude : magnitude);
    std::string number = text;
    if (i % 5 == 0) number = "  " + number;
    // Erases the first digit, so that 0.37 becomes .37 and 1.234E+05 becomes .234E+05. Texts
    // without a point are left alone, because a single digit would leave no number.
    if (i % 7 == 0 && number.find('.') != std::string::npos) number.erase(number.find_first_not_of(" -"), 1);
    const auto read = common::parseReal(number, RealClass::Extended);
    ASSERT_TRUE(read.ok()) << number;
    const long double expected = std::strtold(number.c_str(), nullptr);
    // The sign is compared separately because -0 and 0 are equal as values.
    ASSERT_TRUE(read.value == expected && std::signbit(read.value) == std::signbit(expected)) << number;
  }
  for (const char* zero : {"-0", "-0.000", "-.", "-0E+12", "0.0"}) {
    const auto read = common::parseReal(zero, RealClass::Extended);
    EXPECT_TRUE(read.ok() && read.value == 0 && std::signbit(read.value) == (zero[0] == '-')) << zero;
  }
}

// The reading of a real as the rules state it, the value by strtold: a
// reference for texts of every shape.
common::RealParse referenceExtendedReal(const std::string& t) {
  // Past the end this is false, which also ends the digit loops below.
  auto digit = [&](std::size_t i) { return i < t.size() && t[i] >= '0' && t[i] <= '9'; };
  // Returned for every error with its value untouched; the comparison later checks that value too,
  // so parseReal must leave the same one.
  common::RealParse failed;
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  std::string number;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) number += t[i++];
  std::string mantissa;
  while (digit(i)) mantissa += t[i++];
  if (i < t.size() && t[i] == '.') {
    mantissa += t[i++];
    while (digit(i)) mantissa += t[i++];
  }
  // Neither a digit nor a point was found: "-" fails at 2 and "E5" at 1.
  if (mantissa.empty()) {
    failed.errorPos = static_cast<int>(i) + 1;
    return failed;
  }
  // A point alone counts as zero, but strtold would not read it, so a 0 replaces it. The sign is
  // already in number, and "-." becomes -0.
  number += mantissa == "." ? "0" : mantissa;
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
    const std::size_t exponentStart = ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    long long exponent = 0;
    const std::size_t first = i;
    while (digit(i)) exponent = exponent * 10 + (t[i++] - '0');
    if (i == first) {
      failed.errorPos = static_cast<int>(i) + 1;
      return failed;
    }
    // The limit applies to the exponent as written, whatever its sign or the mantissa: 0E4999
    // fails although its value would be zero, and 1e-4999 fails at position 3.
    if (exponent > 4998) {  // the error stands at the exponent
      failed.errorPos = static_cast<int>(exponentStart) + 1;
      return failed;
    }
    number += "e" + std::string(negative ? "-" : "") + std::to_string(exponent);
  }
  // Checked after the exponent, so a faulty exponent is reported before anything that follows it.
  if (i != t.size()) {
    failed.errorPos = static_cast<int>(i) + 1;
    return failed;
  }
  common::RealParse read;
  read.value = std::strtold(number.c_str(), nullptr);
  // Within the exponent limit a value can still overflow: 1e4998 becomes infinite and fails one
  // past the end, at 7. Values too small are no error.
  if (std::isinf(read.value)) failed.errorPos = static_cast<int>(t.size()) + 1;
  return std::isinf(read.value) ? failed : read;
}

// A failing ASSERT returns only from this function, not from the calling test, so both tests call
// it as their last step.
void expectReadAsTheRulesRead(const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    const common::RealParse read = common::parseReal(text, RealClass::Extended);
    const common::RealParse expected = referenceExtendedReal(text);
    ASSERT_EQ(read.errorPos, expected.errorPos) << '"' << text << '"';
    ASSERT_TRUE(read.value == expected.value && std::signbit(read.value) == std::signbit(expected.value))
        << '"' << text << '"';
  }
}

TEST(ParseReal, ExtendedAgreesWithTheRulesOnTextsOfEveryShape) {
  // Short texts drawn from the characters of numbers, and long digit
  // strings around the limits of the common path (19 digits, a scale of 27,
  // leading zeros, exponents of 4 and 5 digits).
  std::vector<std::string> texts = {"0E9999", "0E4999",  "0E4998", "1E+",     "1E+00001", "1..2", "1.2.3",
                                    "+-1",    "-0E-0",   ".E1",    "1.E1",    "9.999E+27",
                                    "00000000000000000001.5",      "0.000000000000000000000000001",
                                    "1234567890123456789",         "12345678901234567890", "1234567890.123456789",
                                    "1E27",   "1E28",    "1E-27",  "1E-28",   "4.5E-4951", "1.2E4932"};
  const std::string alphabet = "0123456789.Ee+- ";
  std::mt19937 random(17);
  // Lengths of 1 to 9 characters give many malformed texts, which exercise the error positions,
  // and keep the exponent far from overflowing the reference's long long.
  for (int k = 0; k < 300000; ++k) {
    std::string text(1 + random() % 9, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    texts.push_back(text);
  }
  expectReadAsTheRulesRead(texts);
}

TEST(ParseReal, PrintedFormsAgreeWithTheRules) {
  // The 9-character form of the listings' gA ("d.dddE+dd") and the short
  // fixed forms of the energies and of the number after gA, with every
  // byte in every place ("$", a hexadecimal exponent, aside: the reference
  // reads none), and every exponent up to the reach of the exact powers
  // and beyond, zero mantissas included.
  std::vector<std::string> texts;
  for (const std::string base : {"9.355E+02", "1.000E-05", "0.000E+99", "4.321E-27", "-0.73", "0.37", "8.224",
                                 "-1234.56", "12345.67", ".5", "5.", "-.", "-.1", "1.2"}) {
    // Replaces one character at a time by each byte value, so a shortcut that takes a form by its
    // length or by a few places has to notice a wrong byte anywhere.
    for (std::size_t at = 0; at < base.size(); ++at) {
      for (int byte = 1; byte < 256; ++byte) {
        if (byte == '$') continue;
        std::string text = base;
        text[at] = static_cast<char>(byte);
        texts.push_back(text);
      }
    }
  }
  char text[16];
  for (int exponent = -99; exponent <= 99; ++exponent) {
    for (const char* mantissa : {"1.234", "9.999", "0.000", "0.001", "5.000"}) {
      // The sign is printed apart from the number so that the zero padding applies to the digits:
      // -5 gives E-05, where %02d alone would print -5.
      std::snprintf(text, sizeof text, "%sE%c%02d", mantissa, exponent < 0 ? '-' : '+', std::abs(exponent));
      texts.push_back(text);
    }
  }
  expectReadAsTheRulesRead(texts);
}

}  // namespace
