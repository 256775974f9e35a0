// The procedure model of the data finder: the procedures open around the
// code being read, the one that has closed and waits for its def, and what
// each procedure defined so far does with the file when it runs (its
// reads, the lines it reads first, the filters it makes on names), with
// the names that hold the file itself.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/give_up.h"
#include "engine/data/reads.h"
#include "engine/data/word_sieve.h"

// One file's, beside the data finder, which alone writes it.
class Procedures {
public:
    struct Frame {
        std::string name;  // the literal name before its '{', if any
        uint16_t reads = 0;
        bool name_lost = false;  // its '{' began a piece: the name, if any, is gone
        LinePlan lines;
        std::vector<NameSource> sources;
        // Its body is def alone, behind bind and the like ({bind def}):
        // running it defines what stands before it, as def does.
        bool defines = true;
        bool defined_already = false;  // the def of such a body was read
    };

    // Inside a procedure (or its definition).
    bool inside() const { return !frames.empty(); }
    // A token of the innermost procedure's body (its own braces aside),
    // for whether that body is def alone. Most bodies are told none by
    // their first token: the rest is for those still in question.
    void note_body_token(bool is_word, std::string_view text)
    {
        if (!frames.empty() && frames.back().defines) note_definition_word(is_word, text);
    }
    // The innermost procedure's body, read whole: def alone, or not.
    void body_is_def_alone(bool alone);
    // The tokens read so far of the procedures open were not all seen: none
    // of them is taken for def alone.
    void bodies_unseen();
    // Whether running the name defines what stands before it as def does:
    // def, or a procedure defined as an alias of it.
    bool defines(std::string_view name) const;
    void open(Frame frame);
    // True when a procedure that was kept has closed and waits for its def.
    bool close();
    bool waits() const { return closed_waits; }
    // The procedure that waited: it waits no longer.
    Frame take_closed();

    // What the innermost procedure gets of a statement, a procedure within
    // it or a reader that it calls. Lines read before anything else are
    // counted; those read behind an image are read behind its data.
    void charge(uint16_t reads, const LinePlan& lines);
    void charge_sources(const std::vector<NameSource>& sources);
    // A procedure that reads a PDF stream by its count names /Length.
    void mark_names_length() { frames.back().reads |= names_length; }
    // `name /Filter filter` in a procedure, where the name is not (yet)
    // known to hold the file: should it be, the filter reads the file.
    void note_name_source(const std::string& name, std::string_view filter);

    // The procedure is defined under its name. Says why the file must be
    // given up, if it must: it reads under a name that was lost, or may
    // run under one computed at run time.
    GiveUp define(const Frame& frame);
    // A procedure behind a literal name that no def defines: it may still
    // be stored under the name (store, put), or not.
    void may_define(const Frame& frame);
    // What running the name reads (an image operator draws), and the
    // lines and name sources of the reader it names.
    uint16_t reads_of(std::string_view name) const;
    uint16_t reader_reads(std::string_view name) const;
    const LinePlan& line_plan_of(std::string_view name) const;
    const std::vector<NameSource>& sources_of(std::string_view name) const;
    // Whether the n bytes at t may name a procedure that draws an image or
    // reads a source made before it, so that its call is to be read.
    bool may_name_an_image_reader(const char* t, uint16_t n) const;
    // What the filters made on names read, of those names that hold the file.
    uint16_t sources_read(const std::vector<NameSource>& sources) const;

    // `/name currentfile def`: from now on the name reads as currentfile.
    bool names_file(std::string_view name) const;
    GiveUp store_file(std::string_view name);
    // Whether the name may be one that this model says something of: a
    // procedure defined to read or to make filters, a name that holds the
    // file. False is sure; true asks for a look with the calls above.
    bool may_know(std::string_view name) const { return known_.may_hold(name); }

    // A name computed at run time may run any reader: where one is defined
    // whose data would suffer, the file is given up; one defined later
    // gives it up then.
    GiveUp note_computed_name();

private:
    void charge(Frame& frame, uint16_t reads, const LinePlan& lines);
    void note_alias(const Frame& frame);
    void note_definition_word(bool is_word, std::string_view text);
    uint16_t reads_under_name(const Frame& frame);

    // Those nested deeper than deepest_frames are only counted, and what
    // they read goes to the deepest one kept.
    static constexpr size_t deepest_frames = 256;
    std::vector<Frame> frames;
    uint32_t frames_beyond = 0;
    bool closed_waits = false;
    Frame closed;
    std::map<std::string, uint16_t, std::less<>> readers;
    std::map<std::string, LinePlan, std::less<>> line_plans;
    std::map<std::string, std::vector<NameSource>, std::less<>> name_sources;
    std::vector<std::string> file_names;
    std::vector<std::string> def_aliases;
    // The names procedures were defined under, and those a reader by count
    // was defined under inside a procedure.
    WordSieve defined_names;
    std::vector<std::string> counted_inside;
    // A name may be computed at run time (cvn, or a string made executable):
    // a reader then may run where Norvo does not see it.
    bool names_computed = false;
    bool harmful_reader = false;  // a reader is defined whose unseen run would harm its data
    // Every name that went into readers, line_plans, name_sources or
    // file_names (a name taken out again stays: it costs a look, no more).
    WordSieve known_;
};
