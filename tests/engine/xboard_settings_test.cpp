// SPDX-License-Identifier: GPL-3.0-or-later
// The settings that XBoard reaches: "memory", "cores", and the engine's own
// options announced as "feature option=..." lines and set by "option".
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/version.h"
#include "support/engine_process.h"

namespace {

// An option line as XBoard reads it: the name up to " -TYPE", then the
// type's fields. A combo's choices are separated by " /// ", the current one
// marked with a leading "*".
struct XboardOption {
    std::string name, type;
    std::string value;                // the current value (spin and check as digits)
    long min = 0, max = 0;            // spin
    std::vector<std::string> choices; // combo, without the mark
};

bool parse_option_feature(const std::string& line, XboardOption& option) {
    const std::string head = "feature option=\"";
    if (line.rfind(head, 0) != 0 || line.back() != '"') return false;
    const std::string body = line.substr(head.size(), line.size() - head.size() - 1);
    for (const char* type : {"-button", "-save", "-reset", "-check", "-string", "-spin", "-combo", "-slider", "-file",
                             "-path"}) {
        const std::string marker = std::string(" ") + type;
        const size_t at = body.find(marker);
        if (at == std::string::npos) continue;
        const size_t after = at + marker.size();
        if (after < body.size() && body[after] != ' ') continue;
        option.name = body.substr(0, at);
        option.type = type + 1;
        const std::string rest = after < body.size() ? body.substr(after + 1) : "";
        if (option.type == "spin" || option.type == "slider") {
            char extra = 0;
            long value = 0;
            if (std::sscanf(rest.c_str(), "%ld %ld %ld %c", &value, &option.min, &option.max, &extra) != 3)
                return false;
            option.value = std::to_string(value);
            return option.min <= value && value <= option.max;
        }
        if (option.type == "check") {
            option.value = rest;
            return rest == "0" || rest == "1";
        }
        if (option.type == "combo") {
            size_t start = 0;
            for (;;) {
                const size_t end = rest.find(" /// ", start);
                std::string choice = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
                if (!choice.empty() && choice[0] == '*') {
                    choice.erase(0, 1);
                    option.value = choice;
                }
                option.choices.push_back(choice);
                if (end == std::string::npos) break;
                start = end + 5;
            }
            return !option.value.empty();
        }
        option.value = rest;
        return option.type != "button" || rest.empty();
    }
    return false;
}

// The options of the feature lines that the engine printed last (after the
// last "feature ping=1"), by name.
std::map<std::string, XboardOption> last_options(const Lines& lines) {
    size_t start = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == "feature ping=1") start = i;
    std::map<std::string, XboardOption> options;
    for (size_t i = start; i < lines.size(); ++i) {
        if (lines[i].rfind("feature option=", 0) != 0) continue;
        XboardOption option;
        EXPECT_TRUE(parse_option_feature(lines[i], option)) << lines[i];
        options[option.name] = option;
    }
    return options;
}

// The engine in XBoard mode after the handshake.
struct XboardEngine {
    EngineProcess engine;
    Lines seen;
    int pings = 0;

    XboardEngine() {
        engine.send("xboard");
        engine.send("protover 2");
        sync();
    }
    // Everything printed since the last call, up to the pong.
    Lines sync() {
        Lines lines;
        EXPECT_TRUE(engine.sync(++pings, 60000, &lines)) << last_lines(lines);
        seen.insert(seen.end(), lines.begin(), lines.end());
        return lines;
    }
    std::map<std::string, XboardOption> options() {
        engine.send("protover 2");
        return last_options(sync());
    }
};

TEST(XboardSettings, FeaturesBeforeDone) {
    XboardEngine x;
    const Lines expected = {"feature ics=1", "feature memory=1", "feature smp=1",
                            std::string("feature myname=\"Corvane ") + CORVANE_VERSION + "\""};
    EXPECT_TRUE(in_order(x.seen, expected));
    // The options come after the other features and before "done=1", which
    // comes once.
    size_t last_option = 0, done = 0;
    for (size_t i = 0; i < x.seen.size(); ++i) {
        if (x.seen[i].rfind("feature option=", 0) == 0) last_option = i;
        if (x.seen[i] == "feature done=1") done = i;
    }
    EXPECT_GT(last_option, 0u);
    EXPECT_GT(done, last_option);
    EXPECT_EQ(count_line(x.seen, "feature done=1"), 1u);

    // Every option of the UCI list but those XBoard sets by its own commands.
    const auto options = last_options(x.seen);
    const std::map<std::string, std::string> types = {
        {"Clear Hash", "button"}, {"OwnBook", "check"}, {"Book File", "file"}, {"Move Overhead", "spin"},
        {"Style", "combo"},       {"MultiPV", "spin"},  {"UCI_LimitStrength", "check"}, {"UCI_Elo", "spin"},
        {"Skill Level", "spin"}};
    EXPECT_EQ(options.size(), types.size());
    for (const auto& [name, type] : types) {
        ASSERT_TRUE(options.count(name)) << name;
        EXPECT_EQ(options.at(name).type, type) << name;
    }
    EXPECT_EQ(options.at("Style").choices, (std::vector<std::string>{"classic", "modern"}));
    EXPECT_EQ(options.at("Style").value, "classic");
    EXPECT_EQ(options.at("MultiPV").value, "1");
    EXPECT_EQ(options.at("MultiPV").max, 256);
    EXPECT_EQ(options.at("Skill Level").value, "20");
    EXPECT_EQ(x.engine.quit(), 0);
}

// Each option set to another value reaches the engine: the next feature list
// shows it. Refused values are told to the user and change nothing.
TEST(XboardSettings, OptionsTakeEffectOrAreRefused) {
    XboardEngine x;
    struct Case {
        std::string command;
        std::string name;      // the option whose value is checked afterwards
        std::string value;     // its value then
        std::string message;   // a line that must come, or ""
    };
    const std::vector<Case> cases = {
        {"option MultiPV=4", "MultiPV", "4", ""},
        {"option MultiPV=0", "MultiPV", "4", "telluser option MultiPV: 0 is outside 1 to 256; nothing changed"},
        {"option MultiPV=many", "MultiPV", "4",
         "telluser option MultiPV: \"many\" is not a whole number; nothing changed"},
        {"option Style=modern", "Style", "modern", ""},
        {"option Style=fast", "Style", "modern",
         "telluser option Style: \"fast\" is not one of its values; nothing changed"},
        {"option OwnBook=0", "OwnBook", "0", ""},
        {"option OwnBook=2", "OwnBook", "0", "telluser option OwnBook: \"2\" is neither 1 nor 0; nothing changed"},
        {"option UCI_LimitStrength=1", "UCI_LimitStrength", "1", ""},
        {"option UCI_Elo=1500", "UCI_Elo", "1500", ""},
        {"option UCI_Elo=3000", "UCI_Elo", "1500",
         "telluser option UCI_Elo: 3000 is outside 1030 to 1940; nothing changed"},
        {"option Skill Level=7", "Skill Level", "7", ""},
        {"option Move Overhead=250", "Move Overhead", "250", ""},
        {"option Book File=no such book.bin", "Book File", "no such book.bin", ""},
        {"option Clear Hash", "MultiPV", "4", ""},
        {"option Threads=2", "MultiPV", "4", "Error (no such option): option Threads=2"},
        {"option Nonsense=1", "MultiPV", "4", "Error (no such option): option Nonsense=1"},
    };
    for (const Case& c : cases) {
        x.engine.send(c.command);
        const Lines answer = x.sync();
        if (!c.message.empty()) {
            EXPECT_TRUE(has_line(answer, c.message)) << c.command << "\n" << last_lines(answer);
        } else {
            for (const std::string& line : answer)
                EXPECT_TRUE(line.rfind("telluser", 0) != 0 && line.rfind("Error", 0) != 0) << c.command << ": " << line;
        }
        const auto options = x.options();
        ASSERT_TRUE(options.count(c.name)) << c.name;
        EXPECT_EQ(options.at(c.name).value, c.value) << c.command;
    }
    EXPECT_EQ(x.engine.quit(), 0);
}

// "memory N" sizes the two tables together as N megabytes (the log shows each
// table's bytes); "cores N" makes N - 1 helper threads at once. Bad values
// change nothing.
TEST(XboardSettings, MemoryAndCores) {
    XboardEngine x;
    const int threads = x.engine.thread_count();
    ASSERT_GT(threads, 0);

    x.engine.send("memory 16");
    x.sync();
    EXPECT_NE(x.engine.log().find("hash size=8388608,"), std::string::npos);
    x.engine.send("cores 3");
    x.sync();
    EXPECT_EQ(x.engine.thread_count(), threads + 2);
    const std::string memory_error = "Error (memory must be a whole number of megabytes, at least 2; nothing changed): ";
    const std::string cores_error = "Error (cores must be a whole number, at least 1; nothing changed): ";
    const std::pair<const char*, std::string> refused[] = {
        {"memory 1", memory_error},  {"memory x", memory_error},   {"memory", memory_error},
        {"memory 12abc", memory_error}, {"memory -4", memory_error}, {"cores 0", cores_error},
        {"cores two", cores_error},  {"cores 2.5", cores_error},   {"cores", cores_error}};
    for (const auto& [bad, message] : refused) {
        x.engine.send(bad);
        const Lines answer = x.sync();
        EXPECT_TRUE(has_line(answer, message + bad)) << bad << "\n" << last_lines(answer);
        EXPECT_EQ(x.engine.thread_count(), threads + 2) << bad;
    }
    // The tables are the same (no other size was logged).
    const std::string log = x.engine.log();
    EXPECT_EQ(log.find("hash size=", log.find("hash size=8388608,") + 1), std::string::npos);
    x.engine.send("cores 1");
    x.sync();
    EXPECT_EQ(x.engine.thread_count(), threads);
    // A game on the settings: the engine still plays.
    x.engine.send("new");
    x.engine.send("cores 2");
    x.engine.send("st 1");
    x.engine.send("usermove e2e4");
    Lines game;
    EXPECT_TRUE(x.engine.wait_for("move ", 60000, &game)) << last_lines(game);
    EXPECT_EQ(x.engine.quit(), 0);
}

// With MultiPV above 1 every completed iteration shows its lines as thinking
// output, one line each: "D. SCORE TIME NODES  moves", best first, each with a
// different first move; and the engine plays line 1's move.
TEST(XboardSettings, SeveralLinesAsThinkingOutput) {
    XboardEngine x;
    for (const char* command : {"new", "option OwnBook=0", "option MultiPV=3", "post", "st 60", "sd 4", "force",
                                "usermove e2e4", "usermove e7e5", "go"})
        x.engine.send(command);
    Lines lines;
    ASSERT_TRUE(x.engine.wait_for("move ", 60000, &lines)) << last_lines(lines);
    std::map<int, std::vector<std::pair<int, std::string>>> by_depth;  // score and first move
    for (const std::string& line : lines) {
        int depth = 0, score = 0;
        unsigned long time = 0, nodes = 0;
        char first[16] = "";
        char mark = 0;
        if (std::sscanf(line.c_str(), "%d%c %d %lu %lu %15s", &depth, &mark, &score, &time, &nodes, first) == 6 &&
            mark == '.')
            by_depth[depth].push_back({score, first});
    }
    for (int depth = 1; depth <= 4; ++depth) {
        const auto& at = by_depth[depth];
        ASSERT_EQ(at.size(), 3u) << "depth " << depth << "\n" << last_lines(lines);
        EXPECT_GE(at[0].first, at[1].first);
        EXPECT_GE(at[1].first, at[2].first);
        EXPECT_NE(at[0].second, at[1].second);
        EXPECT_NE(at[0].second, at[2].second);
        EXPECT_NE(at[1].second, at[2].second);
    }
    EXPECT_EQ(lines.back(), "move " + by_depth[4][0].second);
    EXPECT_EQ(x.engine.quit(), 0);
}

}  // namespace
