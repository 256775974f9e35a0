// One named file's road: converted into base name + output extension in
// the current directory, with the replace question and what it reports.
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

// Opens the file that name (a host path, as the expansion found it) names
// and its output, asking (through the reporter) before an
// existing output is replaced, and converts the one into the other: into a
// temporary file that takes the output's name only when the conversion is
// complete. An output name that this run has written already (written
// says which) is refused. The walk's work for each name.
// With free_names, while this run's output names have all been free, the
// output is made without a look at its name (FileRoad::convert_as_new),
// and the file takes the whole road only where the name was taken.
Outcome process_file(String* name, const Settings& settings, Reporter& reporter,
                     RunOutputs& written, FreeNames* free_names = nullptr);

// What a name's road is known by before it begins: the input as messages
// name it and the output's name.
struct RoadNames {
    std::string input;
    std::string output;
};
RoadNames road_names(const char* name, const Settings& settings);
// False (reported) when this run has written output already.
bool not_written_earlier(const RoadNames& names, const RunOutputs& written, Reporter& reporter);

// The same road in three steps, for files converted side by side: the
// look at what this run wrote, and the commit with the end lines, belong
// to the run and are taken in the names' order; the work between them
// (the input opened, the output prepared, the question, the conversion)
// is the file's own and may run on any thread.
class FileRoad {
public:
    FileRoad(const char* name, const Settings& settings);
    ~FileRoad();
    FileRoad(const FileRoad&) = delete;
    FileRoad& operator=(const FileRoad&) = delete;

    const char* input_name() const;
    const std::string& output_name() const { return out_name_; }
    // False (reported) when this run has written the output already.
    bool not_written_earlier(const RunOutputs& written, Reporter& reporter);
    // Opens, prepares, asks, converts; the output not yet in its place.
    void convert(Reporter& reporter);
    // The same and the commit, where the output's name is taken to be free:
    // no look at the name, no question; the link that puts the output in
    // place fails where the name is taken. True when this road was the
    // file's (the link was made, or the file ended before it and its name
    // is free); false when the file is to take the whole road on a new
    // FileRoad, and what this one said is to be forgotten. Withdrawable:
    // the output is remembered for withdraw().
    bool convert_as_new(Reporter& reporter, bool withdrawable);
    // Takes away the output that convert_as_new() put in place: the run
    // ended before this file's turn.
    void withdraw();
    // Puts the output in its place (unless convert_as_new() did) and shows
    // the end lines; the outcome.
    Outcome finish(Reporter& reporter, RunOutputs& written);

private:
    struct Parts;
    // False (reported, the file ended) when the input cannot be read.
    bool open_input(Reporter& reporter);
    void convert_prepared(Reporter& reporter);
    const Settings& settings_;
    std::unique_ptr<Parts> parts_;
    const std::string& out_name_;
    std::optional<Outcome> ended_;
    Converted converted_{};
    bool committed_ = false;
};
