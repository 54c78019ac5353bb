/*
 * Scans the argument list for a help or version request, prints the matching text and tells the
 * caller whether it did. The first recognised argument decides, so "-v -h" prints the version
 * alone. The edition passed in picks the program name for both texts, and nothing is kept between
 * calls.
 */
#include "editor/program_info.h"

#include <cstdio>
#include <cstring>

namespace {

// The programs' version.
constexpr const char* kVersion = "1.0";

void PrintHelp(Edition edition) {
  const char* name = ProgramName(edition);
  // The three %s take, in this order, the program name, the edition's word and the name again for
  // its .cfg file.
  std::printf(
      "usage: %s [NAME] [createfastload] [cr_crc]\n"
      "The map editor (%s edition). It runs in the current folder, the game's data tree,\n"
      "and takes its settings from %s.cfg there.\n"
      "The arguments are read as one line:\n"
      "  NAME.cfg         a line that holds \".cfg\" names the configuration file instead\n"
      "  NAME             any other line names the map to open at start (else the\n"
      "                   configuration's StartMap)\n"
      "  createfastload   write the sprite types' fast-load files, then end\n"
      "  cr_crc           log the checksums of maps\\check_list.lst and\n"
      "                   maps\\check_list2.lst, then end\n"
      "  -h, --help       show this text and end\n"
      "  -v, --version    show the version and end\n",
      name, edition == Edition::Later ? "later" : "first", name);
}

// Compares the whole argument and its case: "-H" or "--help=x" does not match.
bool IsOption(const char* argument, const char* shortName, const char* longName) {
  return std::strcmp(argument, shortName) == 0 || std::strcmp(argument, longName) == 0;
}

}  // namespace

const char* ProgramName(Edition edition) { return edition == Edition::Later ? "gridwright-later" : "gridwright"; }

bool HandleInfoOption(int argc, char** argv, Edition edition) {
  // Starts at 1 because argv[0] holds the program itself.
  for (int i = 1; i < argc; ++i) {
    if (IsOption(argv[i], "-h", "--help")) {
      PrintHelp(edition);
      return true;
    }
    if (IsOption(argv[i], "-v", "--version")) {
      std::printf("%s %s\n", ProgramName(edition), kVersion);
      return true;
    }
  }
  return false;
}
