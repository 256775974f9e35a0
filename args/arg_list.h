// The command line sorted into file arguments, options, option values and
// undefined options, handed out one at a time as copies.
#pragma once

#include <cstdint>

#include "args/list1.h"
#include "text/string.h"

class ArgList {
public:
    // argv[0] is never looked at. Without definitions (def_count 0 or defs
    // null) every argument that begins with '-' or '/' is an option and all
    // others are file arguments. takes_value may be null: no option takes a
    // value.
    ArgList(int16_t argc, const char* const* argv, int16_t def_count,
            const char* const* defs, const int16_t* takes_value);
    ~ArgList();
    ArgList(const ArgList&) = delete;
    ArgList& operator=(const ArgList&) = delete;

    int16_t num_files() const { return file_count; }
    int16_t num_options() const { return option_count; }
    int16_t num_undefined() const { return undefined_count; }
    int16_t more_files() const { return files_left; }
    int16_t more_options() const { return options_left; }
    int16_t more_undefined() const { return undefined_left; }

    // Each returns the next element of its sequence, or an empty String
    // when none is left.
    String next_file();
    String next_option();
    String next_undefined();
    // The value of the option that next_option handed out last.
    String option_value();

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
    int16_t file_count;
    int16_t option_count;
    int16_t undefined_count;
    int16_t file_position;
    int16_t option_position;
    int16_t undefined_position;
    List1 files;
    List1 options;
    List1 values;
    List1 undefined;
    List1 definitions;
    int16_t* takes_value_table;  // one entry per definition; null without
    int16_t files_left;
    int16_t options_left;
    int16_t undefined_left;

    void read_definitions(int16_t def_count, const char* const* defs,
                          const int16_t* takes_value);
    bool sort_defined(const String& s);
    bool look_up_value(const String& s, const char* following);
    bool takes_value_at(uint16_t k) const;
    bool is_cluster(const String& s);
    void split_cluster(const String& s);
    void count_elements();
};
