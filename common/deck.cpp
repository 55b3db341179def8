#include "common/deck.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/dosname.h"
#include "common/ioerror.h"
#include "common/replacefile.h"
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

// File systems without hard links (FAT, for one) refuse link() so.
bool linksUnsupported(int err) {
  return err == EPERM || err == ENOTSUP || err == EOPNOTSUPP || err == ENOSYS || err == EMLINK;
}

// Without hard links the deck moves by two renames: ING11 becomes the
// backup, then "tmp." becomes ING11. If the second fails, the old deck goes
// back to its name.
bool replaceByRenames(const DeckFiles& files) {
  if (::rename(files.ing11.c_str(), files.backup.c_str()) != 0) return false;
  if (::rename(files.tmp.c_str(), files.ing11.c_str()) != 0) {
    ::rename(files.backup.c_str(), files.ing11.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool replaceIng11(const DeckFiles& files) {
  takeIoError();
  if (!syncFile(files.tmp)) return false;  // the new deck reaches the disk first
  // The current deck gets the backup's name as a second name, and the new
  // deck then replaces ING11 in one rename: at no moment is ING11 missing.
  if (::unlink(files.backup.c_str()) != 0 && errno != ENOENT) return false;
  if (::link(files.ing11.c_str(), files.backup.c_str()) != 0) {
    return linksUnsupported(errno) && replaceByRenames(files);
  }
  if (!renameIntoPlace(files.tmp, files.ing11)) {
    ::unlink(files.backup.c_str());  // the old deck keeps its one name
    return false;
  }
  return true;
}

}  // namespace common::deck
