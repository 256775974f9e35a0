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
    const Reader reads = frame.reads();
    if (!frame.name.empty()) define(frame.name, reads);
    else if (!frames_.empty() && depth_ <= deepest) frames_.back().calls(reads);
}

// A procedure that reads by a count is a counted stream's reader, whatever
// else it does; one that reads only to an end string is not.
StreamWatch::Reader StreamWatch::Frame::reads() const
{
    if ((subfile && currentfile) || calls_reader) return Reader::counted;
    if ((end_string_subfile && currentfile) || calls_end_string_reader) return Reader::to_end_string;
    return Reader::none;
}

void StreamWatch::Frame::calls(Reader reader)
{
    if (reader == Reader::counted) calls_reader = true;
    if (reader == Reader::to_end_string) calls_end_string_reader = true;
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

StreamWatch::Reader StreamWatch::name_read(std::string_view name)
{
    if (depth_ == 0) return reader_of(name);
    if (depth_ <= deepest) {
        Frame& frame = frames_.back();
        if (name == "currentfile") frame.currentfile = true;
        else frame.calls(reader_of(name));
    }
    return Reader::none;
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

void StreamWatch::end_string_filter()
{
    if (depth_ > 0 && depth_ <= deepest) frames_.back().end_string_subfile = true;
}

void StreamWatch::filter_named(std::string_view name) { filter_ = name; }

BodyKind StreamWatch::body() const
{
    if (filter_.empty()) return BodyKind::content;
    if (filter_ == "ASCII85Decode" || filter_ == "A85") return BodyKind::ascii85;
    if (filter_ == "ASCIIHexDecode" || filter_ == "AHx") return BodyKind::hex;
    return BodyKind::bytes;
}

StreamWatch::Reader StreamWatch::reader_of(std::string_view name) const
{
    const auto found =
        std::find_if(readers_.begin(), readers_.end(), [&](const Named& r) { return r.name == name; });
    return found == readers_.end() ? Reader::none : found->reads;
}

// A definition that reads makes its name a reader of that kind; one that
// does not (the name defined again) makes it none.
void StreamWatch::define(const std::string& name, Reader reads)
{
    const auto found =
        std::find_if(readers_.begin(), readers_.end(), [&](const Named& r) { return r.name == name; });
    if (found != readers_.end() && reads != Reader::none) {
        found->reads = reads;
        return;
    }
    if (found == readers_.end() && reads == Reader::none) return;
    if (reads != Reader::none && readers_.size() < most_readers) readers_.push_back(Named{name, reads});
    else if (reads == Reader::none) readers_.erase(found);
    note_first_bytes();
}

void StreamWatch::note_first_bytes()
{
    for (auto& bytes : first_bytes_) bytes.fill(false);
    for (const Named& reader : readers_) {
        const auto first = static_cast<uint8_t>(reader.name[0]);
        first_bytes_[0][first] = true;
        first_bytes_[1][first] = true;
    }
    first_bytes_[1]['c'] = true;
}
