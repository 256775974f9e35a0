// The CUPS filter's run (filter(7)): norvo-cups job user title copies
// options [file] converts the file, or standard input, onto standard
// output, whole or not at all, as many times as the job has copies; what
// it says goes to standard error as the lines cupsd reads.
#pragma once

// ppd_path: the queue's PPD file ($PPD); null or empty where there is none.
// The exit code: 0 converted, 1 the job could not start (its arguments, an
// option, the PPD file) or a write error, 2 the input not converted.
int run_cups_job(int argc, char** argv, const char* ppd_path);
