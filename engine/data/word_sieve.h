// A first look at a word against a set of words, by its first byte and its
// length alone: most words that are none of the set are told so at once,
// and only the others need a look at the set itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

class WordSieve {
public:
    constexpr WordSieve() = default;
    constexpr WordSieve(std::initializer_list<std::string_view> words)
    {
        for (const std::string_view w : words) add(w);
    }

    constexpr void add(std::string_view word) { by_first_[first_of(word)] |= length_bit(word); }
    // False when word is surely none of the words added; true when it may
    // be one of them.
    constexpr bool may_hold(std::string_view word) const
    {
        return (by_first_[first_of(word)] & length_bit(word)) != 0;
    }

private:
    // An empty word has a place of its own: no other word has length 0.
    static constexpr unsigned char first_of(std::string_view w)
    {
        return w.empty() ? 0 : static_cast<unsigned char>(w[0]);
    }
    // Lengths from 31 on share the last bit.
    static constexpr uint32_t length_bit(std::string_view w)
    {
        return uint32_t{1} << (w.size() < 31 ? w.size() : 31);
    }

    uint32_t by_first_[256] = {};
};
