#include "mutator.h"

#include <array>
#include <string_view>

namespace fuzz {
namespace {

// Texts that sit at the edges of the number readers and of the fields.
constexpr std::array<std::string_view, 22> kExtremes = {
    "2147483647", "2147483648", "-2147483648", "-2147483649", "$7FFFFFFF", "$FFFFFFFFF", "1E63",
    "1E64",       "-1E-63",     "1E4998",      "1E4999",      "-1e-4999",  "1.7014E+38", "3.5E+38",
    "9E31",       ".",          "-",           "+.",          "0E0",       "1E",         "99999999999999999999",
    "-0"};

}  // namespace

std::size_t Mutator::below(std::size_t n) { return n == 0 ? 0 : random_() % n; }

std::size_t Mutator::position(const std::string& text) { return below(text.size() + 1); }

std::size_t Mutator::lineStart(const std::string& text) {
  std::size_t at = position(text);
  while (at > 0 && text[at - 1] != '\n' && text[at - 1] != '\r') --at;
  return at;
}

std::string Mutator::digits(std::size_t count) {
  std::string run;
  for (std::size_t i = 0; i < count; ++i) run += static_cast<char>('0' + below(10));
  return run;
}

void Mutator::applyOne(std::string& text) {
  switch (below(14)) {
    case 0:  // flip one bit
      if (!text.empty()) text[below(text.size())] ^= static_cast<char>(1 << below(8));
      break;
    case 1:  // any byte in place of one
      if (!text.empty()) text[below(text.size())] = static_cast<char>(below(256));
      break;
    case 2: {  // a few stray bytes
      std::string bytes;
      for (std::size_t n = 1 + below(4); n > 0; --n) bytes += static_cast<char>(below(256));
      text.insert(position(text), bytes);
      break;
    }
    case 3: {  // a run of bytes lost
      const std::size_t at = position(text);
      text.erase(at, 1 + below(40));
      break;
    }
    case 4: {  // a line doubled
      const std::size_t at = lineStart(text);
      std::size_t end = text.find('\n', at);
      end = end == std::string::npos ? text.size() : end + 1;
      text.insert(at, text.substr(at, end - at));
      break;
    }
    case 5:  // the file cut short
      text.resize(position(text));
      break;
    case 6: {  // a foreign line end
      constexpr std::array<std::string_view, 4> ends = {"\r", "\n", "\r\n", "\n\r"};
      text.insert(position(text), ends[below(ends.size())]);
      break;
    }
    case 7:  // Ctrl-Z inside the data
      text.insert(position(text), 1, '\x1a');
      break;
    case 8:  // an overlong line
      text.insert(position(text), std::string(200 + below(4000), "x 9.-E"[below(6)]));
      break;
    case 9:  // a long run of digits
      text.insert(position(text), digits(10 + below(400)));
      break;
    case 10:  // an extreme number written over the data
    case 11: {
      const std::string_view value = kExtremes[below(kExtremes.size())];
      const std::size_t at = position(text);
      text.replace(at, std::min(value.size(), text.size() - at), value);
      break;
    }
    case 12: {  // a digit changed, so that fields and counts go wrong
      for (int tries = 0; tries < 20 && !text.empty(); ++tries) {
        const std::size_t at = below(text.size());
        if (text[at] >= '0' && text[at] <= '9') {
          text[at] = static_cast<char>('0' + below(10));
          break;
        }
      }
      break;
    }
    default: {  // two lines swapped
      const std::size_t a = lineStart(text);
      std::size_t aEnd = text.find('\n', a);
      if (aEnd == std::string::npos) break;
      const std::string line = text.substr(a, aEnd + 1 - a);
      text.erase(a, line.size());
      text.insert(lineStart(text), line);
      break;
    }
  }
}

std::string Mutator::mutate(std::string text) {
  for (std::size_t n = 1 + below(4); n > 0; --n) applyOne(text);
  return text;
}

}  // namespace fuzz
