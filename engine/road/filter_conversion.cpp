// The filter's conversion: into a HeldSink, then the held output written
// out; in place into a regular file that can be cut back (InPlaceSink);
// straight into the descriptor with --stream.
#include "engine/road/filter_conversion.h"

#include <string>

#include "engine/road/verified_conversion.h"
#include "engine/road/wrong_byte_sink.h"
#include "files/bytes/descriptor_sink.h"
#include "host/held_sink.h"
#include "host/in_place_sink.h"

namespace {

// The conversion, checked as it runs with --verify; the end lines follow a
// conversion that ended well (after the check's verdict).
Outcome convert_into(ByteSource& in, ByteSink& out, const ConversionNames& names,
                     const Settings& settings, Reporter& reporter)
{
    if (!settings.verify) {
        CONVERSION_SINK(sink, out);
        return convert_file(in, sink, names, settings, reporter);
    }
    const Converted converted = convert_verified(in, out, names, settings, reporter);
    if (converted.outcome == Outcome::converted)
        show_conversion_end(names, converted, settings.console_lines, reporter);
    return converted.outcome;
}

// What was converted before the piece that gave the input up has gone out
// too: the reader gets the document up to there, and the outcome says that
// it is cut short.
Outcome convert_streamed(ByteSource& in, const FilterOutput& output, const ConversionNames& names,
                         const Settings& settings, Reporter& reporter)
{
    DescriptorSink out(output.fd);
    const Outcome outcome = convert_into(in, out, names, settings, reporter);
    if (outcome == Outcome::not_converted && !out.finish()) return Outcome::fatal;
    return outcome;
}

// The held output written out as many times as asked; fatal (reported)
// when that fails.
Outcome write_held(HeldSink& held, const FilterOutput& output, const ConversionNames& names,
                   const char* held_name, Reporter& reporter)
{
    DescriptorSink out(output.fd);
    for (unsigned copy = 0; copy < output.copies; ++copy) {
        switch (held.write_to(out)) {
        case HeldSink::Delivery::done: continue;
        case HeldSink::Delivery::read_failed: reporter.say(Message::write_error(held_name, held.error())); break;
        case HeldSink::Delivery::write_failed: reporter.say(Message::write_error(names.output, out.error())); break;
        }
        return Outcome::fatal;
    }
    return Outcome::converted;
}

// Written straight into the regular file that the descriptor leads to,
// and cut back to where it began unless the conversion ended well.
Outcome convert_in_place(ByteSource& in, const FilterOutput& output, const ConversionNames& names,
                         const Settings& settings, Reporter& reporter)
{
    InPlaceSink out(output.fd);
    const Outcome outcome = convert_into(in, out, names, settings, reporter);
    if (outcome == Outcome::converted) {
        out.keep();
        return outcome;
    }
    if (out.cut_back()) return outcome;
    reporter.say(Message::write_error(names.output, out.error()));
    return Outcome::fatal;
}

}  // namespace

Outcome convert_filter(ByteSource& in, const FilterOutput& output, const ConversionNames& names,
                       const Settings& settings, Reporter& reporter)
{
    if (output.stream) return convert_streamed(in, output, names, settings, reporter);
    if (output.copies == 1 && InPlaceSink::fits(output.fd))
        return convert_in_place(in, output, names, settings, reporter);
    // While the conversion runs it writes into the held copy only: a write
    // error then is the temporary file's, and named so.
    const std::string dir = HeldSink::temporary_dir();
    const std::string held_name = std::string(names.output) + "'s held copy in " + dir;
    const ConversionNames held_names{names.input, held_name.c_str()};
    HeldSink held(dir);
    const Outcome outcome = convert_into(in, held, held_names, settings, reporter);
    if (outcome != Outcome::converted) return outcome;
    return write_held(held, output, names, held_name.c_str(), reporter);
}
