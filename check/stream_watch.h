// What a file's own code says of its counted streams, as one reading
// passes it: the procedures that read the file by a count (and so the names
// behind which a stream's body begins), and the dictionary written at the
// top level with its first /Filter. The reading tells it the braces,
// dictionaries and the names it asks for; it knows no bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/read_unit.h"

class StreamWatch {
public:
    StreamWatch();

    // A '{' in code; name: the literal name right before it (a procedure
    // defined by that name), else empty. A '}'.
    void procedure_opens(std::string_view name);
    void procedure_closes();
    bool in_procedure() const { return depth_ > 0; }

    // "<<" and ">>" in code outside procedures; dictionary_closes says
    // whether the dictionary that closed stood at the top level.
    void dictionary_opens();
    bool dictionary_closes();
    // Directly inside a dictionary at the top level: where /Length and
    // /Filter are its own.
    bool in_top_dictionary() const { return depth_ == 0 && dictionary_depth_ == 1; }

    // Which names the reading must read whole and tell: by the first byte of
    // an executable (or immediate) name, and of a literal one.
    bool watches_name(uint8_t first) const { return first_bytes_[depth_ > 0 ? 1 : 0][first]; }
    bool watches_literal(uint8_t first) const
    {
        return depth_ > 0 ? first == 'S' : dictionary_depth_ == 1;
    }

    // No name nor literal is looked at here: at the top level, outside the
    // top-level dictionary, in a file that defines no reader.
    bool watches_nothing() const { return depth_ == 0 && dictionary_depth_ != 1 && readers_.empty(); }

    // What a procedure does that reads the file through /SubFileDecode: by
    // a count from the stack (a counted stream), or to an end string.
    enum class Reader : uint8_t { none, counted, to_end_string };
    // An executable or immediate name read whole: at the top level, the
    // reader it names, if any. Inside a procedure, such a name or
    // currentfile marks the procedure (and none is said).
    Reader name_read(std::string_view name);
    // A literal name read whole: /Length or /Filter directly in the
    // top-level dictionary, /SubFileDecode inside a procedure.
    enum class Key : uint8_t { other, length, filter, subfile };
    Key literal_read(std::string_view name) const;
    // Inside a procedure, "() /SubFileDecode filter" read: a filter that
    // reads by a count from the stack; "/SubFileDecode filter" behind any
    // other token but the string "~>": one that reads to an end string.
    void counted_filter();
    void end_string_filter();
    // The first filter of the top-level dictionary (a name, or "?" for
    // anything else), and how its stream's body is read.
    void filter_named(std::string_view name);
    BodyKind body() const;

    // The longest name that is told.
    static constexpr size_t longest_name = 32;

private:
    // A procedure being read: its name, and what it does that reads the
    // file through a subfile: "()" /SubFileDecode (or another end string)
    // and currentfile in it, or a procedure that does so called from it.
    struct Frame {
        std::string name;
        bool subfile = false;
        bool end_string_subfile = false;
        bool currentfile = false;
        bool calls_reader = false;
        bool calls_end_string_reader = false;
        Reader reads() const;
        void calls(Reader reader);
    };
    struct Named {
        std::string name;
        Reader reads;
    };
    Reader reader_of(std::string_view name) const;
    void define(const std::string& name, Reader reads);
    void note_first_bytes();

    std::vector<Frame> frames_;  // the innermost last; past deepest only counted
    size_t depth_ = 0;
    size_t dictionary_depth_ = 0;
    std::string filter_;
    std::vector<Named> readers_;
    // The first bytes of the names looked at, at the top level [0] (the
    // readers') and inside procedures [1] (currentfile's too).
    std::array<std::array<bool, 256>, 2> first_bytes_{};
};
