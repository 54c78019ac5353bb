/*
 * Compiles an ini text into a resource file from the command line. RunCompileIni first checks the
 * arguments and the source, and may return early there because nothing has been changed on disk.
 * It then diverts message boxes to the error stream and works on a temporary file through a chain
 * of steps, where a failing step prints its message and skips the rest. All outcomes of that chain
 * meet at one end, which clears up and returns 0 for success or 1 for failure.
 */
#include "tools/compile_ini/compile_ini_tool.h"

#include <string>
#include <string_view>

#include "engine/foundation/resource.h"
#include "platform/base/hooks.h"
#include "platform/base/paths.h"

namespace {

const char kUsage[] =
    "usage: compile-ini [options] SOURCE OUTPUT\n"
    "Compiles a typed ini text (SOURCE) into a chunked resource file (OUTPUT):\n"
    "each section [name=TYPE] gives records of chunk type TYPE.\n"
    "\n"
    "options:\n"
    "  -t, --type TYPE  the file type of the resource, four characters (default \"DATA\")\n"
    "  -a, --append     add the records to OUTPUT when it exists, instead of replacing it\n"
    "  -s, --strict     fail when the compiler reports any problem in the text\n"
    "  -h, --help       show this text\n"
    "\n"
    "Problems in the text are reported on the standard error; files named by FILE\n"
    "variables are taken relative to the working directory. OUTPUT is replaced only\n"
    "when the compilation succeeds.\n";

}  // namespace

int RunCompileIni(int argc, const char* const* argv, FILE* out, FILE* err) {
  // The files the user names are the tool's to read and write, wherever
  // they lie.
  plat::AddDataFoldersOf(argc, argv);
  std::string type = "DATA";
  bool append = false, strict = false;
  std::string files[2];
  int fileCount = 0;
  // Options and files may be mixed in any order. A lone "-" counts as a file name, since an option
  // needs more than one character.
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "-h" || a == "--help") {
      std::fputs(kUsage, out);
      return 0;
    } else if (a == "-a" || a == "--append") {
      append = true;
    } else if (a == "-s" || a == "--strict") {
      strict = true;
    } else if (a == "-t" || a == "--type") {
      // The next argument is taken as the type whatever it looks like: "-t -a" makes the type
      // "-a", which the length check after the loop then refuses.
      if (++i >= argc) {
        std::fprintf(err, "compile-ini: %s needs a type\n", argv[i - 1]);
        return 1;
      }
      type = argv[i];
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(err, "compile-ini: unknown option '%s' (see --help)\n", argv[i]);
      return 1;
    } else if (fileCount < 2) {
      files[fileCount++] = argv[i];
    } else {
      std::fprintf(err, "compile-ini: too many files (see --help)\n");
      return 1;
    }
  }
  if (fileCount != 2) {
    std::fprintf(err, "compile-ini: a source and an output file are needed (see --help)\n");
    return 1;
  }
  if (type.size() != 4) {
    std::fprintf(err, "compile-ini: the type must be four characters, not '%s'\n", type.c_str());
    return 1;
  }
  const std::string& source = files[0];
  const std::string& output = files[1];
  if (!plat::FileExists(source)) {
    std::fprintf(err, "compile-ini: cannot open the source '%s'\n", source.c_str());
    return 1;
  }

  // The compiler shows each problem in a message box: here it goes to the
  // standard error and is counted.
  int problems = 0;
  // The handler holds references to locals of this function, so the old one must be put back
  // before returning. From here on there must be no early return.
  plat::MessageBoxHandler old = plat::SetMessageBoxHandler(
      [&](HWND, std::string_view text, std::string_view, UINT) {
        std::fprintf(err, "%s: %.*s\n", source.c_str(), static_cast<int>(text.size()), text.data());
        ++problems;
        return IDOK;
      });

  // Compile into a new file beside the output, which replaces the output at the end.
  int result = 1;
  std::string temp = plat::CreateSaveTempFile(output);
  // This stays empty unless appending to an output that has content. A missing or zero-length
  // output is therefore started with Create, and OpenUpdate is used only on a copy of real
  // content.
  std::string existing;
  if (temp.empty()) {
    std::fprintf(err, "compile-ini: cannot write in the folder of '%s'\n", output.c_str());
  } else if (append && plat::FileExists(output) &&
             (!plat::ReadWholeFile(output, existing) || !plat::WriteFileAtomic(temp, existing))) {
    std::fprintf(err, "compile-ini: cannot copy '%s'\n", output.c_str());
  } else {
    // The resource lives only in this block, so it is gone before the temporary file is removed
    // below.
    RESOURCE res;
    const uint32_t code = FourCC(type.c_str());
    int opened = existing.empty() ? res.Create(temp.c_str(), code) : res.OpenUpdate(temp.c_str(), code);
    if (opened != 0) {
      std::fprintf(err, "compile-ini: '%s' is no resource file of type '%s'\n", output.c_str(), type.c_str());
    } else if (res.CompileIni(source.c_str()) != 0) {
      std::fprintf(err, "compile-ini: cannot read '%s'\n", source.c_str());
    } else if (res.Close() != 0) {
      std::fprintf(err, "compile-ini: cannot write '%s'\n", output.c_str());
    } else {
      // The count is judged only after the compiler has run to its end, so all its messages have
      // been shown. Without strict, the output is written even when there were problems.
      if (strict && problems > 0) {
        std::fprintf(err, "compile-ini: %d problem(s) in '%s', '%s' not written\n", problems, source.c_str(),
                     output.c_str());
      } else {
        // This has to come before the rename, while both names still stand for separate files.
        plat::GiveReplacedFileMode(temp, output);
        if (plat::RenameReplace(temp, output)) {
          result = 0;
        } else {
          std::fprintf(err, "compile-ini: cannot write '%s'\n", output.c_str());
        }
      }
    }
  }
  // After a successful rename the temporary name no longer exists, so only a failure leaves
  // something to remove.
  if (result != 0 && !temp.empty()) plat::RemoveFile(temp);
  plat::SetMessageBoxHandler(std::move(old));
  return result;
}
