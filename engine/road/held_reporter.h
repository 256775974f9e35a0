// A Reporter that holds what one file's road says, to be said again in its
// place among the other files' lines: for files converted side by side,
// each on its own thread, whose console must read as if one followed the
// other. The question is handed to a function of the run's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/reporter.h"

class HeldReporter : public Reporter {
public:
    // Asks in the file's place and returns the key (the run's console).
    using Ask = std::function<int(const char* output)>;
    explicit HeldReporter(Ask ask) : ask_(std::move(ask)) {}

    // Says everything held so far to to, in its order, and forgets it.
    void replay(Reporter& to);
    // Forgets everything held so far, unsaid.
    void forget() { held_.clear(); }

    void begin_progress() override;
    void progress(const std::string& input, const std::string& output,
                  uint32_t line_count) override;
    void end_line(const char* input, const char* output, uint32_t line_count,
                  ConsoleLines lines, bool check) override;
    void nesting(int16_t paren_level) override;
    void gave_up(const char* input, GiveUp why, int read_error, uint32_t line) override;
    void check_differs(const char* input, uint32_t input_line, uint32_t output_line) override;
    void unable_to_split(const char* piece, uint16_t least_length) override;
    void write_error(const char* output, int error) override;
    void cannot_open(const char* name, const char* what, int error) override;
    void onto_itself(const char* input) override;
    void written_earlier(const char* input, const char* output, const char* earlier) override;
    int replace_answer(const char* output) override;
    void skipping(const char* input, const char* output) override;
    void no_answer(const char* input, const char* output) override;
    void kept(const char* input, const char* output) override;

private:
    enum class Kind {
        begin_progress, progress, end_line, nesting, gave_up, check_differs, unable_to_split,
        write_error, cannot_open, onto_itself, written_earlier, skipping, no_answer, kept,
    };
    // One call: its texts and numbers, as many as it has.
    struct Said {
        explicit Said(Kind k, std::string a_ = {}, std::string b_ = {}, std::string c_ = {})
            : kind(k), a(std::move(a_)), b(std::move(b_)), c(std::move(c_))
        {
        }
        Kind kind;
        std::string a, b, c;
        uint32_t number = 0;
        int error = 0;
        GiveUp why = GiveUp::none;
        ConsoleLines lines = ConsoleLines::none;
        bool check = false;
    };
    void hold(Said said) { held_.push_back(std::move(said)); }
    static void say(const Said& s, Reporter& to);

    Ask ask_;
    std::vector<Said> held_;
};
