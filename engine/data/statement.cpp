// The statement behind currentfile: operands and stack operators may stand
// between the file and the operator that reads it.
#include "engine/data/statement.h"

#include "engine/data/reads.h"

void Statement::begin(std::string_view literal)
{
    open_ = true;
    tokens = 0;
    filter_name.clear();
    number.clear();
    subfile_to_ascii85_end = false;
    literal_ = literal;
}

// Operands (numbers, strings, names, the filter's name) and stack operators
// may stand before the operator that says what the file reads. Where the
// file itself is stored (def, put, a dictionary or array that closes), what
// it reads later is not known.
Statement::Step Statement::token(TokenKind kind, std::string_view text, StringBefore string)
{
    uint16_t reads = reads_unknown;
    bool decided = true;
    if (kind == TokenKind::number || kind == TokenKind::string) {
        if (kind == TokenKind::number) number = text;
        decided = false;
    } else if (kind == TokenKind::literal) {
        filter_name = text;
        filter_after = string;
        decided = false;
    } else if (kind == TokenKind::name && text == "def" && tokens == 0 && !literal_.empty()) {
        open_ = false;
        return Step::stores_file;
    } else if (kind == TokenKind::name) {
        reads = operator_reads(text, decided);
    } else if (kind == TokenKind::immediate) {
        decided = false;
    }
    if (!decided && ++tokens < 8) return Step::open;
    return decide(reads);
}

Statement::Step Statement::decide(uint16_t reads)
{
    open_ = false;
    reads_ = reads;
    return Step::decided;
}

// What the operator behind currentfile reads from it; decided turns false
// for a stack operator or an operand, which leave the statement open.
uint16_t Statement::operator_reads(std::string_view text, bool& decided)
{
    if (is_one_of(text, {"exch", "dup", "index", "copy", "roll"})) {
        decided = false;
        return reads_unknown;
    }
    if (text == "eexec") return reads_eexec;
    if (text == "readhexstring") return reads_hex_now;
    if (is_one_of(text, {"readstring", "read"})) return reads_bytes;
    if (text == "readline") return reads_lines;
    if (is_one_of(text, {"closefile", "flushfile", "status", "fileposition", "bytesavailable",
                         "resetfile", "token", "cvx", "pop"}))
        return 0;
    if (text == "filter" && subfile_to_ascii85_end) {
        subfile_to_ascii85_end = false;
        return filter_name == "ASCII85Decode" ? ascii85_source : reads_bytes;
    }
    if (text == "filter" && ends_at_ascii85_end()) {
        // What reads the subfile decides.
        subfile_to_ascii85_end = true;
        filter_name.clear();
        decided = false;
        return reads_unknown;
    }
    if (text == "filter") return filter_reads();
    if (is_one_of(text, {"image", "imagemask", "colorimage"}))
        return reads_binary;  // the file itself as the data source
    if (!is_one_of(text, {"def", "put", "store", "exec", "load"}))
        decided = false;  // an operand, such as the name of a string
    return reads_unknown;
}

// What a filter on currentfile reads, by the filter's name before it.
uint16_t Statement::filter_reads() const
{
    const bool counted = filter_after == StringBefore::empty;
    return filter_name == "ASCII85Decode"    ? ascii85_source
           : filter_name == "ASCIIHexDecode" ? hex_source
           : filter_name == "SubFileDecode"  ? (counted ? reads_counted : reads_bytes)
           : filter_name.empty()             ? reads_unknown
                                             : reads_binary;
}

// `currentfile 1 (~>) /SubFileDecode filter`: Ghostscript's subfile ends
// right behind the first "~>" with the count 0 (the "~>" left out of its
// data) as with 1 (kept in it), which an /ASCII85Decode filter on it reads
// as the end of its data: then the file holds ASCII85 data up to its first
// "~>", as under an /ASCII85Decode filter on the file itself.
bool Statement::ends_at_ascii85_end() const
{
    return filter_name == "SubFileDecode" && filter_after == StringBefore::ascii85_end &&
           (number == "0" || number == "1");
}
