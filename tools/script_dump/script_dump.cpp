// script-dump: compiles a map script (".lgc") or reads a compiled image
// (".lgd") and prints its byte code with code positions and source lines,
// the name table and the value-stack slots; or the compiler's error.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/foundation/edition.h"
#include "engine/foundation/error_log.h"
#include "engine/script/code_listing.h"
#include "engine/script/script.h"
#include "platform/base/paths.h"

namespace {

void Usage(FILE* to) {
  std::fputs(
      "usage: script-dump [--later] [--image] FILE\n"
      "\n"
      "Compiles the map script FILE (source text, usually \".lgc\") or reads the\n"
      "compiled image FILE (\".lgd\"; which one is decided by the file's content)\n"
      "and prints its byte code with code positions and source lines, its name\n"
      "table and its value-stack slots. When the script does not compile, prints\n"
      "the compiler's report and exits with status 1. Included files are named\n"
      "relative to the working directory, as the editor does.\n"
      "\n"
      "  --later   compile as the later edition does\n"
      "  --image   also write the compiled image beside FILE (\".lgd\")\n"
      "  --help    show this text\n",
      to);
}

// The log lines of the compilation, without the log's CR.
void PrintLog(FILE* log, FILE* to) {
  std::fflush(log);
  std::rewind(log);
  int c;
  while ((c = std::fgetc(log)) != EOF)
    if (c != '\r') std::fputc(c, to);
}

}  // namespace

// The files the user names on the command line are the tool's to read,
// wherever they lie.
int main(int argc, char** argv) {
  plat::AddDataFoldersOf(argc, argv);
  const char* file = nullptr;
  bool image = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      Usage(stdout);
      return 0;
    }
    if (!std::strcmp(argv[i], "--later")) SetEdition(Edition::Later);
    else if (!std::strcmp(argv[i], "--image")) image = true;
    else if (argv[i][0] == '-' || file) {
      Usage(stderr);
      return 2;
    } else {
      file = argv[i];
    }
  }
  if (!file) {
    Usage(stderr);
    return 2;
  }
  FILE* logFile = std::tmpfile();
  if (!logFile) {
    std::perror("script-dump");
    return 2;
  }
  ErrorLog = new MYERROR(logFile);
  SCRIPT script;
  const int failed = script.Load(file);
  if (!failed && image && script.SaveCompiled()) std::fprintf(stderr, "script-dump: the image was not written\n");
  PrintLog(logFile, failed ? stdout : stderr);
  if (!failed) std::fputs(ListScript(script).c_str(), stdout);
  delete ErrorLog;
  ErrorLog = nullptr;
  return failed ? 1 : 0;
}
