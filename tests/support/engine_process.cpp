#include "support/engine_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "support/scratch.h"

namespace {
long long now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

EngineProcess::EngineProcess(const std::vector<std::string>& arguments, std::string working_dir)
    : working_dir_(working_dir.empty() ? make_scratch_dir("corvane-run") : std::move(working_dir)) {
    signal(SIGPIPE, SIG_IGN);
    int in_pipe[2], out_pipe[2];
    if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        close(in_pipe[0]);
        close(in_pipe[1]);
        close(out_pipe[0]);
        close(out_pipe[1]);
        if (chdir(working_dir_.c_str()) != 0) _exit(127);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(CORVANE_BINARY));
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(CORVANE_BINARY, argv.data());
        _exit(127);
    }
    close(in_pipe[0]);
    close(out_pipe[1]);
    to_child_ = in_pipe[1];
    from_child_ = out_pipe[0];
}

EngineProcess::~EngineProcess() {
    if (to_child_ >= 0) close(to_child_);
    if (pid_ > 0 && exit_status_ < 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (from_child_ >= 0) close(from_child_);
}

void EngineProcess::send(const std::string& line) { send_raw(line + "\n"); }

void EngineProcess::send_raw(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(to_child_, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

void EngineProcess::close_input() {
    if (to_child_ >= 0) close(to_child_);
    to_child_ = -1;
}

bool EngineProcess::fill(int timeout_ms) {
    if (output_closed_) return false;
    pollfd pfd{from_child_, POLLIN, 0};
    if (poll(&pfd, 1, timeout_ms) <= 0) return false;
    char chunk[4096];
    const ssize_t n = read(from_child_, chunk, sizeof chunk);
    if (n <= 0) {
        output_closed_ = true;
        return false;
    }
    buffer_.append(chunk, static_cast<size_t>(n));
    return true;
}

bool EngineProcess::read_line(std::string& line, int timeout_ms) {
    const long long deadline = now_ms() + timeout_ms;
    for (;;) {
        const size_t newline = buffer_.find('\n');
        if (newline != std::string::npos) {
            line = buffer_.substr(0, newline);
            buffer_.erase(0, newline + 1);
            return true;
        }
        const long long left = deadline - now_ms();
        if (left <= 0 || !fill(static_cast<int>(left))) {
            if (output_closed_ && !buffer_.empty()) {  // a last line without its newline
                line = buffer_;
                buffer_.clear();
                return true;
            }
            if (left <= 0 || output_closed_) return false;
        }
    }
}

bool EngineProcess::wait_for(const std::string& text, int timeout_ms, std::vector<std::string>* seen) {
    const long long deadline = now_ms() + timeout_ms;
    std::string line;
    for (;;) {
        const long long left = deadline - now_ms();
        if (left <= 0 || !read_line(line, static_cast<int>(left))) return false;
        if (seen) seen->push_back(line);
        if (line.find(text) != std::string::npos) return true;
    }
}

std::vector<std::string> EngineProcess::read_all(int timeout_ms) {
    std::vector<std::string> lines;
    const long long deadline = now_ms() + timeout_ms;
    std::string line;
    for (;;) {
        const long long left = deadline - now_ms();
        if (left <= 0 || !read_line(line, static_cast<int>(left))) return lines;
        lines.push_back(line);
    }
}

int EngineProcess::wait_exit(int timeout_ms) {
    if (exit_status_ >= 0) return exit_status_;
    const long long deadline = now_ms() + timeout_ms;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return exit_status_;
        }
        if (now_ms() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            exit_status_ = 999;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int EngineProcess::thread_count() const {
    const std::string path = "/proc/" + std::to_string(pid_) + "/task";
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return -1;
    int count = 0;
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') ++count;
    closedir(dir);
    return count;
}
