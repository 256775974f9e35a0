// For the tests: what the program writes to one of its console streams,
// caught in memory for the life of the object.
#pragma once

#include <iosfwd>
#include <sstream>
#include <string>

class StreamCapture {
public:
    // Catches what is written to stream (std::cerr, std::cout) from now on.
    explicit StreamCapture(std::ostream& stream);
    // Gives the stream its own buffer back.
    ~StreamCapture();
    StreamCapture(const StreamCapture&) = delete;
    StreamCapture& operator=(const StreamCapture&) = delete;

    // All that has been caught so far.
    std::string str() const;

private:
    std::ostream& stream_;
    std::ostringstream text_;
    std::streambuf* saved_;
};
