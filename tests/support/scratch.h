// SPDX-License-Identifier: GPL-3.0-or-later
// Scratch directories and small file helpers for tests.
#pragma once

#include <string>

// A new empty directory under the temporary directory ($TMPDIR, else /tmp).
// The caller removes it (see ScratchDir and remove_scratch_dir).
std::string make_scratch_dir(const std::string& prefix);

// Removes the directory with everything in it; or, when `keep` is true, leaves
// it and prints where it is, so that a failed test's files can be looked at.
void remove_scratch_dir(const std::string& path, bool keep);

// A scratch directory for the life of the object. It is removed with its
// contents at the end of the scope, unless the running test has failed by then:
// it is then kept and its path printed.
class ScratchDir {
  public:
    explicit ScratchDir(const std::string& prefix = "corvane");
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    // The path of a file in the directory.
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

void write_file(const std::string& path, const std::string& contents);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);
