// RunOutputs: output names to the inputs they were made from.
#include "engine/run_outputs.h"

const char* RunOutputs::input_of(const char* output) const
{
    const auto found = inputs_.find(output);
    return found == inputs_.end() ? nullptr : found->second.c_str();
}

void RunOutputs::add(const char* output, const char* input)
{
    inputs_.insert_or_assign(output, input);
}
