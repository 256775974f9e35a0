// norvo-check-pair [-NNN] INPUT OUTPUT [KIND@OFFSET ...]: a developer's tool
// that checks one pair of files as the output check does and says where
// they read differently; with -NNN no output line may be longer than NNN
// bytes. KIND is hex, hexfilter, ascii85, lines (a stretch of in-file data
// begins at that byte offset of the output), end (lines end there), hexend
// (hex data ends there), count (the conversion wrote a counted stream's
// count there) or content, stream85, streamhex (its body begins there).
// Exit status: 0 the same, 1 different, 2 a bad argument or unreadable file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "check/reading_check.h"

namespace {

constexpr size_t block = 64 * 1024;

bool give_mark(ReadingCheck& check, const char* arg)
{
    const char* at = std::strchr(arg, '@');
    if (at == nullptr || at[1] == '\0') return false;
    char* end = nullptr;
    const unsigned long long offset = std::strtoull(at + 1, &end, 10);
    if (*end != '\0') return false;
    const std::string kind(arg, static_cast<size_t>(at - arg));
    if (kind == "hex") check.data_begins(offset, DataKind::hex);
    else if (kind == "hexfilter") check.data_begins(offset, DataKind::hex_filter);
    else if (kind == "ascii85") check.data_begins(offset, DataKind::ascii85);
    else if (kind == "lines") check.data_begins(offset, DataKind::lines);
    else if (kind == "count") check.data_begins(offset, DataKind::stream_count);
    else if (kind == "content") check.data_begins(offset, DataKind::stream_content);
    else if (kind == "stream85") check.data_begins(offset, DataKind::stream_ascii85);
    else if (kind == "streamhex") check.data_begins(offset, DataKind::stream_hex);
    else if (kind == "end") check.data_ends(offset);
    else if (kind == "hexend") check.data_ends(offset, DataKind::hex);
    else return false;
    return true;
}

// Reads the next block of a file into the check; false at its end.
bool feed(std::FILE* file, ReadingCheck& check, bool input, char* buffer, bool& failed)
{
    const size_t got = std::fread(buffer, 1, block, file);
    if (got > 0) {
        if (input) check.input(buffer, got);
        else check.output(buffer, got);
    }
    if (std::ferror(file)) failed = true;
    return got > 0;
}

// The line length of "-NNN" (a number of 1 or more), or 0.
size_t line_length_of(const char* arg)
{
    if (arg[0] != '-' || arg[1] < '0' || arg[1] > '9') return 0;
    char* end = nullptr;
    const unsigned long long length = std::strtoull(arg + 1, &end, 10);
    return *end == '\0' ? static_cast<size_t>(length) : 0;
}

} // namespace

int main(int argc, char** argv)
{
    const size_t line_length = argc > 1 ? line_length_of(argv[1]) : 0;
    const int first = line_length > 0 ? 2 : 1;
    if (argc < first + 2) {
        std::fprintf(stderr, "usage: norvo-check-pair [-NNN] INPUT OUTPUT [hex|hexfilter|ascii85|lines|end|hexend|count|content|stream85|streamhex@OFFSET ...]\n");
        return 2;
    }
    ReadingCheck check(line_length > 0 ? line_length : ReadingCheck::any_length);
    for (int i = first + 2; i < argc; ++i) {
        if (!give_mark(check, argv[i])) {
            std::fprintf(stderr, "norvo-check-pair: not a mark: %s\n", argv[i]);
            return 2;
        }
    }
    std::FILE* in = std::fopen(argv[first], "rb");
    std::FILE* out = std::fopen(argv[first + 1], "rb");
    if (in == nullptr || out == nullptr) {
        std::fprintf(stderr, "norvo-check-pair: cannot open %s\n", in == nullptr ? argv[first] : argv[first + 1]);
        return 2;
    }
    static char buffer[block];
    bool failed = false;
    bool more_in = true;
    bool more_out = true;
    while ((more_in || more_out) && !failed && !check.differs()) {
        if (more_in && (check.input_waiting() < block || !more_out))
            more_in = feed(in, check, true, buffer, failed);
        else
            more_out = feed(out, check, false, buffer, failed);
    }
    std::fclose(in);
    std::fclose(out);
    if (failed) {
        std::fprintf(stderr, "norvo-check-pair: a read failed\n");
        return 2;
    }
    const Verdict verdict = check.finish();
    if (verdict.same) {
        std::printf("same\n");
        return 0;
    }
    std::printf("differs: line %u of the input, line %u of the output (%s)\n",
                verdict.input_line, verdict.output_line, verdict.what);
    return 1;
}
