// The in-file data that the data finder reads: data that the program reads
// from its own file behind the code that reads it, hexadecimal (eexec,
// readhexstring, /ASCIIHexDecode) or ASCII85, with the lines that a reader
// reads back before it, up to where the data ends.
#pragma once

#include <cstdint>

#include "engine/core/data_state.h"
#include "engine/core/give_up.h"
#include "engine/core/scan_marks.h"
#include "engine/core/scan_state.h"

enum class DataMode : uint8_t { none, hex, ascii85 };

// What begins behind the code that runs: data of a kind, read by eexec,
// with lines read back behind it, ended by the '>' of /ASCIIHexDecode, or
// behind lines that a reader reads first (kept_lines of them, all_lines
// when Norvo cannot tell how many).
struct DataStart {
    DataMode kind = DataMode::none;
    bool eexec = false;
    bool lines = false;
    bool ends_at_angle = false;
    uint32_t kept_lines = 0;
};

// One file's, beside the data finder, which alone writes it.
class InFileData {
public:
    static constexpr uint32_t all_lines = UINT32_MAX;

    void begin(const DataStart& start);
    DataMode mode() const { return mode_; }
    bool active() const { return mode_ != DataMode::none; }
    // No data under way or just begun, no lines read back pending: the end
    // of a part changes nothing here.
    bool at_rest() const { return mode_ == DataMode::none && !fresh && kept_lines == 0; }
    // The hex data begun last is read through /ASCIIHexDecode: its '>' ends it.
    bool ends_at_angle() const { return ends_at_angle_; }
    // ASCII85 data under way, no '~' waiting, no line read back pending.
    bool plain_ascii85() const
    {
        return mode_ == DataMode::ascii85 && !fresh && !tilde && kept_lines == 0;
    }
    // Hexadecimal data under way, not inside a comment kept in it, no line
    // read back pending.
    bool plain_hex() const
    {
        return mode_ == DataMode::hex && !fresh && !comment && kept_lines == 0;
    }
    // Digits of the data read beside the finder (fast lines of data).
    void digits_passed(uint32_t n) { digits += n; }
    // Reads the data from i on, up to the end of the span or of the data
    // (i then on the code behind it). Says in why where the file must be
    // given up.
    void read(const char* t, uint16_t& i, uint16_t end, GiveUp& why);
    // The part has ended: data that began in it must begin on a line of
    // its own where its neighbours matter, and lines read back must stay
    // as they were. fresh says whether the data began in the part.
    GiveUp end_part(bool split, bool name_ends_line, bool kept_line_changed, bool ends_with_lf,
                    bool& fresh);
    // A comment that the scan kept inside the data, or behind data that
    // the program reads lines after, must stand whole; before says what
    // the part began with.
    GiveUp check_kept_comment(const ScanState& scan, const ScanMarks& marks, bool scanned,
                              bool split, bool fresh, const DataState& before) const;
    // What the scanner is to know of the data as the next piece begins
    // (all but reads_ascii85).
    void tell(DataState& state) const;

private:
    uint16_t skip_plain(const char* t, uint16_t i, uint16_t end);
    uint16_t skip_hex_run(const char* t, uint16_t i, uint16_t end);
    GiveUp read_char(char c, bool& taken);
    GiveUp read_ascii85_char(char c);
    GiveUp end_data();
    bool keeps_comments() const;
    GiveUp keep_read_lines(bool split, bool fresh_part, bool name_ends_line,
                           bool kept_line_changed, bool ends_with_lf);

    DataMode mode_ = DataMode::none;
    bool tilde = false;  // in ASCII85 data, behind a '~'
    bool eexec = false;
    bool ends_at_angle_ = false;
    bool fresh = false;    // it began in the part being read
    bool lines = false;    // the program reads lines behind it
    bool comment = false;  // in a comment kept inside hex data
    uint32_t digits = 0;
    // Lines behind the name that ran a reader, which the program reads
    // back with readline before its ASCII85 data: they stay as they are.
    uint32_t kept_lines = 0;
};
