// Scratch directories and small file helpers for tests.
#pragma once

#include <string>

// A new empty directory under the system's temporary directory.
std::string make_scratch_dir(const std::string& prefix);

void write_file(const std::string& path, const std::string& contents);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);
