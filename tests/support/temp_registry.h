// Points the settings store (the registry) at a file of the test's own for
// the lifetime of the object, so that no test reads or changes the user's.
//   gwtest::TempDir dir;
//   gwtest::TempRegistry registry(dir);   // store file: <dir>/registry.reg
#pragma once

#include <string>

#include "platform/settings/registry.h"
#include "tests/support/temp_dir.h"

namespace gwtest {

class TempRegistry {
 public:
  explicit TempRegistry(const TempDir& dir) : file_(dir.path() + "/registry.reg") {
    old_ = plat::SetRegistryFile(file_);
  }
  ~TempRegistry() { plat::SetRegistryFile(old_); }
  TempRegistry(const TempRegistry&) = delete;
  TempRegistry& operator=(const TempRegistry&) = delete;

  const std::string& file() const { return file_; }

 private:
  std::string file_;
  std::string old_;
};

}  // namespace gwtest
