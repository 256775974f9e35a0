// What a CUPS job asks of the conversion, read from the filter's arguments:
// the settings (line length, Control-D, the output check) and the number of
// copies. The line length comes from the job's option norvo-line-length,
// else its NorvoLineLength (the PPD's choice, picked for the job), else the
// queue's default (*DefaultNorvoLineLength in its PPD file), else 80.
#pragma once

#include <string>
#include <vector>

#include "engine/core/settings.h"
#include "engine/cups/cups_options.h"

struct JobRequest {
    Settings settings;
    unsigned copies = 1;
};

// The most copies a job may ask for (IPP's largest integer).
constexpr unsigned max_copies = 2147483647u;

// Fills job from copies (the filter's fourth argument), the job's options
// and queue_line_length (the PPD's default as written, empty when there is
// none). Empty when the job can go on; else the text of its ERROR: line,
// which names the option or value that cannot be used.
std::string read_job_request(const std::string& copies, const std::vector<CupsOption>& options,
                             const std::string& queue_line_length, JobRequest& job);
