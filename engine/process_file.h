// One named file's road: converted into base name + output extension in
// the current directory, with the replace question and what it reports.
#pragma once

#include "engine/convert.h"
#include "engine/reporter.h"
#include "engine/run_outputs.h"
#include "engine/settings.h"
#include "text/string.h"

// Opens the file that name (a host path, as the expansion found it) names
// and its output, asking (through the reporter) before an
// existing output is replaced, and converts the one into the other: into a
// temporary file that takes the output's name only when the conversion is
// complete. An output name that this run has written already (written
// says which) is refused. The walk's work for each name.
Outcome process_file(String* name, const Settings& settings, Reporter& reporter,
                     RunOutputs& written);
