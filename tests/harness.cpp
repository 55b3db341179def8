/*
 * Builds a scratch directory per run, forks the program with its "work" subdirectory as current
 * directory, then gathers what it left behind. Standard input and output are files beside "work",
 * so they stay out of the listed results. A child that cannot be set up or executed reports exit
 * code 127, while a failed fork throws.
 */
#include "harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace harness {
namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, with no error raised.
std::string readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeWhole(const fs::path& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary);
  out << contents;
  if (!out) throw std::runtime_error("cannot write fixture " + path.string());
}

fs::path makeTempDir(const std::string& prefix) {
  std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

namespace {

Files listDirectory(const fs::path& dir) {
  Files files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // Links come first because is_directory and readWhole follow them, and reading a link to
    // /dev/full would never end.
    if (entry.is_symlink()) {
      files[name] = "@link:" + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      files[name] = "@dir";
    } else {
      files[name] = readWhole(entry.path());
    }
  }
  return files;
}

int runChild(const std::string& program, const std::vector<std::string>& args, const fs::path& dir,
             const fs::path& inputFile, const fs::path& outputFile, std::vector<std::string> environment) {
  std::vector<std::string> argvText;
  argvText.push_back(programPath(program));
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // Pointers are taken only once argvText is complete, since growing it could move the strings.
  for (auto& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int in = open(inputFile.c_str(), O_RDONLY);
    int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Both files are opened before chdir, so relative paths would still resolve. _exit keeps the
    // child from flushing stdio buffers copied from the parent.
    if (in < 0 || out < 0 || chdir(dir.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    close(in);
    close(out);
    // putenv stores the pointer itself, so the strings must live until execv.
    for (auto& entry : environment) putenv(entry.data());
    // The timer survives execv; SIGALRM (14) then ends the program and the result is 128 + 14 =
    // 142.
    alarm(120);  // a hung program fails its test instead of the suite
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

std::string programPath(const std::string& program) {
  return std::string(RCG_BUILD_DIR) + "/" + program + "/" + program;
}

std::string crlf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    // An existing "\r\n" becomes "\r\r\n", so pass text with plain line ends.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

Result run(const Run& spec) {
  const fs::path base = makeTempDir("rcgtest");
  const fs::path dir = base / "work";
  fs::create_directory(dir);
  for (const auto& [name, contents] : spec.files) writeWhole(dir / name, contents);
  if (spec.setup) spec.setup(dir);
  writeWhole(base / "stdin", spec.input);

  Result result;
  result.exitCode = runChild(spec.program, spec.args, dir, base / "stdin", base / "stdout", spec.environment);
  result.output = readWhole(base / "stdout");
  result.files = listDirectory(dir);
  std::error_code ignored;
  // Restores owner access that setup or the program may have removed, so remove_all can empty the
  // directory.
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(base, ignored);
  return result;
}

std::vector<std::string> faultShim(const std::vector<std::string>& settings) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  // This entry replaces the inherited ASAN_OPTIONS, so the old value is carried along: "a=1"
  // becomes "a=1:verify_asan_link_order=0".
  std::vector<std::string> environment{std::string("LD_PRELOAD=") + RCG_FAULT_SHIM,
                                       std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                                           kShimBeforeSanitizer};
  environment.insert(environment.end(), settings.begin(), settings.end());
  return environment;
}

}  // namespace harness
