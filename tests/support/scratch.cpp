// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/scratch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

std::string make_scratch_dir(const std::string& prefix) {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp rewrites the trailing XXXXXX in place and creates the directory, so it needs this
    // writable, terminated copy. On failure the whole test binary aborts after perror.
    if (mkdtemp(buffer.data()) == nullptr) {
        std::perror(pattern.c_str());
        std::abort();
    }
    return buffer.data();
}

void remove_scratch_dir(const std::string& path, bool keep) {
    if (path.empty()) return;
    if (keep) {
        std::fprintf(stderr, "scratch files kept in %s\n", path.c_str());
        return;
    }
    // The error_code overload reports failures into `ignored` instead of throwing. A directory
    // already gone is not an error.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

ScratchDir::ScratchDir(const std::string& prefix) : path_(make_scratch_dir(prefix)) {}

// Whether to keep the files is decided when the object dies, from the current test's failures.
ScratchDir::~ScratchDir() { remove_scratch_dir(path_, testing::Test::HasFailure()); }

void write_file(const std::string& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary);
    out << contents;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

bool file_exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
