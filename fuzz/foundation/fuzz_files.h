// A private working folder for a fuzz target: the inputs are written to files
// there, since the code under test reads files by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Makes (once) a fresh folder, changes into it and returns its path; the
// folder is removed when the program exits.
const std::string& FuzzFolder();
// Replaces a file of the folder with the bytes.
void FuzzWriteFile(const char* name, const uint8_t* data, size_t size);
