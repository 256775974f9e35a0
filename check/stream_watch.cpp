// The procedures that read counted streams and the top-level dictionary,
// from what one reading tells.
#include "check/stream_watch.h"

#include <algorithm>

namespace {

// Frames deeper than this are only counted: what they do is not followed.
constexpr size_t deepest = 256;
// Readers beyond this many are not kept (a file that defines so many reads
// no stream the check can follow).
constexpr size_t most_readers = 256;

} // namespace

StreamWatch::StreamWatch() { note_first_bytes(); }

void StreamWatch::procedure_opens(std::string_view name)
{
    ++depth_;
    if (depth_ <= deepest) frames_.push_back(Frame{std::string(name)});
}

// A procedure that reads by a count makes a reader of the name it was
// defined by; one without a name (run by if, loop or exec) makes one of the
// procedure it stands in. A procedure defined inside another one is not
// charged to it: running the outer one only defines the inner.
void StreamWatch::procedure_closes()
{
    if (depth_ == 0) return;
    if (depth_-- > deepest) return;
    const Frame frame = std::move(frames_.back());
    frames_.pop_back();
    const bool reads = (frame.subfile && frame.currentfile) || frame.calls_reader;
    if (!frame.name.empty()) define(frame.name, reads);
    else if (reads && !frames_.empty() && depth_ <= deepest) frames_.back().calls_reader = true;
}

void StreamWatch::dictionary_opens()
{
    if (dictionary_depth_++ == 0) filter_.clear();
}

bool StreamWatch::dictionary_closes()
{
    if (dictionary_depth_ == 0) return false;
    return --dictionary_depth_ == 0;
}

bool StreamWatch::name_read(std::string_view name)
{
    if (depth_ == 0) return is_reader(name);
    if (depth_ <= deepest) {
        Frame& frame = frames_.back();
        if (name == "currentfile") frame.currentfile = true;
        else if (is_reader(name)) frame.calls_reader = true;
    }
    return false;
}

StreamWatch::Key StreamWatch::literal_read(std::string_view name) const
{
    if (depth_ > 0) return name == "SubFileDecode" ? Key::subfile : Key::other;
    if (dictionary_depth_ != 1) return Key::other;
    if (name == "Length") return Key::length;
    if (name == "Filter") return Key::filter;
    return Key::other;
}

void StreamWatch::counted_filter()
{
    if (depth_ > 0 && depth_ <= deepest) frames_.back().subfile = true;
}

void StreamWatch::filter_named(std::string_view name) { filter_ = name; }

BodyKind StreamWatch::body() const
{
    if (filter_.empty()) return BodyKind::content;
    if (filter_ == "ASCII85Decode" || filter_ == "A85") return BodyKind::ascii85;
    if (filter_ == "ASCIIHexDecode" || filter_ == "AHx") return BodyKind::hex;
    return BodyKind::bytes;
}

bool StreamWatch::is_reader(std::string_view name) const
{
    return std::find(readers_.begin(), readers_.end(), name) != readers_.end();
}

// A definition that reads makes its name a reader; one that does not (the
// name defined again) makes it none.
void StreamWatch::define(const std::string& name, bool reads)
{
    const auto found = std::find(readers_.begin(), readers_.end(), name);
    if (reads == (found != readers_.end())) return;
    if (reads && readers_.size() < most_readers) readers_.push_back(name);
    else if (!reads) readers_.erase(found);
    note_first_bytes();
}

void StreamWatch::note_first_bytes()
{
    for (auto& bytes : first_bytes_) bytes.fill(false);
    for (const std::string& reader : readers_) {
        const auto first = static_cast<uint8_t>(reader[0]);
        first_bytes_[0][first] = true;
        first_bytes_[1][first] = true;
    }
    first_bytes_[1]['c'] = true;
}
