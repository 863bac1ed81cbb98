// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the real corvane binary as a child process, the way a chess interface
// does: lines go to its standard input, lines come back from its standard output
// with a timeout.
//
// Every process test checks how the engine ended. Either the test reads the
// status itself, from quit(), end_input() or wait_exit():
//
//     EXPECT_EQ(engine.quit(), 0);
//
// or the destructor checks it: it closes the engine's input (the engine then
// shuts down as after "quit"), waits for the end and fails the test unless the
// status is the expected one (0 unless expect_status() says otherwise). So a
// crash, a ThreadSanitizer report (status 66) or a hang after the last line a
// test looked at fails the test all the same. The engine's own alarm about an
// illegal line of its search ("line no good!"), in a line read or in a log
// file of its working directory, fails the test too.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/lines.h"
#include "support/scratch.h"

class EngineProcess {
  public:
    // Starts the binary with the arguments in the working directory (a fresh
    // scratch directory, removed afterwards, when empty).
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
    bool wait_for(const std::string& text, int timeout_ms, Lines* seen = nullptr);

    // Sends "ping n" and reads up to "pong n"; the lines before it are appended
    // to `seen` when given. False when the answer did not come in time.
    bool sync(int n, int timeout_ms, Lines* seen = nullptr);

    // Reads everything until the output ends (or the timeout passes).
    Lines read_all(int timeout_ms);

    // Ends the session: sends "quit" (quit) or only closes the input (end_input),
    // reads the rest of the output (appended to `rest` when given) and returns the
    // exit status; -1 when the process did not end in time (it is then killed).
    [[nodiscard]] int quit(Lines* rest = nullptr, int timeout_ms = 60000);
    [[nodiscard]] int end_input(Lines* rest = nullptr, int timeout_ms = 60000);

    // For a process that ends by itself (a batch mode, a fatal error): waits for
    // the end and returns the exit status (-1 as above). Output not read yet is
    // left to read_all.
    [[nodiscard]] int wait_exit(int timeout_ms = 60000);

    // The status the destructor requires when the test did not read it itself.
    void expect_status(int status) { expected_status_ = status; }

    const std::string& dir() const { return working_dir_; }
    std::string log() const { return read_file(working_dir_ + "/logfile.00"); }
    int pid() const { return pid_; }
    // The threads the process has now (its entries in /proc/<pid>/task), or -1
    // when it cannot tell.
    int thread_count() const;

  private:
    bool fill(int timeout_ms);
    int finish(bool send_quit, Lines* rest, int timeout_ms);
    std::unique_ptr<ScratchDir> scratch_;  // declared first: removed after the process is gone
    std::string working_dir_;
    int pid_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
    std::string buffer_;
    bool output_closed_ = false;
    bool ended_ = false;         // the process has been waited for
    int exit_status_ = -1;
    bool status_read_ = false;   // the test received the status
    int expected_status_ = 0;
    Lines recent_;               // the last lines read, for failure messages
    bool pv_check_failed_ = false;
};

// One whole session: the engine started with the arguments in the working
// directory (a scratch one when empty), the commands sent, then "quit". The
// test fails unless the engine ends with status 0.
struct Session {
    Lines lines;      // everything it printed
    int status = -1;  // its exit status
    std::string log;  // logfile.00
};
Session run_session(const std::vector<std::string>& commands, const std::vector<std::string>& arguments = {},
                    const std::string& working_dir = "");
