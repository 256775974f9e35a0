// HeldMessage: the fields as said, the texts copied.
#include "engine/core/held_message.h"

namespace {

std::optional<std::string> copy_of(const char* text)
{
    // A std::string cannot be built from a null pointer, and a missing text must stay distinct
    // from an empty one.
    if (text == nullptr) return std::nullopt;
    return std::string(text);
}

const char* text_of(const std::optional<std::string>& kept)
{
    return kept ? kept->c_str() : nullptr;
}

}  // namespace

HeldMessage::HeldMessage(const Message& said)
    : said_(said), input_(copy_of(said.input)), output_(copy_of(said.output)), text_(copy_of(said.text))
{
}

Message HeldMessage::message() const
{
    // The copy still carries the sayer's pointers, so each of the three texts must be replaced.
    Message m = said_;
    m.input = text_of(input_);
    m.output = text_of(output_);
    m.text = text_of(text_);
    return m;
}
