// The procedure model: frames opened and closed by the braces of the code,
// and the definitions that say what a name reads when it runs.
#include "engine/data/procedures.h"

#include <algorithm>
#include <utility>

// Only a named procedure can be an alias of def: a nameless one is no
// body in question.
void Procedures::open(Frame frame)
{
    if (frame.name.empty()) frame.defines = false;
    if (frames.size() < deepest_frames)
        frames.push_back(std::move(frame));
    else
        ++frames_beyond;
}

bool Procedures::close()
{
    if (frames_beyond > 0) {
        --frames_beyond;
        return false;
    }
    if (frames.empty()) return false;
    closed = std::move(frames.back());
    frames.pop_back();
    closed_waits = true;
    return true;
}

Procedures::Frame Procedures::take_closed()
{
    closed_waits = false;
    return std::move(closed);
}

void Procedures::charge(uint16_t reads, const LinePlan& lines)
{
    charge(frames.back(), reads, lines);
}

// A procedure that makes a filter on the file itself reads that filter with
// its readstring (ps2write's stream): the source it reads is its own, no
// source made before it runs.
void Procedures::charge(Frame& frame, uint16_t reads, const LinePlan& lines)
{
    constexpr uint16_t own_filters =
        hex_source | ascii85_source | reads_counted | reads_bytes | reads_binary;
    if (((frame.reads | reads) & own_filters) != 0) {
        frame.reads = static_cast<uint16_t>(frame.reads & ~reads_source);
        reads = static_cast<uint16_t>(reads & ~reads_source);
    }
    if ((reads & reads_lines) != 0 && (frame.reads & draws_image) == 0) {
        if ((frame.reads & reads_data) != 0 || !frame.sources.empty() || lines.unsure ||
            frame.lines.before > UINT16_MAX - lines.before)
            frame.lines.unsure = true;
        else
            frame.lines.before = static_cast<uint16_t>(frame.lines.before + lines.before);
    }
    frame.reads |= reads;
}

void Procedures::charge_sources(const std::vector<NameSource>& sources)
{
    Frame& frame = frames.back();
    frame.sources.insert(frame.sources.end(), sources.begin(), sources.end());
}

void Procedures::note_name_source(const std::string& name, std::string_view filter)
{
    if (name == "currentfile" || names_file(name)) return;
    frames.back().sources.push_back(NameSource{name, reads_of_filter(filter)});
}

// The words that may stand before the def of an alias ({bind def}).
bool is_definition_word(std::string_view text)
{
    return is_one_of(text, {"bind", "readonly", "executeonly", "noaccess"});
}

// A body is def alone while its words so far are those before a def, and
// the def comes last: any token behind it, or another, ends that.
void Procedures::note_definition_word(bool is_word, std::string_view text)
{
    Frame& frame = frames.back();
    if (is_word && text == "def" && !frame.defined_already)
        frame.defined_already = true;
    else if (!is_word || frame.defined_already || !is_definition_word(text))
        frame.defines = false;
}

void Procedures::body_is_def_alone(bool alone)
{
    if (frames.empty()) return;
    frames.back().defines = alone;
    frames.back().defined_already = alone;
}

void Procedures::bodies_unseen()
{
    for (Frame& frame : frames) frame.defines = false;
}

bool Procedures::defines(std::string_view name) const
{
    if (name == "def") return true;
    for (const std::string& a : def_aliases)
        if (a == name) return true;
    return false;
}

void Procedures::note_alias(const Frame& frame)
{
    const bool alias = frame.defines && frame.defined_already && frame.reads == 0;
    const auto at = std::find(def_aliases.begin(), def_aliases.end(), frame.name);
    if (alias && at == def_aliases.end()) def_aliases.push_back(frame.name);
    if (!alias && at != def_aliases.end()) def_aliases.erase(at);
}

GiveUp Procedures::define(const Frame& frame)
{
    if (frame.name_lost || frame.name.empty())
        return harm_of(frame.reads | sources_read(frame.sources));
    if (!def_aliases.empty() || frame.defines) note_alias(frame);
    const uint16_t reads = reads_under_name(frame);
    if ((reads & ~names_length) != 0 || !frame.sources.empty()) known_.add(frame.name);
    if ((reads & ~names_length) != 0)
        readers[frame.name] = reads;
    else
        readers.erase(frame.name);
    if ((frame.reads & reads_lines) != 0)
        line_plans[frame.name] = frame.lines;
    else
        line_plans.erase(frame.name);
    if (!frame.sources.empty())
        name_sources[frame.name] = frame.sources;
    else
        name_sources.erase(frame.name);
    if (names_file(frame.name)) return GiveUp::unknown_reads;
    if (harm_of(reads) != GiveUp::none || !frame.sources.empty()) {
        harmful_reader = true;
        if (names_computed) return GiveUp::unknown_reads;
    }
    return GiveUp::none;
}

// A reader by count defined inside another procedure is defined each time
// that one runs, which may be before or after any other definition of its
// name: where the name was defined before, or is defined again, it may read
// a stream by its count or not, and Norvo cannot tell where it does. (Which
// names were defined before only the sieve tells, at a few bytes for any
// number of them: a name it may hold counts as defined.)
uint16_t Procedures::reads_under_name(const Frame& frame)
{
    const bool counted = (frame.reads & reads_counted) != 0;
    const bool defined_before = defined_names.may_hold(frame.name);
    defined_names.add(frame.name);
    const bool known = std::find(counted_inside.begin(), counted_inside.end(), frame.name) !=
                       counted_inside.end();
    const auto unsure = static_cast<uint16_t>(frame.reads | reads_counted | reads_unknown);
    if (counted && !frames.empty()) {
        if (!known) counted_inside.push_back(frame.name);
        const bool was_counted = (reader_reads(frame.name) & reads_counted) != 0;
        return defined_before && !was_counted ? unsure : frame.reads;
    }
    return counted || !known ? frame.reads : unsure;
}

// The name may hold what it held or this procedure: where either reads by
// count, or reads bytes by a count of its own (readstring, a subfile of
// its own length), it is such a reader that Norvo cannot follow.
void Procedures::may_define(const Frame& frame)
{
    if (frame.name.empty() || frame.name_lost) return;
    defined_names.add(frame.name);
    const uint16_t before = reader_reads(frame.name);
    if (((before | frame.reads) & (reads_counted | reads_bytes)) == 0) return;
    readers[frame.name] = static_cast<uint16_t>(before | frame.reads | reads_unknown);
    known_.add(frame.name);
    harmful_reader = true;
}

uint16_t Procedures::reads_of(std::string_view name) const
{
    if (is_one_of(name, {"image", "imagemask", "colorimage"})) return draws_image;
    return reader_reads(name);
}

bool Procedures::may_name_an_image_reader(const char* t, uint16_t n) const
{
    const std::string_view v(t, n);
    for (const auto& [name, reads] : readers)
        if ((reads & (draws_image | reads_source)) != 0 && v.find(name) != std::string_view::npos)
            return true;
    return false;
}

uint16_t Procedures::reader_reads(std::string_view name) const
{
    if (readers.empty()) return 0;
    const auto found = readers.find(name);
    return found == readers.end() ? 0 : found->second;
}

const LinePlan& Procedures::line_plan_of(std::string_view name) const
{
    static const LinePlan none;
    if (line_plans.empty()) return none;
    const auto found = line_plans.find(name);
    return found == line_plans.end() ? none : found->second;
}

const std::vector<NameSource>& Procedures::sources_of(std::string_view name) const
{
    static const std::vector<NameSource> none;
    if (name_sources.empty()) return none;
    const auto found = name_sources.find(name);
    return found == name_sources.end() ? none : found->second;
}

uint16_t Procedures::sources_read(const std::vector<NameSource>& sources) const
{
    uint16_t r = 0;
    for (const NameSource& s : sources)
        if (names_file(s.name)) r |= s.reads;
    return r;
}

bool Procedures::names_file(std::string_view name) const
{
    if (file_names.empty()) return false;
    for (const std::string& n : file_names)
        if (n == name) return true;
    return false;
}

GiveUp Procedures::store_file(std::string_view name)
{
    if (!names_file(name)) file_names.emplace_back(name);
    known_.add(name);
    if (readers.count(name) != 0 || name_sources.count(name) != 0) return GiveUp::unknown_reads;
    return GiveUp::none;
}

GiveUp Procedures::note_computed_name()
{
    names_computed = true;
    return harmful_reader ? GiveUp::unknown_reads : GiveUp::none;
}
