// transmerge's own field reading and writing against the shared number
// routines: for every text and value, the same result to the last bit and
// the last character.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/numbers.h"
#include "transmerge/fields.h"

namespace {

using common::RealClass;

std::string describe(long double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.25Lg", value);
  return text;
}

// Same value and the same sign of zero (no text reads as NAN).
void expectSameReal(std::string_view text) {
  long double fast = 1;
  const bool fastOk = transmerge::readReal(text, fast);
  const common::RealParse shared = common::parseReal(text, RealClass::Extended);
  ASSERT_EQ(fastOk, shared.ok()) << "«" << text << "»";
  if (!fastOk) return;
  ASSERT_TRUE(fast == shared.value && std::signbit(fast) == std::signbit(shared.value))
      << "«" << text << "» " << describe(fast) << " against " << describe(shared.value);
  ASSERT_EQ(static_cast<float>(fast), static_cast<float>(shared.value)) << "«" << text << "»";
}

void expectSameInteger(std::string_view text) {
  int32_t fast = 7;
  const bool fastOk = transmerge::readInteger(text, fast);
  const common::IntegerParse shared = common::parseInteger(text);
  ASSERT_EQ(fastOk, shared.ok()) << "«" << text << "»";
  if (fastOk) {
    ASSERT_EQ(fast, shared.value) << "«" << text << "»";
  }
}

void expectSameFixed(float value, int width, int decimals) {
  std::string fast = "$";
  transmerge::appendFixed(fast, value, width, decimals);
  const std::string shared = "$" + common::formatFixed(value, width, decimals, RealClass::Extended);
  ASSERT_EQ(fast, shared) << describe(value) << " width " << width << " decimals " << decimals;
}

std::string digits(std::mt19937_64& random, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>('0' + random() % 10);
  return text;
}

// Texts in the forms the fields hold and around them: blanks, signs, up to
// 22 digits with or without a point, and now and then an exponent or a
// character that does not belong.
std::string randomNumberText(std::mt19937_64& random) {
  std::string text(random() % 3, ' ');
  const int sign = static_cast<int>(random() % 4);
  if (sign == 1) text += '-';
  if (sign == 2) text += '+';
  const int whole = static_cast<int>(random() % 12);
  text += digits(random, whole);
  if (random() % 4 != 0) {
    text += '.';
    text += digits(random, static_cast<int>(random() % (23 - whole)));
  }
  switch (random() % 16) {
    case 0: text += "E" + std::to_string(static_cast<int>(random() % 80) - 40); break;
    case 1: text += ' '; break;
    case 2: text.insert(random() % (text.size() + 1), 1, "x.,$-"[random() % 5]); break;
    default: break;
  }
  return text;
}

TEST(TransmergeFields, RealsReadAsTheSharedReadingReadsThem) {
  for (const char* text : {"", " ", ".", "-.", "+.", "-", "+", "0", "-0", "-0.000", "   .000", "0.5", ".5",
                           "12.5", "12.5 ", "1,5", "1e3", "1.5D+03", "\t1", "9999999999999999999",
                           "99999999999999999999", "0.0000000000000000001", "1844674407370955161.5",
                           "18446744073709551615", "3.4028235E38", "3.4028236e38", "1E$1F", "00000000000000000000012.5"}) {
    expectSameReal(text);
  }
  std::mt19937_64 random(11);
  for (int i = 0; i < 400000; ++i) expectSameReal(randomNumberText(random));
  // Nineteen-digit mantissas, where the division rounds in most cases.
  for (int i = 0; i < 200000; ++i) {
    const std::string mantissa = std::to_string(1000000000000000000ull + random() % 9000000000000000000ull);
    const std::size_t point = random() % 20;
    expectSameReal(mantissa.substr(0, point) + "." + mantissa.substr(point));
  }
}

TEST(TransmergeFields, IntegersReadAsTheSharedReadingReadsThem) {
  for (const char* text : {"", "-", "+", "0", "-0", "+7", "42 ", " 42", "$1F", "-$10", "4.0", "999999999",
                           "1000000000", "2147483647", "2147483648", "-2147483648", "-2147483649", "0000000001",
                           "12a", "\t3"}) {
    expectSameInteger(text);
  }
  std::mt19937_64 random(12);
  for (int i = 0; i < 200000; ++i) {
    std::string text = randomNumberText(random);
    if (random() % 2) text.erase(std::remove(text.begin(), text.end(), '.'), text.end());
    expectSameInteger(text);
  }
}

TEST(TransmergeFields, FloatsWrittenAsTheSharedFixedFormWritesThem) {
  const float specials[] = {0.0f, -0.0f, 0.5f, 2.5f, -2.5f, 0.0625f, 0.0005f, 0.00049999997f, 0.9995f, 9.9995f,
                            1234.5f, 0.25f, 0.125f, 1e14f, 9.99999e14f, 1e15f, 3e16f, FLT_MAX, -FLT_MAX,
                            FLT_MIN, FLT_TRUE_MIN, INFINITY, -INFINITY, NAN, 16777216.0f, 131071.9921875f};
  for (const float value : specials) {
    for (int decimals = 0; decimals <= 3; ++decimals) expectSameFixed(value, 12, decimals);
  }
  std::mt19937_64 random(13);
  for (int i = 0; i < 300000; ++i) {
    // Every bit pattern: all exponents, subnormals and non-finite values.
    const uint32_t bits = static_cast<uint32_t>(random());
    float value;
    std::memcpy(&value, &bits, sizeof value);
    expectSameFixed(value, static_cast<int>(random() % 14), static_cast<int>(random() % 4));
  }
  for (int i = 0; i < 300000; ++i) {
    // Values as the fields hold them, on and around the rounding ties.
    const long long thousandths = static_cast<long long>(random() % 200000000) - 100000000;
    const float near = static_cast<float>((thousandths + 0.5L) / 1000.0L);
    const float stepped = std::nextafter(near, (random() % 2) ? INFINITY : -INFINITY);
    expectSameFixed(near, 12, 3);
    expectSameFixed(stepped, 12, 3);
    expectSameFixed(static_cast<float>(thousandths / 2) + 0.5f, 6, 0);
  }
}

TEST(TransmergeFields, IntegersAndHalvesWrittenAsTheSharedFormsWriteThem) {
  std::vector<long long> values = {0, 1, -1, 9, 10, -10, 99999, 100000, INT_MAX, INT_MIN, LLONG_MAX, LLONG_MIN,
                                   (1LL << 40), (1LL << 40) + 1, -(1LL << 40) - 1};
  std::mt19937_64 random(14);
  for (int i = 0; i < 100000; ++i) values.push_back(static_cast<long long>(random()) >> (random() % 64));
  for (const long long value : values) {
    for (const int width : {0, 1, 4, 5, 6, 25}) {
      std::string integer;
      transmerge::appendInteger(integer, value, width);
      ASSERT_EQ(integer, common::formatInteger(value, width)) << value;
    }
    if (value == LLONG_MIN) continue;  // no 2J+1 - 1 of 32-bit levels comes near
    std::string halves;
    transmerge::appendHalves(halves, value, 4);
    ASSERT_EQ(halves, common::formatFixed(static_cast<long double>(value) / 2, 4, 1, RealClass::Extended)) << value;
  }
}

TEST(TransmergeFields, TextsPaddedInFront) {
  const struct {
    const char* text;
    int width;
    const char* expected;
  } cases[] = {{"-1 (AB) CDE", 13, "  -1 (AB) CDE"}, {"abc", 0, "abc"}, {"abcdef", 4, "abcdef"}, {"", 2, "  "}};
  for (const auto& c : cases) {
    std::string out = "$";
    transmerge::appendText(out, c.text, c.width);
    EXPECT_EQ(out, std::string("$") + c.expected);
  }
}

}  // namespace
