// Runs the real corvane binary as a child process, the way a chess interface
// does: lines go to its standard input, lines come back from its standard output
// with a timeout.
#pragma once

#include <string>
#include <vector>

class EngineProcess {
  public:
    // Starts the binary with the arguments in the working directory (a fresh
    // scratch directory when empty).
    explicit EngineProcess(const std::vector<std::string>& arguments = {}, std::string working_dir = "");
    ~EngineProcess();
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    void send(const std::string& line);  // writes the line and a newline
    void send_raw(const std::string& bytes);
    void close_input();

    // The next line without its newline; false when none came in time or the
    // output ended.
    bool read_line(std::string& line, int timeout_ms);

    // Reads lines until one contains the text; every line read is appended to
    // `seen` when given. False on timeout or end of output.
    bool wait_for(const std::string& text, int timeout_ms, std::vector<std::string>* seen = nullptr);

    // Reads everything until the output ends (or the timeout passes).
    std::vector<std::string> read_all(int timeout_ms);

    // Exit status, or -1 if the process did not end in time (it is then killed).
    int wait_exit(int timeout_ms);

    const std::string& dir() const { return working_dir_; }
    int pid() const { return pid_; }

    // The threads the process has now (from /proc), or -1 when it cannot tell.
    int thread_count() const;

  private:
    bool fill(int timeout_ms);
    std::string working_dir_;
    int pid_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
    std::string buffer_;
    bool output_closed_ = false;
    int exit_status_ = -1;
};
