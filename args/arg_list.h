// The command line sorted into file arguments, options, option values and
// undefined options, handed out one at a time as copies.
#pragma once

#include <cstdint>

#include "args/list1.h"
#include "text/string.h"

class ArgList {
public:
    // How options are told from file arguments. The default is the DOS
    // reading: every argument that begins with '-' or '/' is an option.
    struct Rules {
        // When set, an argument that begins with '/' is an option only when
        // this says so of the text after the '/'; any other is a file
        // argument (an absolute path).
        bool (*slash_option)(const char* after_slash) = nullptr;
        // A lone "-" is a file argument (standard input or output), and a
        // lone "--" ends the options: every argument after it is a file
        // argument. "--" itself is neither.
        bool unix_dashes = false;
    };

    // argv[0] is never looked at. Without definitions (def_count 0 or defs
    // null) every option (see Rules) goes to the options and all other
    // arguments are file arguments. takes_value may be null: no option
    // takes a value.
    ArgList(int16_t argc, const char* const* argv, int16_t def_count,
            const char* const* defs, const int16_t* takes_value);
    ArgList(int16_t argc, const char* const* argv, int16_t def_count,
            const char* const* defs, const int16_t* takes_value, const Rules& rules);
    ~ArgList();
    ArgList(const ArgList&) = delete;
    ArgList& operator=(const ArgList&) = delete;

    int16_t num_files() const { return file_hand_out.count; }
    int16_t num_options() const { return option_hand_out.count; }
    int16_t num_undefined() const { return undefined_hand_out.count; }
    int16_t more_files() const { return file_hand_out.left; }
    int16_t more_options() const { return option_hand_out.left; }
    int16_t more_undefined() const { return undefined_hand_out.left; }

    // Each returns the next element of its sequence, or an empty String
    // when none is left.
    String next_file();
    String next_option();
    String next_undefined();
    // The value of the option that next_option handed out last.
    String option_value();
    // The argument that the option next_option handed out last came from,
    // as typed (its '-' or '/' and its case kept), for messages; an empty
    // String before the first next_option.
    String typed_option();

    // Convert the stored elements in place; what next_file hands out next
    // stays the same element.
    void upcase_files();
    void lowcase_files();
    void upcase_options();
    void lowcase_options();

    // Lookups in the definitions, byte for byte and case-sensitive. An index
    // lookup that finds nothing gives the number of definitions.
    int16_t is_letter_def(char c);
    uint16_t letter_def_index(char c);
    int16_t is_word_def(const String& s);
    uint16_t word_def_index(const String& s);

private:
    // How far one of the three sequences has been handed out. The flag
    // left is cleared by the call that hands out the last element, so that
    // a loop on it visits each element once.
    struct HandOut {
        int16_t count = 0;     // elements in the sequence's list
        int16_t position = 0;  // how many have been handed out
        int16_t left = 0;      // 1 while elements are left, else 0

        void start(int16_t n)
        {
            count = n;
            position = 0;
            left = n > 0 ? 1 : 0;
        }
        // Counts the next element as handed out and returns its index, or
        // -1 when none is left.
        int16_t take()
        {
            if (position < count) {
                ++position;
                if (position == count) left = 0;
                return static_cast<int16_t>(position - 1);
            }
            left = 0;
            return -1;
        }
    };

    HandOut file_hand_out;
    HandOut option_hand_out;
    HandOut undefined_hand_out;
    List1 files;
    List1 options;
    List1 values;
    List1 undefined;
    List1 definitions;
    List1 typed;  // for each entry of options, the argument it came from
    int16_t* takes_value_table = nullptr;  // one entry per definition; null without
    Rules rules_;

    void read_definitions(int16_t def_count, const char* const* defs,
                          const int16_t* takes_value);
    bool is_option(const char* arg) const;
    void add_option(const String& s, const char* arg);
    bool sort_defined(const String& s, const char* arg);
    bool look_up_value(const String& s, const char* following);
    bool takes_value_at(uint16_t k) const;
    bool is_cluster(const String& s);
    void split_cluster(const String& s, const char* arg);
    void count_elements();
};
