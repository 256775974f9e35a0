// StreamCapture: a console stream written into a string.
#include "testsupport/stream_capture.h"

#include <ostream>

StreamCapture::StreamCapture(std::ostream& stream)
    : stream_(stream), saved_(stream.rdbuf(text_.rdbuf()))
{
}

StreamCapture::~StreamCapture()
{
    stream_.rdbuf(saved_);
}

std::string StreamCapture::str() const
{
    return text_.str();
}
