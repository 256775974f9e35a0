// The bytes taken a few at a time are copied into a block of their own, so
// that the check reads large blocks whatever runs the conversion takes; a
// byte handed back leaves the block again (a hand-back follows its read at
// once). A block read whole goes to the check as it is.
#include "files/bytes/checking_source.h"

namespace {

constexpr size_t block = 64 * 1024;

}  // namespace

CheckingSource::CheckingSource(ByteSource& source, CheckFeed& check) : source_(source), check_(check) {}

int CheckingSource::read_byte()
{
    const int c = source_.read_byte();
    if (c >= 0) held_.push_back(static_cast<char>(c));
    return c;
}

void CheckingSource::put_back(char c)
{
    source_.put_back(c);
    if (!held_.empty()) held_.pop_back();
}

void CheckingSource::skip_bytes(uint16_t k)
{
    held_.insert(held_.end(), peeked_, peeked_ + k);
    source_.skip_bytes(k);
    feed_full_block();
}

size_t CheckingSource::read_block(char* to, size_t n)
{
    const size_t got = source_.read_block(to, n);
    finish();
    if (got > 0) check_.input(to, got);
    return got;
}

void CheckingSource::feed_full_block()
{
    if (held_.size() < block) return;
    check_.input(held_.data(), held_.size());
    held_.clear();
}

void CheckingSource::finish()
{
    if (!held_.empty()) check_.input(held_.data(), held_.size());
    held_.clear();
}
