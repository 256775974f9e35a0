// The check is handed the output a block at a time, later than the sink
// gets it, so that a data mark for a piece always comes before its bytes.
#include "files/bytes/checking_sink.h"

namespace {

constexpr size_t block = 64 * 1024;

}  // namespace

CheckingSink::CheckingSink(ByteSink& sink, CheckFeed& check, CheckingSource* input)
    : sink_(sink), check_(check), input_(input)
{
}

void CheckingSink::write_bytes(const char* from, uint16_t n)
{
    sink_.write_bytes(from, n);
    hold(from, n);
}

void CheckingSink::write_block(const char* from, size_t n)
{
    sink_.write_block(from, n);
    hold(from, n);
}

void CheckingSink::hold(const char* from, size_t n)
{
    held_.insert(held_.end(), from, from + n);
    if (held_.size() >= block) hand_on();
}

void CheckingSink::hand_on()
{
    if (input_ != nullptr) input_->finish();
    if (!held_.empty()) check_.output(held_.data(), held_.size());
    held_.clear();
}

bool CheckingSink::finish()
{
    hand_on();
    return sink_.finish();
}
