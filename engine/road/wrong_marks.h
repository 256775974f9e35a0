// For the test of the output check only (the norvo_wrongbyte program): data
// marks that say other than the conversion did, as a faulty data finder
// might. NORVO_WRONG_MARK=drop leaves out the marks of counted streams (the
// check must read them by itself); NORVO_WRONG_MARK=N moves each of them N
// bytes on (the check must find them where the conversion did not write
// one). Every other mark passes as it is.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/marks/data_marks.h"

class WrongMarks final : public DataMarks {
public:
    explicit WrongMarks(DataMarks& marks) : marks_(marks)
    {
        const char* wrong = std::getenv("NORVO_WRONG_MARK");
        if (wrong == nullptr) return;
        drop_ = std::strcmp(wrong, "drop") == 0;
        if (!drop_) shift_ = std::atoll(wrong);  // any other word: 0, the marks as made
    }

    void begins(uint64_t output_offset, DataMarkKind kind) override
    {
        if (!is_stream(kind)) {
            marks_.begins(output_offset, kind);
        } else if (!drop_) {
            marks_.begins(static_cast<uint64_t>(static_cast<int64_t>(output_offset) + shift_), kind);
        }
    }
    void ends(uint64_t output_offset, DataMarkKind kind) override { marks_.ends(output_offset, kind); }

private:
    static bool is_stream(DataMarkKind kind)
    {
        return kind == DataMarkKind::stream_count || kind == DataMarkKind::stream_content ||
               kind == DataMarkKind::stream_ascii85 || kind == DataMarkKind::stream_hex;
    }

    DataMarks& marks_;
    bool drop_ = false;
    int64_t shift_ = 0;
};

// The marks a conversion of the road or the filter gives, named name:
// marks themselves, but a WrongMarks over them in the program that tests
// the output check (built with NORVO_WRONG_BYTE).
#ifdef NORVO_WRONG_BYTE
#define CONVERSION_MARKS(name, marks) WrongMarks name(marks)
#else
#define CONVERSION_MARKS(name, marks) DataMarks& name = marks
#endif
