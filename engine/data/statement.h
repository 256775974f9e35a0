// The statement behind a currentfile (or a name that holds the file): the
// tokens up to the operator that says what the code does with the file.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/core/token_reader.h"

// One file's, beside the data finder, which alone writes it.
class Statement {
public:
    // What a token did to the statement.
    enum class Step : uint8_t {
        open,         // it is not decided yet
        decided,      // it reads as reads() says (0: nothing of note)
        stores_file,  // `/name currentfile def`: the file is kept under literal()
    };

    // A currentfile, or a name that holds the file, begins a statement;
    // literal is the literal name right before a currentfile, if any.
    void begin(std::string_view literal);
    bool open() const { return open_; }
    // What a string stands for, as the end of a /SubFileDecode filter: no
    // byte, "~>", or another.
    enum class StringValue : uint8_t { other, empty, ascii85_end };
    // The next token of the statement; string says what the token stands
    // for when it is a string.
    Step token(TokenKind kind, std::string_view text, StringValue string);
    uint16_t reads() const { return reads_; }
    const std::string& literal() const { return literal_; }

private:
    // A token of the statement, as far as a /SubFileDecode filter's
    // operands are told by it.
    enum class Operand : uint8_t {
        other,
        exch,
        zero_or_one,  // the number 0 or 1
        empty_string,
        ascii85_end,  // the string "~>"
        subfile,      // /SubFileDecode
        ascii85,      // /ASCII85Decode
    };
    static constexpr uint8_t most_tokens = 8;

    uint16_t operator_reads(std::string_view text, bool& decided);
    uint16_t filter_reads() const;
    uint16_t subfile_reads(bool& decided);
    bool operands_are(std::initializer_list<Operand> operands) const;
    void note_operand(TokenKind kind, std::string_view text, StringValue string);
    Step decide(uint16_t reads);

    bool open_ = false;
    uint8_t tokens = 0;
    uint16_t reads_ = 0;
    std::string filter_name;
    // The tokens behind the file (or behind the subfile made on it), most_tokens at most.
    std::array<Operand, most_tokens> operands{};
    uint8_t operand_count = 0;
    // A /SubFileDecode filter that ends at the first "~>" has been made on
    // the file: it reads ASCII85 data when an /ASCII85Decode filter is made
    // on it at once.
    bool subfile_to_ascii85_end = false;
    std::string literal_;
};
