// The outputs that one run has written, each with the input it was made
// from, so that a later input never replaces an output of the same run.
#pragma once

#include <string>
#include <unordered_map>

class RunOutputs {
public:
    // The input whose conversion this run wrote to output; null when none.
    const char* input_of(const char* output) const;
    void add(const char* output, const char* input);

private:
    std::unordered_map<std::string, std::string> inputs_;
};
