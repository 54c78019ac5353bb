// Starting another program, the way the engine asks for it: the program file
// itself is run, never a shell, so nothing in the arguments is read as a
// command, a redirection or a second program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Starts the program with the arguments, each passed as one argument as it
// stands, and does not wait for it. A program name with a folder part
// (slashes or backslashes) is a path, resolved as every file name is; a bare
// name is looked up in the folders of PATH. A non-empty working folder
// becomes the program's current folder. The program runs on its own, in a
// session of its own: nothing is left to collect when it ends, and it
// inherits none of this process's open files but the standard three.
// True when the program is running; false (with errno set) when it was not
// found, is not an executable file, or could not be started.
bool StartProgram(std::string_view program, const std::vector<std::string>& arguments,
                  std::string_view workingDir);

}  // namespace plat
