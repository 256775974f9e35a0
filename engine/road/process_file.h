// One named file's road: converted into its name without its last
// extension + the output extension, in the current directory or the one
// given, with the replace question and what it reports.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/convert/convert.h"
#include "engine/core/reporter.h"
#include "engine/core/settings.h"
#include "engine/road/free_names.h"
#include "engine/road/run_outputs.h"
#include "text/string.h"

// How a name came to the run: typed (or listed) as it is, or matched by a
// wildcard. A file that a wildcard matched and whose output would be
// itself (a.pps under pps, as a run over "*.*" finds again) is skipped; a
// file named so is an error.
enum class Named { literally, by_wildcard };

// Opens the file that name (a host path, as the expansion found it) names
// and its output, asking (through the reporter) before an
// existing output is replaced, and converts the one into the other: into a
// temporary file that takes the output's name only when the conversion is
// complete. An output name that this run has written already (written
// says which) is refused. The walk's work for each name.
// With free_names, while this run's output names have all been free, the
// output is made without a look at its name (FileRoad::convert_as_new),
// and the file takes the whole road only where the name was taken.
Outcome process_file(String* name, Named named, const Settings& settings, Reporter& reporter,
                     RunOutputs& written, FreeNames* free_names = nullptr);

// What a name's road is known by before it begins: the input as messages
// name it, the output's name, and how the name came.
struct RoadNames {
    std::string input;
    std::string output;
    Named named;
};
RoadNames road_names(const char* name, Named named, const Settings& settings);
// How the file ends (reported) when this run has written its output
// already: not converted, or skipped where that output is the input itself
// and a wildcard matched it. Nothing when the road may begin.
std::optional<Outcome> written_earlier(const char* input, const char* output, Named named,
                                       const RunOutputs& written, Reporter& reporter);

// The same road in three steps, for files converted side by side: the
// look at what this run wrote, and the commit with the end lines, belong
// to the run and are taken in the names' order; the work between them
// (the input opened, the output prepared, the question, the conversion)
// is the file's own and may run on any thread.
class FileRoad {
public:
    FileRoad(const char* name, Named named, const Settings& settings);
    ~FileRoad();
    FileRoad(const FileRoad&) = delete;
    FileRoad& operator=(const FileRoad&) = delete;

    const char* input_name() const;
    const std::string& output_name() const { return out_name_; }
    // False (reported, the file ended) when this run has written the output
    // already: see written_earlier().
    bool not_written_earlier(const RunOutputs& written, Reporter& reporter);
    // Opens, prepares, asks, converts; the output not yet in its place.
    void convert(Reporter& reporter);
    // The same and the commit, where the output's name is taken to be free:
    // no look at the name, no question; the link that puts the output in
    // place replaces nothing. Where the name turns out taken (the link
    // finds it so, or the file ended before it and its name is taken), the
    // conversion and what it said are kept, and found_taken() says so.
    // False where no output can be made without a look: the file is to
    // take the whole road on a new FileRoad, and what this one said is to
    // be forgotten. Withdrawable: the output is remembered for withdraw().
    bool convert_as_new(Reporter& reporter, bool withdrawable);
    // After convert(), ahead of the file's turn: the output put in place
    // where the look found its name free, which replaces nothing, and
    // remembered for withdraw(). Where the name is taken now, finish()
    // finds it so.
    void place_if_free(Reporter& reporter);
    // Whether convert_as_new() found the output's name taken: the look at
    // what stands there and the question (decide_taken()) come first, then
    // what the conversion said, as on the road that looks first.
    bool found_taken() const { return taken_; }
    // The look at what now stands under the output's name and the question
    // (or -f, -n decide), for a conversion that was made while the name was
    // free: nothing when the conversion is to be put in place (or, where it
    // ended, to be shown), else how the file ends (reported), the
    // conversion dropped.
    std::optional<Outcome> decide_taken(Reporter& reporter);
    // Takes away the output that convert_as_new() or place_if_free() put
    // in place: the run ended before this file's turn.
    void withdraw();
    // Puts the output in its place (unless it is there) and shows the end
    // lines; the outcome. Where the name turns out taken, decide_taken()
    // comes first. With --check, what the run would do: an output that it
    // would ask about counts as a question without an answer does, not
    // converted.
    Outcome finish(Reporter& reporter, RunOutputs& written);
    // Whether the file holds a descriptor still: its temporary file, until
    // finish() or the end of the road.
    bool holds_descriptor() const;
    // The temporary file closed until the commit (OutputFile::set_aside()).
    void set_aside();
    // Whether the file ended because a descriptor could not be had
    // (EMFILE, ENFILE): once another file gives one back, the road may be
    // taken again from its start.
    bool wanted_descriptor() const { return wanted_descriptor_; }

private:
    struct Parts;
    // False (reported, the file ended) when the input cannot be read.
    bool open_input(Reporter& reporter);
    void convert_prepared(Reporter& reporter);
    void link_new(Reporter& reporter, bool withdrawable);
    std::optional<Outcome> commit(Reporter& reporter);
    const Settings& settings_;
    std::unique_ptr<Parts> parts_;
    const std::string& out_name_;
    std::optional<Outcome> ended_;
    Converted converted_{};
    bool committed_ = false;
    // --check: the output exists and the run would ask before replacing it.
    bool would_ask_ = false;
    bool taken_ = false;
    bool wanted_descriptor_ = false;
};
