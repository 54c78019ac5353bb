// The baseline of the version benchmark: a C++ program that prints its
// version and ends, as such a program is usually written.
#include <iostream>

int main() {
  std::cout << "baseline 1.0\n";
  return 0;
}
