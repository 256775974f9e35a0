// The engine's kinds of data in the check's words.
#include "engine/marks/check_marks.h"

namespace {

DataKind check_kind(DataMarkKind kind)
{
    switch (kind) {
    case DataMarkKind::hex: return DataKind::hex;
    case DataMarkKind::hex_filter: return DataKind::hex_filter;
    case DataMarkKind::ascii85: return DataKind::ascii85;
    // Leaves the switch for the return below it, which also catches a value that no case names.
    case DataMarkKind::lines: break;
    case DataMarkKind::stream_count: return DataKind::stream_count;
    case DataMarkKind::stream_content: return DataKind::stream_content;
    case DataMarkKind::stream_ascii85: return DataKind::stream_ascii85;
    case DataMarkKind::stream_hex: return DataKind::stream_hex;
    }
    return DataKind::lines;
}

}  // namespace

void CheckMarks::begins(uint64_t output_offset, DataMarkKind kind)
{
    const Mark mark{output_offset, true, kind};
    // live_ is set only by the constructor that takes a feed; such an object keeps nothing, so
    // give_to then has nothing to hand over.
    if (live_ != nullptr) take(mark, *live_);
    else kept_.push_back(mark);
}

void CheckMarks::ends(uint64_t output_offset, DataMarkKind kind)
{
    const Mark mark{output_offset, false, kind};
    // Ends go into the same list as begins, so an end and a begin at one offset keep the order
    // they were told in.
    if (live_ != nullptr) take(mark, *live_);
    else kept_.push_back(mark);
}

void CheckMarks::give_to(ReadingCheck& check) const
{
    // kept_ is not emptied: a second call hands over the same marks again.
    for (const Mark& mark : kept_) take(mark, check);
}

void CheckMarks::take(const Mark& mark, CheckFeed& check) const
{
    if (mark.begins) check.data_begins(mark.offset, check_kind(mark.kind));
    else check.data_ends(mark.offset, check_kind(mark.kind));
}
