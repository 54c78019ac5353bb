// A second small library for the loader's tests: symbols of its own, none of
// the first library's.
extern "C" __attribute__((visibility("default"))) const char* gwtest_library_name() { return "name library"; }
