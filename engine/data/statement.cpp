// The statement behind currentfile: operands and stack operators may stand
// between the file and the operator that reads it.
#include "engine/data/statement.h"

#include "engine/data/reads.h"

void Statement::begin(std::string_view literal)
{
    open_ = true;
    tokens = 0;
    filter_name.clear();
    operand_count = 0;
    subfile_to_ascii85_end = false;
    literal_ = literal;
}

// Operands (numbers, strings, names, the filter's name) and stack operators
// may stand before the operator that says what the file reads. Where the
// file itself is stored (def, put, a dictionary or array that closes), what
// it reads later is not known.
Statement::Step Statement::token(TokenKind kind, std::string_view text, StringValue string)
{
    uint16_t reads = reads_unknown;
    bool decided = true;
    if (kind == TokenKind::number || kind == TokenKind::string) {
        decided = false;
    } else if (kind == TokenKind::literal) {
        filter_name = text;
        decided = false;
    } else if (kind == TokenKind::name && text == "def" && tokens == 0 && !literal_.empty()) {
        open_ = false;
        return Step::stores_file;
    } else if (kind == TokenKind::name) {
        reads = operator_reads(text, decided);
    } else if (kind == TokenKind::immediate) {
        decided = false;
    }
    if (!decided && ++tokens < most_tokens) {
        // The subfile's filter begins its operands anew.
        if (kind != TokenKind::name || text != "filter") note_operand(kind, text, string);
        return Step::open;
    }
    return decide(reads);
}

// The subfile to the first "~>" is ASCII85 data only where an ASCII85
// filter reads it; read in any other way, it is byte-counted data.
Statement::Step Statement::decide(uint16_t reads)
{
    if (subfile_to_ascii85_end && reads != 0) reads = reads_bytes;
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
                         "resetfile", "token", "cvx", "pop"})) {
        // They take the object on top: the file only right behind it. Behind
        // an operand (`currentfile exch () pop`) the file stays for what
        // follows.
        if (operand_count == 0) return 0;
        decided = false;
        return reads_unknown;
    }
    if (text == "filter" && subfile_to_ascii85_end) {
        subfile_to_ascii85_end = false;
        return operands_are({Operand::ascii85}) ? ascii85_source : reads_bytes;
    }
    if (text == "filter" && filter_name == "SubFileDecode") return subfile_reads(decided);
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
    return filter_name == "ASCII85Decode"    ? ascii85_source
           : filter_name == "ASCIIHexDecode" ? hex_source
           : filter_name.empty()             ? reads_unknown
                                             : reads_binary;
}

// A /SubFileDecode filter on the file is read where its operands stand
// right behind the file, as Norvo knows them:
// - `currentfile exch () /SubFileDecode filter`: as many bytes as the
//   count under the file says (a PDF stream's /Length), for any empty
//   string;
// - `currentfile 1 (~>) /SubFileDecode filter`: Ghostscript's subfile
//   ends right behind the first "~>" with the count 0 (the "~>" left out
//   of its data) as with 1 (kept in it), which an /ASCII85Decode filter
//   made on it at once reads as the end of its data: then the file holds
//   ASCII85 data up to its first "~>", as under an /ASCII85Decode filter
//   on the file itself. What reads the subfile decides.
// Any other end string, a count with an end string, or operands that a
// stack operator moved read bytes by a count Norvo cannot tell.
uint16_t Statement::subfile_reads(bool& decided)
{
    if (operands_are({Operand::exch, Operand::empty_string, Operand::subfile})) return reads_counted;
    if (!operands_are({Operand::zero_or_one, Operand::ascii85_end, Operand::subfile})) return reads_bytes;
    subfile_to_ascii85_end = true;
    operand_count = 0;
    filter_name.clear();
    decided = false;
    return reads_unknown;
}

bool Statement::operands_are(std::initializer_list<Operand> expected) const
{
    if (expected.size() != operand_count) return false;
    uint8_t k = 0;
    for (const Operand o : expected)
        if (operands[k++] != o) return false;
    return true;
}

void Statement::note_operand(TokenKind kind, std::string_view text, StringValue string)
{
    Operand o = Operand::other;
    if (kind == TokenKind::name && text == "exch")
        o = Operand::exch;
    else if (kind == TokenKind::number && (text == "0" || text == "1"))
        o = Operand::zero_or_one;
    else if (kind == TokenKind::string && string == StringValue::empty)
        o = Operand::empty_string;
    else if (kind == TokenKind::string && string == StringValue::ascii85_end)
        o = Operand::ascii85_end;
    else if (kind == TokenKind::literal && text == "SubFileDecode")
        o = Operand::subfile;
    else if (kind == TokenKind::literal && text == "ASCII85Decode")
        o = Operand::ascii85;
    if (operand_count < most_tokens) operands[operand_count++] = o;
}
