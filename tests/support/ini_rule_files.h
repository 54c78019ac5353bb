// Small ini files that differ only in the line and byte rules the profile
// reader follows (line ends, NUL bytes, lines without "="), with what a read
// of each gives. Both the profile calls and INI_FILE are checked against them.
#pragma once

#include <string>
#include <vector>

namespace gwtest {

struct IniRuleFile {
  const char* what;
  std::string bytes;         // the whole file
  const char* section;       // the section every expectation below is about
  const char* key;           // a key read with the default "-"
  const char* value;         // what that read gives
  std::string sectionNames;  // every section name, each ending in a zero
  std::string keys;          // the section's key names, each ending in a zero
  std::string lines;         // the section's lines, each ending in a zero
};

inline std::string Zeros(std::initializer_list<const char*> items) {
  std::string s;
  for (const char* item : items) s += std::string(item) + '\0';
  return s;
}

inline std::vector<IniRuleFile> IniRuleFiles() {
  using namespace std::string_literals;
  return {
      {"CR LF line ends", "[S]\r\nk=v\r\nj=w\r\n[T]\r\nx=1\r\n", "S", "j", "w", Zeros({"S", "T"}), Zeros({"k", "j"}),
       Zeros({"k=v", "j=w"})},
      {"a CR alone ends a line", "[S]\rk=v\rj=w\r[T]\rx=1\r", "S", "j", "w", Zeros({"S", "T"}), Zeros({"k", "j"}),
       Zeros({"k=v", "j=w"})},
      {"CR LF, LF and CR mixed", "[S]\r\nk=v\nj=w\r[T]\nx=1", "T", "x", "1", Zeros({"S", "T"}), Zeros({"x"}),
       Zeros({"x=1"})},
      {"CR CR LF is an empty line between", "[S]\r\r\nk=v\r\r\nj=w\r\r\n", "S", "k", "v", Zeros({"S"}),
       Zeros({"k", "j"}), Zeros({"k=v", "j=w"})},
      {"a NUL after the last line", "[S]\r\nk=v\r\nj=w\r\n\0"s, "S", "j", "w", Zeros({"S"}), Zeros({"k", "j"}),
       Zeros({"k=v", "j=w"})},
      {"a NUL ending the last line", "[S]\r\nk=v\r\nj=w\0"s, "S", "j", "w", Zeros({"S"}), Zeros({"k", "j"}),
       Zeros({"k=v", "j=w"})},
      {"NULs ending a line and a header", "[S]\0\r\nk=v\0\0\r\nj=w\r\n"s, "S", "k", "v", Zeros({"S"}),
       Zeros({"k", "j"}), Zeros({"k=v", "j=w"})},
      {"a line of NULs between", "[S]\r\n\0\0\r\nk=v\r\n\0\r\n[T]\r\n"s, "S", "k", "v", Zeros({"S", "T"}),
       Zeros({"k"}), Zeros({"k=v"})},
      {"a line without = is no key", "[S]\r\nplain words\r\nk=v\r\n", "S", "plain words", "-", Zeros({"S"}),
       Zeros({"k"}), Zeros({"plain words", "k=v"})},
      {"only lines without =", "[S]\nalpha\nbeta\n[T]\nx=1\n", "S", "alpha", "-", Zeros({"S", "T"}), Zeros({}),
       Zeros({"alpha", "beta"})},
      {"an empty value is a key", "[S]\r\nk=\r\n", "S", "k", "", Zeros({"S"}), Zeros({"k"}), Zeros({"k="})},
  };
}

}  // namespace gwtest
