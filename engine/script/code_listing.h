// A readable listing of a script in memory: its byte code with code
// positions, source lines and operands, its name table and its slots. The
// developer tool prints it.
#pragma once

#include <string>

class SCRIPT;

std::string ListScript(SCRIPT& script);
