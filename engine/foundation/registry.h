// REGISTRY: the values of one registry key, named by a path that begins with
// a root prefix ("HKEY_CURRENT_USER\...") or, without one, lies under
// HKEY_LOCAL_MACHINE. Every call opens the key, does its work and closes it
// again. Reads never report (a missing key or value gives the default);
// failed writes are reported to the error log under "REGISTRY".
// The engine's settings store is one REGISTRY, SettingsRegistry.
#pragma once

#include "engine/foundation/text_string.h"
#include "platform/settings/registry.h"

// Splits a path into its root key and the sub-key below it.
STRING ParseRegistryPath(const STRING& path, HKEY* root);

class REGISTRY {
 public:
  explicit REGISTRY(const STRING& path);
  ~REGISTRY();

  STRING& GetPath() { return path_; }

  // A text value gives its text; a 32-bit number or binary value the decimal
  // text of its first four bytes; anything else the default.
  STRING GetString(const STRING& name, const STRING& defaultValue);
  // A text value gives its atoi reading; a 32-bit number or binary value its
  // first four bytes; anything else the default.
  int GetInt(const STRING& name, int defaultValue);
  // Reads at most size bytes of the value; returns the size the registry
  // reports (which may be larger), 0 when the key or the value is missing.
  int GetData(const STRING& name, void* buffer, int size);

  void SetString(const STRING& name, const STRING& value);  // with its terminating zero
  void SetInt(const STRING& name, int value);
  void SetData(const STRING& name, const void* buffer, int size);
  void DeleteKey(const STRING& subKeyName);
  void DeleteValue(const STRING& name);

  // Writes every value of the sub-key into a dump file: per value its type,
  // name length, name, data length and data (32-bit little-endian numbers).
  // True when the file was written; false (reported) when the key cannot be
  // opened or the file written.
  bool SaveToFile(const STRING& subKeyName, const STRING& fileName);
  // Writes every record of a dump file as a value of the sub-key.
  void RestoreFromFile(const STRING& subKeyName, const STRING& fileName);

  void Error(unsigned kind, const STRING& what, int code);

 private:
  STRING path_;
};

// The engine's settings store, made by the map's start-up.
extern REGISTRY* SettingsRegistry;

// When the settings store's file is written (WriteSettingsStore).
enum class SETTINGS_WRITE {
  // The end of a pass of the main loop: the changes of that moment are
  // written at once when the last write is a second or more ago, else at a
  // later pass, so that values that change in every frame (a window being
  // dragged) cost one write a second.
  FRAME,
  // The program waits for the user: the changes are written now.
  IDLE,
  // The shutdown: written now; a failure is told in the log and on the
  // standard error, as no window is left for a message box.
  EXIT,
};

// Writes what the settings store holds unwritten to its file, so that a
// setting survives a crash of the program from the moment it is made. A
// write that fails is told when it fails: in the log and in a message box,
// once, until a write works again; the changes are kept and tried again.
void WriteSettingsStore(SETTINGS_WRITE when);
