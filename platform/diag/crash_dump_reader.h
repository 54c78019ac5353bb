// Reads a crash dump (the layout is in crash_dump.h) into plain values. Every
// count and size is checked against the bytes that are left before it is
// used; a damaged dump fails with a message that names the byte offset.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct CrashDumpModule {
  uint64_t base = 0;
  uint64_t size = 0;
  std::string buildId;  // raw bytes
  std::string path;
};

struct CrashDump {
  uint32_t version = 0;

  bool hasSystem = false;
  uint32_t processId = 0;
  uint32_t threadId = 0;
  int64_t timeSeconds = 0;
  uint32_t timeNanoseconds = 0;
  std::string program;
  std::string kernel;
  std::string machine;

  bool hasException = false;
  int32_t signal = 0;
  int32_t signalCode = 0;
  uint32_t exceptionCode = 0;
  uint32_t exceptionFlags = 0;
  uint64_t exceptionAddress = 0;
  uint32_t numberParameters = 0;
  uint64_t exceptionInformation[15] = {};

  bool hasRegisters = false;
  uint32_t registerMachine = 0;
  std::vector<uint64_t> registers;

  bool hasStack = false;
  uint64_t stackAddress = 0;
  std::string stack;  // the bytes

  bool hasFrames = false;
  std::vector<uint64_t> frames;

  bool hasModules = false;
  std::vector<CrashDumpModule> modules;

  // The module that holds the address, or null.
  const CrashDumpModule* ModuleAt(uint64_t address) const;
};

// False with a message in error when the bytes are not a whole, sound dump.
bool ReadCrashDump(std::string_view bytes, CrashDump& dump, std::string& error);

// Lower-case hexadecimal of raw bytes (a build id).
std::string HexBytes(std::string_view bytes);

}  // namespace plat
