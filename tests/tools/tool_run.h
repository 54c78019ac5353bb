// Runs a command-line tool's entry function in the test's own process and
// collects what it printed.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace gwtest {

using ToolEntry = int (*)(int argc, const char* const* argv, FILE* out, FILE* err);

// The tool's exit code; out and err receive its standard output and error.
inline int RunTool(ToolEntry entry, const char* name, std::vector<const char*> args, std::string& out,
                   std::string& err) {
  auto text = [](FILE* f) {
    std::string s;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
    std::fclose(f);
    return s;
  };
  args.insert(args.begin(), name);
  FILE* o = std::tmpfile();
  FILE* e = std::tmpfile();
  int r = entry(static_cast<int>(args.size()), args.data(), o, e);
  out = text(o);
  err = text(e);
  return r;
}

}  // namespace gwtest
