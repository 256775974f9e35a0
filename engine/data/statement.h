// The statement behind a currentfile (or a name that holds the file): the
// tokens up to the operator that says what the code does with the file.
#pragma once

#include <cstdint>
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
    // What the string read last was, for the filter behind it.
    enum class StringBefore : uint8_t { other, empty, ascii85_end };
    // The next token of the statement; string says what the token before
    // it was when that was a string: "()", "(~>)" or another.
    Step token(TokenKind kind, std::string_view text, StringBefore string);
    uint16_t reads() const { return reads_; }
    const std::string& literal() const { return literal_; }

private:
    uint16_t operator_reads(std::string_view text, bool& decided);
    uint16_t filter_reads() const;
    bool ends_at_ascii85_end() const;
    Step decide(uint16_t reads);

    bool open_ = false;
    uint8_t tokens = 0;
    uint16_t reads_ = 0;
    std::string filter_name;
    StringBefore filter_after = StringBefore::other;  // the string before the filter's name
    std::string number;  // the number read last
    // A /SubFileDecode filter that ends at the first "~>" (its count 0 or
    // 1, its end string "~>"): made on the file, it reads ASCII85 data when
    // an /ASCII85Decode filter is made on it next.
    bool subfile_to_ascii85_end = false;
    std::string literal_;
};
