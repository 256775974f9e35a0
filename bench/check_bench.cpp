// Times the output check alone: pairs of an input and its conversion, read
// into memory first, then checked in blocks of 64 KiB as a conversion would
// feed them (the input while less than a block of it waits, the output
// otherwise).
//   check_bench [-NNN] ROUNDS INPUT OUTPUT [INPUT OUTPUT ...]
//   check_bench [-NNN] ROUNDS --list FILE   (FILE: one "INPUT OUTPUT" a line)
// With -NNN the output's lines are held to that line length, as Norvo's
// check holds them.
// Prints the fastest round: seconds, ns per byte of input and output, and
// whether every pair read alike.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "check/reading_check.h"

namespace {

constexpr size_t block = 64 * 1024;

std::string slurp(const std::string& name)
{
    std::ifstream file(name, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "check_bench: cannot read %s\n", name.c_str());
        std::exit(2);
    }
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool check(const std::string& input, const std::string& output, size_t line_length)
{
    ReadingCheck reading(line_length);
    size_t in_at = 0;
    size_t out_at = 0;
    while ((in_at < input.size() || out_at < output.size()) && !reading.differs()) {
        if (in_at < input.size() && (reading.input_waiting() < block || out_at == output.size())) {
            const size_t n = std::min(block, input.size() - in_at);
            reading.input(input.data() + in_at, n);
            in_at += n;
        } else {
            const size_t n = std::min(block, output.size() - out_at);
            reading.output(output.data() + out_at, n);
            out_at += n;
        }
    }
    return reading.finish().same;
}

} // namespace

int main(int argc, char** argv)
{
    size_t line_length = ReadingCheck::any_length;
    if (argc > 1 && argv[1][0] == '-' && argv[1][1] >= '0' && argv[1][1] <= '9') {
        line_length = static_cast<size_t>(std::atol(argv[1] + 1));
        --argc;
        ++argv;
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: check_bench [-NNN] ROUNDS INPUT OUTPUT [...] | [-NNN] ROUNDS --list FILE\n");
        return 2;
    }
    const int rounds = std::max(1, std::atoi(argv[1]));
    std::vector<std::pair<std::string, std::string>> pairs;
    if (std::string(argv[2]) == "--list") {
        std::ifstream list(argv[3]);
        std::string in;
        std::string out;
        while (list >> in >> out) pairs.emplace_back(slurp(in), slurp(out));
    } else {
        for (int i = 2; i + 1 < argc; i += 2) pairs.emplace_back(slurp(argv[i]), slurp(argv[i + 1]));
    }
    size_t bytes = 0;
    for (const auto& [in, out] : pairs) bytes += in.size() + out.size();
    double best = 1e30;
    bool all_same = true;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (const auto& [in, out] : pairs) all_same = check(in, out, line_length) && all_same;
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    std::printf("%zu pairs, %zu bytes: %.4f s, %.3f ns/byte, %s\n", pairs.size(), bytes, best,
                best * 1e9 / static_cast<double>(bytes), all_same ? "all alike" : "SOME DIFFER");
    return all_same ? 0 : 1;
}
