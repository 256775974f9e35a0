// The check sits between the conversion and its source and sink.
#include "engine/road/verified_conversion.h"

#include "check/reading_check.h"
#include "engine/marks/check_marks.h"
#include "engine/road/wrong_byte_sink.h"
#include "engine/road/wrong_marks.h"
#include "files/bytes/checking_sink.h"
#include "files/bytes/checking_source.h"

// Runs convert_passes with one ReadingCheck fed by the wrapped source, the wrapped sink and the
// data marks. Any outcome other than converted is returned as it is, before a verdict is asked
// for; a verdict that differs is reported and turns converted into not_converted.
Converted convert_verified(ByteSource& in, ByteSink& out, const ConversionNames& names,
                           const Settings& settings, Reporter& reporter)
{
    // Stands first so that it is destroyed last, after the wrappers built on it.
    ReadingCheck check(settings.line_length);
    CheckingSource source(in, check);
    CheckingSink checking(out, check);
    CONVERSION_SINK(sink, checking);
    CheckMarks check_marks(check);
    CONVERSION_MARKS(marks, check_marks);
    Converted converted = convert_passes(source, sink, names, settings, reporter, &marks);
    if (converted.outcome != Outcome::converted) return converted;
    source.finish();
    const Verdict verdict = check.finish();
    if (verdict.same) return converted;
    reporter.say(Message::check_differs(names.input, verdict.input_line, verdict.output_line));
    converted.outcome = Outcome::not_converted;
    return converted;
}
