// bootedit: makes sure a line stands in C:\CONFIG.SYS, says what changed and,
// on request, asks the user to restart the machine.
#include "bootedit/configfile.h"
#include "bootedit/request.h"
#include "bootedit/usage_text.h"
#include "common/console.h"
#include "common/faults.h"
#include "common/startup.h"

namespace {

constexpr int kCtrlC = 3;

void usage() {
  common::consoleWriteLine("Usage: BOOTEDIT <config_string> [ /R][/P]");
  common::consoleWriteLine("where <config_string> is a string that you want to be inserted into");
  common::consoleWriteLine("the CONFIG.SYS file;");
  common::consoleWriteLine("option /R is used if you want to reboot the system after execution;");
  common::consoleWriteLine("option /P is used in a batch file if AUTOEXEC.BAT was modified.");
  common::endRun(1);
}

// The machine is restarted by the user; the program only waits for Ctrl-C.
// Every other key is ignored; the end of input ends the wait as Ctrl-C does.
void restartPrompt() {
  common::consoleWriteLine("Take any diskette out from the drive A:");
  common::consoleWriteLine("and press <Ctrl>, <Alt> and <Del> together to reboot");
  common::consoleWriteLine("or <Ctrl> and <C> to stop");
  for (;;) {
    const int key = common::consoleReadKey();
    if (key == kCtrlC || key < 0) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  common::startProgram(argc, argv, kBooteditUsage, common::InterruptStyle::EchoCaret);

  const bootedit::Request request = bootedit::readRequest();
  if (request.configLine.empty()) usage();

  const bool satisfied = bootedit::installLine(request) == bootedit::Outcome::Satisfied;
  const bool autoexec = bootedit::wantsAutoexecMessage(request);

  common::consoleWriteLine();
  common::consoleWriteLine("INSTALLATION COMPLETED.");
  if (autoexec && !satisfied) {
    common::consoleWriteLine("Files \"C:\\CONFIG.SYS\" and \"C:\\AUTOEXEC.BAT\" are changed.");
  } else if (autoexec) {
    common::consoleWriteLine("File \"C:\\AUTOEXEC.BAT\" is changed.");
  } else if (!satisfied) {
    common::consoleWriteLine("File \"C:\\CONFIG.SYS\" is changed.");
  } else {
    common::endRun(0);
  }

  if (bootedit::wantsRestartPrompt(request)) restartPrompt();
  common::endRun(0);
}
