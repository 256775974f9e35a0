// The CUPS filter's run: the job's request read from its arguments and the
// queue's PPD file, its input opened, the filter's conversion, and the
// lines for cupsd.
#include "engine/cups/cups_job.h"

#include <unistd.h>

#include <iostream>
#include <string>

#include "engine/core/settings.h"
#include "engine/cups/cups_options.h"
#include "engine/cups/cups_reporter.h"
#include "engine/cups/job_request.h"
#include "engine/cups/ppd_default.h"
#include "engine/road/filter_conversion.h"
#include "files/bytes/descriptor_source.h"
#include "files/file.h"
#include "host/standard_descriptors.h"
#include "text/message_opening.h"
#include "text/shown_name.h"

namespace {

const int exit_done = 0;
const int exit_refused = 1;
const int exit_not_converted = 2;

const char* const usage_text = "Usage: norvo-cups job user title copies options [file]";

// The PPD option whose default is the queue's line length.
const char* const line_length_choice = "NorvoLineLength";

// The queue's default line length as its PPD file writes it (empty where it
// writes none); false, with the reason said, when the file cannot be read.
bool queue_line_length(const char* ppd_path, std::string& choice, CupsReporter& reporter)
{
    if (ppd_path == nullptr || *ppd_path == '\0') return true;
    int error = 0;
    if (read_ppd_default(ppd_path, line_length_choice, choice, error) != PpdDefault::unreadable)
        return true;
    const std::string why =
        "Cannot read the queue's PPD file " + shown_name(ppd_path) + ": " + File::reason(error) + "!";
    reporter.say(Message::refused(why.c_str()));
    return false;
}

// What the job asks for; false, with the reason said, when it cannot be
// done.
bool read_request(char** argv, const char* ppd_path, JobRequest& job, CupsReporter& reporter)
{
    std::string queue_default;
    if (!queue_line_length(ppd_path, queue_default, reporter)) return false;
    const std::string why = read_job_request(argv[4], parse_cups_options(argv[5]), queue_default, job);
    if (why.empty()) return true;
    reporter.say(Message::refused(why.c_str()));
    return false;
}

std::string settings_line(const JobRequest& job)
{
    return "DEBUG: Norvo " + std::string(version.str()) + ": line length " +
           std::to_string(job.settings.line_length) + ", Control-D " +
           (job.settings.strip_ctrl_d != 0 ? "removed" : "kept") + ", the output check " +
           (job.settings.verify ? "on" : "off") + ", " + std::to_string(job.copies) +
           (job.copies == 1 ? " copy" : " copies");
}

std::string converted_line(const std::string& name, const JobRequest& job, uint32_t lines)
{
    std::string line = "INFO: Norvo converted " + name + ": " + std::to_string(lines) +
                       " lines of at most " + std::to_string(job.settings.line_length) + " bytes";
    if (job.copies > 1) line += ", " + std::to_string(job.copies) + " copies";
    return line;
}

// The conversion of in, which must not be the file that standard output
// writes (output_is_it).
Outcome convert_job(ByteSource& in, bool output_is_it, const ConversionNames& names,
                    const JobRequest& job, CupsReporter& reporter)
{
    if (output_is_it) {
        reporter.say(Message::onto_itself(names.input));
        return Outcome::not_converted;
    }
    FilterOutput output{STDOUT_FILENO};
    output.copies = job.copies;
    return convert_filter(in, output, names, job.settings, reporter);
}

// The file named, or standard input where none is.
Outcome convert_input(const char* path, const ConversionNames& names, const JobRequest& job,
                      CupsReporter& reporter)
{
    if (path == nullptr) {
        DescriptorSource in(STDIN_FILENO);
        return convert_job(in, output_is_input(), names, job, reporter);
    }
    File in(nullptr, File::Kind::READ, File::Existence::MUST_EXIST);
    if (in.open(path, File::Kind::READ, File::Existence::MUST_EXIST) != File::Status::OPEN) {
        reporter.say(Message::cannot_open(path, "input", in.error()));
        return Outcome::not_converted;
    }
    return convert_job(in, output_is_file(in.id()), names, job, reporter);
}

// How long the filter waits at its end for cupsd to read its last lines.
const int read_wait_ms = 2000;

// The exit code, once cupsd has read what the filter said: it takes the
// first ERROR: line as the job's state message only while the filter runs.
int ended(int code)
{
    wait_until_read(STDERR_FILENO, read_wait_ms);
    return code;
}

int exit_code(Outcome outcome)
{
    if (outcome == Outcome::converted) return exit_done;
    return outcome == Outcome::fatal ? exit_refused : exit_not_converted;
}

}  // namespace

int run_cups_job(int argc, char** argv, const char* ppd_path)
{
    set_message_bell(false);
    if (argc != 6 && argc != 7) {
        std::cerr << usage_text << std::endl;
        return exit_refused;
    }
    CupsReporter reporter;
    JobRequest job;
    if (!read_request(argv, ppd_path, job, reporter)) {
        reporter.write_lines(std::cerr);
        return ended(exit_refused);
    }
    std::cerr << settings_line(job) + "\n" << std::flush;
    job.settings.console_lines = ConsoleLines::none;
    const std::string name = "job " + std::string(argv[1]);
    const ConversionNames names{name.c_str(), "standard output"};
    const Outcome outcome = convert_input(argc == 7 ? argv[6] : nullptr, names, job, reporter);
    reporter.write_lines(std::cerr);
    if (outcome == Outcome::converted)
        std::cerr << converted_line(shown_name(name.c_str()), job, reporter.line_count()) + "\n"
                  << std::flush;
    return ended(exit_code(outcome));
}
