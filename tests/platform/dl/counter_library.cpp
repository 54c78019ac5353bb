// A small library for the loader's tests: a counter that lives as long as the
// library stays loaded, and a function that reads it.
extern "C" __attribute__((visibility("default"))) int gwtest_count_up() {
  static int calls = 0;
  return ++calls;
}
