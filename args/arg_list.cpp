// ArgList: sorting the command line, with and without option definitions.
#include "args/arg_list.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>

#include "text/message_opening.h"

namespace {

[[noreturn]] void constructor_failure()
{
    std::cerr << message_opening() << "Memory allocation failure in ArgList ctor!" << std::endl;
    std::exit(1);
}

// A missing entry of a vector reads as the empty text.
const char* text_or_empty(const char* s) { return s != nullptr ? s : ""; }

// An argument (a file, an option or its value) longer than a String holds
// is kept cut to that length: it is then still longer than any path the
// system takes or any option Norvo knows, and is named where it is used,
// instead of ending the run here with an allocation failure.
String kept_argument(const char* arg)
{
    if (std::strlen(arg) <= String::longest) return String(arg);
    char* cut = strpart(arg, static_cast<uint16_t>(String::longest));
    String kept(cut);
    delete[] cut;
    return kept;
}

int16_t upcase_item(String** item)
{
    upcase((*item)->str());
    return 1;
}

int16_t lowcase_item(String** item)
{
    lowcase((*item)->str());
    return 1;
}

// The counts are 16-bit signed; a list longer than that would read as a
// negative count and its elements would never be handed out.
int16_t checked_count(const List1& list)
{
    if (list.length() > INT16_MAX) constructor_failure();
    return static_cast<int16_t>(list.length());
}

}  // namespace

ArgList::ArgList(int16_t argc, const char* const* argv, int16_t def_count,
                 const char* const* defs, const int16_t* takes_value)
    : ArgList(argc, argv, def_count, defs, takes_value, Rules())
{
}

ArgList::ArgList(int16_t argc, const char* const* argv, int16_t def_count,
                 const char* const* defs, const int16_t* takes_value, const Rules& rules)
    : rules_(rules)
{
    bool defined = def_count > 0 && defs != nullptr;
    if (defined) read_definitions(def_count, defs, takes_value);
    if (argv == nullptr) argc = 0;

    bool options_ended = false;
    for (int j = 1; j < argc; ++j) {
        const char* arg = text_or_empty(argv[j]);
        if (options_ended || !is_option(arg)) {
            files.add(kept_argument(arg));
            continue;
        }
        if (rules_.unix_dashes && std::strcmp(arg, "--") == 0) {
            options_ended = true;
            continue;
        }
        String s(kept_argument(arg + 1));
        if (!defined) {
            add_option(s, arg);
            continue;
        }
        if (!sort_defined(s, arg)) continue;
        const char* following = j < argc - 1 ? text_or_empty(argv[j + 1]) : nullptr;
        if (look_up_value(s, following)) ++j;
    }
    count_elements();
}

bool ArgList::is_option(const char* arg) const
{
    if (arg[0] == '-') return !(rules_.unix_dashes && arg[1] == '\0');
    if (arg[0] == '/') return rules_.slash_option == nullptr || rules_.slash_option(arg + 1);
    return false;
}

void ArgList::add_option(const String& s, const char* arg)
{
    options.add(s);
    typed.add(kept_argument(arg));
}

ArgList::~ArgList()
{
    delete[] takes_value_table;
}

void ArgList::read_definitions(int16_t def_count, const char* const* defs,
                               const int16_t* takes_value)
{
    takes_value_table = new (std::nothrow) int16_t[def_count];
    if (takes_value_table == nullptr) constructor_failure();
    for (int16_t i = 0; i < def_count; ++i) {
        definitions.add(String(defs[i]));
        takes_value_table[i] = takes_value != nullptr ? takes_value[i] : 0;
    }
}

// Sorts an option (without its '-' or '/') against the definitions. Returns
// true when s went to the options standing alone, so that its value is still
// to be looked up. A defined first letter decides before any whole-name match,
// and a cluster of defined letters wins over a value attached to the first.
bool ArgList::sort_defined(const String& s, const char* arg)
{
    char c = s[0];
    if (is_letter_def(c)) {
        if (s.length() <= 1) {
            add_option(s, arg);
            return true;
        }
        if (is_cluster(s)) {
            split_cluster(s, arg);
        } else if (takes_value_at(letter_def_index(c))) {
            add_option(String(1, c), arg);
            values.add(s.substring(1, static_cast<uint16_t>(s.length() - 1)));
        } else {
            undefined.add(s);
        }
        return false;
    }
    if (is_word_def(s)) {
        add_option(s, arg);
        return true;
    }
    undefined.add(s);
    return false;
}

// Appends the value of the option s that stands alone: the following
// argument, unless it is an option itself (following is null when s came from
// the last argument). Returns true when the following argument was used up.
bool ArgList::look_up_value(const String& s, const char* following)
{
    if (takes_value_at(word_def_index(s)) && following != nullptr && !is_option(following)) {
        values.add(kept_argument(following));
        return true;
    }
    values.add(String());
    return false;
}

bool ArgList::takes_value_at(uint16_t k) const
{
    return k < definitions.length() && takes_value_table[k] != 0;
}

// True when every character after the first is a single-letter definition.
bool ArgList::is_cluster(const String& s)
{
    for (uint16_t i = 1; i < s.length(); ++i) {
        if (!is_letter_def(s[i])) return false;
    }
    return true;
}

void ArgList::split_cluster(const String& s, const char* arg)
{
    for (uint16_t i = 0; i < s.length(); ++i) {
        add_option(String(1, s[i]), arg);
        values.add(String());
    }
}

void ArgList::count_elements()
{
    file_hand_out.start(checked_count(files));
    option_hand_out.start(checked_count(options));
    undefined_hand_out.start(checked_count(undefined));
    files.first();
    options.first();
    undefined.first();
}

uint16_t ArgList::letter_def_index(char c)
{
    uint16_t n = definitions.length();
    definitions.first();
    for (uint16_t i = 0; i < n; ++i) {
        String d = definitions.next();
        if (d.length() == 1 && d[0] == c) return i;
    }
    return n;
}

int16_t ArgList::is_letter_def(char c)
{
    return letter_def_index(c) < definitions.length() ? 1 : 0;
}

uint16_t ArgList::word_def_index(const String& s)
{
    uint16_t n = definitions.length();
    definitions.first();
    for (uint16_t i = 0; i < n; ++i) {
        if (definitions.next().compare(s) == 1) return i;
    }
    return n;
}

int16_t ArgList::is_word_def(const String& s)
{
    return word_def_index(s) < definitions.length() ? 1 : 0;
}

// The file arguments come through the cursor of their list, which the
// constructor left on the first of them.
String ArgList::next_file()
{
    return file_hand_out.take() >= 0 ? files.next() : String();
}

String ArgList::next_option()
{
    const int16_t i = option_hand_out.take();
    return i >= 0 ? options[static_cast<uint16_t>(i)] : String();
}

String ArgList::next_undefined()
{
    const int16_t i = undefined_hand_out.take();
    return i >= 0 ? undefined[static_cast<uint16_t>(i)] : String();
}

// Before the first next_option this asks for element -1, which the list
// treats as out of range.
String ArgList::option_value()
{
    return values[static_cast<uint16_t>(option_hand_out.position - 1)];
}

String ArgList::typed_option()
{
    if (option_hand_out.position == 0) return String();
    return typed[static_cast<uint16_t>(option_hand_out.position - 1)];
}

void ArgList::upcase_files() { files.apply(upcase_item); }
void ArgList::lowcase_files() { files.apply(lowcase_item); }
void ArgList::upcase_options() { options.apply(upcase_item); }
void ArgList::lowcase_options() { options.apply(lowcase_item); }
