// The effect the later edition keeps among its own resources under the name
// "fx_file", for when "vid\pseudo3dnew.fx" cannot be read: the demo data's
// file, built into the program.
#pragma once

#include <string_view>

std::string_view FxFileResource();
