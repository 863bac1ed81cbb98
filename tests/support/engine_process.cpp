// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/engine_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

// Milliseconds on the steady clock, which wall-clock changes do not move. Only differences between
// two calls mean anything, so every deadline below is "now_ms() + timeout" compared against later
// calls.
long long now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// How many of the last lines read_line keeps in recent_ for the destructor's failure message. Once
// a 41st line arrives, the oldest is dropped.
constexpr size_t RECENT_LINES = 40;

// The engine's own alarm: a principal variation with a move that is not legal.
constexpr const char* PV_CHECK_FAILED = "line no good!";

// Whether a log file in the directory holds the line (after "xboard" the
// engine's level-1 lines go to the log only).
bool logs_hold_line(const std::string& dir, const std::string& line) {
    // An unreadable directory counts as "not found". Every file named "logfile.*" is searched, not
    // only logfile.00.
    DIR* listing = opendir(dir.c_str());
    if (listing == nullptr) return false;
    bool found = false;
    while (const dirent* entry = readdir(listing)) {
        if (std::string(entry->d_name).rfind("logfile.", 0) != 0) continue;
        // The leading "\n" lets a match on a file's first line pass the whole-line test below.
        // Example: "line no good!\n" becomes "\nline no good!\n", which contains "\n" + line +
        // "\n". A last line without its newline is not matched.
        const std::string text = "\n" + read_file(dir + "/" + entry->d_name);
        if (text.find("\n" + line + "\n") != std::string::npos) found = true;
    }
    closedir(listing);
    return found;
}

}  // namespace

EngineProcess::EngineProcess(const std::vector<std::string>& arguments, std::string working_dir) {
    // With no directory given, the object owns a scratch directory. scratch_ is declared first, so
    // it is destroyed last, after the destructor has waited for the process.
    if (working_dir.empty()) {
        scratch_ = std::make_unique<ScratchDir>("corvane-run");
        working_dir = scratch_->path();
    }
    working_dir_ = std::move(working_dir);
    // This is process-wide. A write to an engine that has already exited then fails with an error
    // instead of killing the test binary, and send_raw just stops.
    signal(SIGPIPE, SIG_IGN);
    // Close-on-exec: an engine started later must not hold this one's pipes open.
    int in_pipe[2], out_pipe[2];
    if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "cannot create the pipes to the engine";
        return;
    }
    pid_ = fork();
    // This is the child. Its standard input becomes the read end of in_pipe and its standard
    // output the write end of out_pipe. The dup2 copies lose close-on-exec and survive execv,
    // while the four originals are closed.
    if (pid_ == 0) {
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        close(in_pipe[0]);
        close(in_pipe[1]);
        close(out_pipe[0]);
        close(out_pipe[1]);
        // _exit with 127 on a failed chdir or execv. It skips the handlers and stdio buffers
        // copied from the test process, and 127 then shows up as the status the destructor
        // reports.
        if (chdir(working_dir_.c_str()) != 0) _exit(127);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(CORVANE_BINARY));
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(CORVANE_BINARY, argv.data());
        _exit(127);
    }
    // The parent must close the child's ends. A write end of out_pipe left open here would keep
    // reads from ever seeing end of output.
    close(in_pipe[0]);
    close(out_pipe[1]);
    to_child_ = in_pipe[1];
    from_child_ = out_pipe[0];
    // When fork fails, ended_ keeps the destructor from waiting. The pid_ > 0 checks also skip the
    // log scan and the status check.
    if (pid_ < 0) {
        ADD_FAILURE() << "cannot start " << CORVANE_BINARY;
        ended_ = true;
    }
}

EngineProcess::~EngineProcess() {
    // The order matters. First the input is closed, the output drained and the end awaited for up
    // to 60 s. Then the logs are scanned for the alarm, and last the status is checked, but only
    // if no quit, end_input or wait_exit handed it to the test.
    if (pid_ > 0 && !ended_) finish(false, nullptr, 60000);
    if (pid_ > 0 && logs_hold_line(working_dir_, PV_CHECK_FAILED)) pv_check_failed_ = true;
    if (pid_ > 0 && !status_read_ && exit_status_ != expected_status_) {
        ADD_FAILURE() << "the engine (pid " << pid_ << ") ended with status " << exit_status_ << ", not "
                      << expected_status_
                      << (exit_status_ == -1 ? " (it did not end in time and was killed)" : "")
                      << "; the last lines it printed:\n"
                      << last_lines(recent_, RECENT_LINES);
    }
    if (pv_check_failed_)
        ADD_FAILURE() << "the engine printed \"" << PV_CHECK_FAILED << "\" (on its output or in its log): a line of "
                      << "its search was not legal";
    if (to_child_ >= 0) close(to_child_);
    if (from_child_ >= 0) close(from_child_);
}

void EngineProcess::send(const std::string& line) { send_raw(line + "\n"); }

// write may take only part of the bytes, so the loop continues from `done`. Any error, such as a
// closed pipe, silently ends the send. After close_input nothing is written.
void EngineProcess::send_raw(const std::string& bytes) {
    size_t done = 0;
    while (to_child_ >= 0 && done < bytes.size()) {
        const ssize_t n = write(to_child_, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

void EngineProcess::close_input() {
    if (to_child_ >= 0) close(to_child_);
    to_child_ = -1;
}

// Each call does one poll and at most one read of up to 4096 bytes. It returns false both on a
// timeout with the output still open and on end of output, and only the second sets
// output_closed_.
bool EngineProcess::fill(int timeout_ms) {
    if (output_closed_ || from_child_ < 0) return false;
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
        // Buffered complete lines are served first; fill is called only when no newline is
        // buffered.
        const size_t newline = buffer_.find('\n');
        bool got = false;
        if (newline != std::string::npos) {
            line = buffer_.substr(0, newline);
            buffer_.erase(0, newline + 1);
            got = true;
        } else {
            const long long left = deadline - now_ms();
            // If fill fails before the deadline with the output still open, as on an interrupted
            // poll, the loop simply tries again with the time left.
            if (left <= 0 || !fill(static_cast<int>(left))) {
                if (output_closed_ && !buffer_.empty()) {  // a last line without its newline
                    line = buffer_;
                    buffer_.clear();
                    got = true;
                } else if (left <= 0 || output_closed_) {
                    return false;
                }
            }
        }
        if (got) {
            // Every line read passes this check, whether or not the test looks at it.
            if (line == PV_CHECK_FAILED) pv_check_failed_ = true;
            recent_.push_back(line);
            if (recent_.size() > RECENT_LINES) recent_.erase(recent_.begin());
            return true;
        }
    }
}

bool EngineProcess::wait_for(const std::string& text, int timeout_ms, Lines* seen) {
    const long long deadline = now_ms() + timeout_ms;
    std::string line;
    for (;;) {
        const long long left = deadline - now_ms();
        // Each read gets only the time left, so the whole search is bounded by timeout_ms. The
        // matching line is appended to `seen` too.
        if (left <= 0 || !read_line(line, static_cast<int>(left))) return false;
        if (seen) seen->push_back(line);
        if (line.find(text) != std::string::npos) return true;
    }
}

bool EngineProcess::sync(int n, int timeout_ms, Lines* seen) {
    // The match is exact, so "pong 12" does not end a sync(1). Unlike wait_for, the pong line
    // itself is not added to `seen`.
    const std::string pong = "pong " + std::to_string(n);
    send("ping " + std::to_string(n));
    const long long deadline = now_ms() + timeout_ms;
    std::string line;
    for (;;) {
        const long long left = deadline - now_ms();
        if (left <= 0 || !read_line(line, static_cast<int>(left))) return false;
        if (line == pong) return true;
        if (seen) seen->push_back(line);
    }
}

Lines EngineProcess::read_all(int timeout_ms) {
    Lines lines;
    const long long deadline = now_ms() + timeout_ms;
    std::string line;
    for (;;) {
        const long long left = deadline - now_ms();
        // A timeout is not reported: the lines read so far come back just as on end of output.
        if (left <= 0 || !read_line(line, static_cast<int>(left))) return lines;
        lines.push_back(line);
    }
}

int EngineProcess::wait_exit(int timeout_ms) {
    // This is set even when the process has already ended, so the destructor will not check the
    // status again.
    status_read_ = true;
    if (ended_) return exit_status_;
    const long long deadline = now_ms() + timeout_ms;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            // A signal maps to 128 plus its number; for example, SIGSEGV (11) gives 139 and
            // SIGABRT (6) gives 134.
            exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            ended_ = true;
            return exit_status_;
        }
        if (now_ms() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            exit_status_ = -1;
            ended_ = true;
            return exit_status_;
        }
        // Keep the pipe from filling up: a process blocked on its output would
        // never end. What it printed stays for read_all.
        if (!fill(5)) std::this_thread::sleep_for(std::chrono::milliseconds(output_closed_ ? 5 : 0));
    }
}

// Closing the input comes after the optional "quit", so the engine sees end of input either way.
// read_all and wait_exit share one budget; a spent budget gives wait_exit 0 ms.
int EngineProcess::finish(bool send_quit, Lines* rest, int timeout_ms) {
    if (ended_) return exit_status_;
    if (send_quit) send("quit");
    close_input();
    const long long deadline = now_ms() + timeout_ms;
    const Lines lines = read_all(timeout_ms);
    if (rest) rest->insert(rest->end(), lines.begin(), lines.end());
    const long long left = deadline - now_ms();
    // wait_exit marks the status as read. Restoring the old flag keeps the destructor's own call
    // from excusing the status check.
    const bool status_read = status_read_;
    const int status = wait_exit(left > 0 ? static_cast<int>(left) : 0);
    status_read_ = status_read;
    return status;
}

int EngineProcess::quit(Lines* rest, int timeout_ms) {
    const int status = finish(true, rest, timeout_ms);
    // The caller received the status, so the destructor leaves it alone.
    status_read_ = true;
    return status;
}

int EngineProcess::end_input(Lines* rest, int timeout_ms) {
    const int status = finish(false, rest, timeout_ms);
    status_read_ = true;
    return status;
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

Session run_session(const std::vector<std::string>& commands, const std::vector<std::string>& arguments,
                    const std::string& working_dir) {
    Session session;
    EngineProcess engine(arguments, working_dir);
    for (const std::string& command : commands) engine.send(command);
    // quit reads the rest of the output into session.lines and marks the status read. The engine's
    // destructor at return then only scans for the alarm and removes the scratch directory, after
    // log() has read logfile.00.
    session.status = engine.quit(&session.lines);
    session.log = engine.log();
    EXPECT_EQ(session.status, 0) << "the engine's output ends:\n" << last_lines(session.lines, 30);
    return session;
}
