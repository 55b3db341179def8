#include "common/deck.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/dosname.h"
#include "common/ioerror.h"
#include "common/text.h"
#include "common/textfile.h"

namespace common::deck {

bool isParameterLine(std::string_view line) { return line.size() >= 72 && line[70] == 'H'; }

bool isConfigurationLine(std::string_view line) { return isParameterLine(line) && line[9] != '-'; }

bool isCiLine(std::string_view line) { return isParameterLine(line) && line[9] == '-'; }

bool isUnmarkedConfigurationLine(std::string_view line) {
  return isConfigurationLine(line) && columnChar(line, 55) != '/';
}

bool endsDeckHead(std::string_view line) { return line.size() >= 71 && line[70] == 'H'; }

int firstLineFieldStart(int j) { return 10 * j + 11; }

int continuationFieldStart(int j) { return 10 * j - 9; }

ParameterPlace parameterPlace(int i) {
  ParameterPlace place{};
  if (i <= 5) {
    place.line = 0;
    place.field = i;
    place.valueStart = firstLineFieldStart(i);
  } else {
    place.line = (i + 1) / 7;  // ceil((i - 5) / 7)
    place.field = (i - 6) % 7 + 1;
    place.valueStart = continuationFieldStart(place.field);
  }
  place.flagColumn = place.valueStart + 9;
  return place;
}

bool beginsContinuationLine(int i) { return i >= 6 && (i - 6) % 7 == 0; }

IntegerParse readDeckInteger(std::string_view line, int first, int last) {
  return parseInteger(trimLeadingBlanks(columnRange(line, first, last)));
}

RealParse readDeckReal(std::string_view line, int first, int last) {
  return parseReal(trimLeadingBlanks(columnRange(line, first, last)), RealClass::Short);
}

bool isParvalsHeader(std::string_view line) { return containsText(line, kParvalsHeader); }

double readParvalsValue(std::string_view line, int start, int width) {
  const RealParse parsed = parseReal(trimBlanks(columns(line, start, width)), RealClass::Short);
  return parsed.ok() ? static_cast<double>(parsed.value) : 0.0;
}

ValueColumns parvalsValueColumns(PairedLine kind, int v) {
  switch (kind) {
    case PairedLine::ConfigurationFirst:
      // 21-30, 31-39, 40-49, 50-59, 60-69: value 2 is one column short.
      if (v <= 1) return {21, 10};
      if (v == 2) return {31, 9};
      return {10 * v + 10, 10};
    case PairedLine::CiFirst:
      return {10 * v + 10, 10};
    case PairedLine::Continuation:
      break;
  }
  return {10 * v - 9, 10};
}

DeckFiles deckFiles() {
  DeckFiles files;
  files.ing11 = resolveExisting(fixedName("ing11."));
  files.tmp = resolveForWriting(fixedName("tmp."));
  files.backup = resolveForWriting(fixedName("ing11.bak"));
  return files;
}

namespace {

// Forces the new deck's data to the disk. Files that cannot be synced by
// their nature (devices, some file systems) do not count as failures.
bool syncToDisk(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP;
  if (::close(fd) != 0) ok = false;
  return ok;
}

}  // namespace

bool replaceIng11(const DeckFiles& files) {
  takeIoError();
  if (!syncToDisk(files.tmp)) return false;
  // The rename replaces an existing backup in one step, so the old backup
  // is only lost once the current deck has taken its place.
  if (!renameFile(files.ing11, files.backup)) {
    takeIoError();
    return false;
  }
  if (!renameFile(files.tmp, files.ing11)) {
    takeIoError();
    // Put the old deck back where it was; failing that it stays as backup.
    renameFile(files.backup, files.ing11);
    takeIoError();
    return false;
  }
  return true;
}

}  // namespace common::deck
