// read_job_request: the options that name Norvo, looked up without regard
// to case as CUPS looks up options; every other option is the printer's.
#include "engine/cups/job_request.h"

#include <strings.h>

#include "text/shown_name.h"

namespace {

const char* const line_length_option = "norvo-line-length";
// Has no "-" behind "Norvo", so is_norvo_option does not match it; read_job_request looks for it
// by itself.
const char* const line_length_choice = "NorvoLineLength";
const char* const keep_ctrl_d_option = "norvo-keep-ctrl-d";
const char* const keep_dsc_option = "norvo-keep-dsc";
const char* const verify_option = "norvo-verify";
// is_norvo_option compares exactly this many characters, 6; the two must change together.
const char* const norvo_prefix = "norvo-";

bool same_name(const std::string& a, const char* b)
{
    return ::strcasecmp(a.c_str(), b) == 0;
}

bool is_norvo_option(const std::string& name)
{
    return ::strncasecmp(name.c_str(), norvo_prefix, 6) == 0;
}

// The value of digits only, up to most; false for anything else.
bool whole_number(const std::string& text, unsigned long most, unsigned long& value)
{
    // Ten digits are enough for the largest limit in use, max_copies (2147483647). Longer text is
    // turned away before any arithmetic, so 99999999999 stops here, and so does a small number
    // padded with zeros to eleven digits.
    if (text.empty() || text.size() > 10) return false;
    // value is written even when the text then fails: "3x" leaves 3 in it. Callers must look at
    // the result first.
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    return value <= most;
}

// Built again from the parsed option, so quotes and escapes are gone from it. A bare name stays
// without "=", which keeps "norvo-line-length" and "norvo-line-length=" apart in an ERROR line.
std::string as_typed(const CupsOption& o)
{
    return shown_name((o.bare ? o.name : o.name + "=" + o.value).c_str());
}

std::string line_length_range()
{
    return std::to_string(min_line_length) + " to " + std::to_string(max_line_length);
}

// A line length as written: empty when it is one, else what it is not.
std::string set_line_length(const std::string& text, Settings& settings)
{
    unsigned long value = 0;
    // The upper limit is checked before the cast below, so the value fits into 16 bits; a refused
    // text leaves settings as they were.
    if (!whole_number(text, max_line_length, value) || value < min_line_length)
        return "a line length from " + line_length_range();
    settings.line_length = static_cast<uint16_t>(value);
    return "";
}

// How a boolean option is written: bare (true), "no" and its name (false),
// or with a value.
enum class Truth { yes, no, neither };

// Case does not matter: "True" is yes. An empty value or a digit such as "1" is neither, which
// apply_norvo_option refuses.
Truth truth_of(const std::string& value)
{
    for (const char* t : {"true", "yes", "on"})
        if (same_name(value, t)) return Truth::yes;
    for (const char* f : {"false", "no", "off"})
        if (same_name(value, f)) return Truth::no;
    return Truth::neither;
}

// The option's name and truth where it is written as a boolean: a bare
// "nonorvo-verify" is norvo-verify, false.
struct Named {
    std::string name;
    Truth truth;
};

// The "no" comes off only where "norvo-" follows it, because "norvo-verify" itself begins with
// "no", and the printer's "noverify" must stay whole. The match on "no" also proves that the name
// has two characters, which substr(2) needs. An option with a value keeps its name, so
// "nonorvo-verify=true" does not count as Norvo's.
Named named(const CupsOption& o)
{
    if (!o.bare) return Named{o.name, truth_of(o.value)};
    if (::strncasecmp(o.name.c_str(), "no", 2) == 0 && is_norvo_option(o.name.substr(2)))
        return Named{o.name.substr(2), Truth::no};
    return Named{o.name, Truth::yes};
}

// One option that names Norvo; empty, or the ERROR line's text.
std::string apply_norvo_option(const CupsOption& o, JobRequest& job, bool& line_length_set)
{
    const Named n = named(o);
    if (same_name(n.name, line_length_option)) {
        // A bare option has no value to read, so it gets the same text as a bad one. That covers
        // "nonorvo-line-length" too, whose "no" is already off in n.name.
        const std::string wanted = o.bare ? "a line length from " + line_length_range()
                                          : set_line_length(o.value, job.settings);
        if (!wanted.empty()) return "Option " + as_typed(o) + " needs " + wanted + "!";
        // Set only once the length is accepted; it tells read_job_request to leave the PPD's
        // choice and the queue's default alone.
        line_length_set = true;
        return "";
    }
    const bool boolean = same_name(n.name, keep_ctrl_d_option) || same_name(n.name, verify_option) ||
                         same_name(n.name, keep_dsc_option);
    // A misspelt name ends the job: "norvo-line-lenght=60" passed over in silence would print at
    // another length than the user asked for.
    if (!boolean)
        return "Unknown option " + as_typed(o) + " (Norvo's are norvo-line-length=N, "
               "norvo-keep-ctrl-d, norvo-keep-dsc and norvo-verify)!";
    if (n.truth == Truth::neither) return "Option " + as_typed(o) + " needs true or false!";
    const bool on = n.truth == Truth::yes;
    // The setting is the reverse of the option: keeping Control-D on means strip_ctrl_d 0. Where
    // an option is given twice, the later one overwrites the earlier.
    if (same_name(n.name, keep_ctrl_d_option)) job.settings.strip_ctrl_d = on ? 0 : 1;
    if (same_name(n.name, verify_option)) job.settings.verify = on;
    if (same_name(n.name, keep_dsc_option)) job.settings.keep_dsc = on;
    return "";
}

std::string read_copies(const std::string& copies, JobRequest& job)
{
    unsigned long value = 0;
    // whole_number has only an upper limit, so "0" gets through it and needs its own test.
    if (!whole_number(copies, max_copies, value) || value == 0)
        return "The job's copies " + shown_name(copies.c_str()) + " is no number from 1 to " +
               std::to_string(max_copies) + "!";
    job.copies = static_cast<unsigned>(value);
    return "";
}

}  // namespace

std::string read_job_request(const std::string& copies, const std::vector<CupsOption>& options,
                             const std::string& queue_line_length, JobRequest& job)
{
    // A return with a text may leave job partly filled, from the copies or the options before the
    // bad one; the caller must not go on with it.
    if (std::string why = read_copies(copies, job); !why.empty()) return why;
    bool line_length_set = false;
    const CupsOption* choice = nullptr;
    for (const CupsOption& o : options) {
        // Only noted here, the last one winning, because a norvo-line-length further on may still
        // overrule it. The pointer is into options, which the loop does not change.
        if (same_name(o.name, line_length_choice)) choice = &o;
        if (!is_norvo_option(named(o).name)) continue;
        if (std::string why = apply_norvo_option(o, job, line_length_set); !why.empty()) return why;
    }
    // The weaker sources are not even checked from here on: with norvo-line-length=60, a
    // NorvoLineLength=wide or a queue default of 5 does not stop the job.
    if (line_length_set) return "";
    if (choice != nullptr) {
        const std::string wanted = set_line_length(choice->value, job.settings);
        return wanted.empty() ? "" : "Option " + as_typed(*choice) + " needs " + wanted + "!";
    }
    // With no source at all, the line length that Settings starts with stays.
    if (queue_line_length.empty()) return "";
    const std::string wanted = set_line_length(queue_line_length, job.settings);
    return wanted.empty() ? ""
                          : "The queue's default line length *DefaultNorvoLineLength: " +
                                shown_name(queue_line_length.c_str()) +
                                " (its PPD file) is not " + wanted + "!";
}
