// HeldSink: chunks of memory up to the bound, then an OutputFile that is
// never put in place (without a name where the file system allows, else a
// hidden one that a signal removes), read back to be written out.
#include "host/held_sink.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

const size_t chunk_size = 1u << 20;
// What one read of the temporary file takes on the way out.
const size_t read_back_size = 1u << 20;

}  // namespace

HeldSink::HeldSink(const std::string& dir, size_t bound) : dir_(dir), bound_(bound) {}

std::string HeldSink::temporary_dir()
{
    const char* dir = std::getenv("TMPDIR");
    return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

void HeldSink::write_bytes(const char* from, uint16_t n)
{
    write_block(from, n);
}

void HeldSink::write_block(const char* from, size_t n)
{
    if (error_ != 0 || n == 0) return;
    if (!spill_ && size_ + n > bound_) spill();
    if (error_ != 0) return;
    if (spill_) {
        spill_->file().write_block(from, n);
        if (!spill_->file().good()) error_ = spill_->file().error() != 0 ? spill_->file().error() : EIO;
    } else {
        hold(from, n);
    }
    if (error_ == 0) size_ += n;
}

void HeldSink::hold(const char* from, size_t n)
{
    while (n > 0) {
        if (chunks_.empty() || last_used_ == chunk_size) {
            chunks_.push_back(std::unique_ptr<char[]>(new char[chunk_size]));
            last_used_ = 0;
        }
        const size_t room = chunk_size - last_used_;
        const size_t k = n < room ? n : room;
        std::memcpy(chunks_.back().get() + last_used_, from, k);
        last_used_ += k;
        from += k;
        n -= k;
    }
}

// The file is made in dir_ with no name at all where it can be; its
// permissions keep it the user's own either way.
void HeldSink::spill()
{
    spill_ = std::make_unique<OutputFile>((dir_ + "/norvo-held").c_str());
    const bool made = spill_->create_unlooked(0600) || (spill_->error() == 0 && spill_->create(0600));
    if (!made) {
        error_ = spill_->error() != 0 ? spill_->error() : EIO;
        return;
    }
    File& file = spill_->file();
    for (size_t i = 0; i < chunks_.size() && file.good(); ++i)
        file.write_block(chunks_[i].get(), i + 1 == chunks_.size() ? last_used_ : chunk_size);
    if (!file.good()) error_ = file.error() != 0 ? file.error() : EIO;
    chunks_.clear();
    last_used_ = 0;
}

bool HeldSink::finish()
{
    if (error_ == 0 && spill_ && !spill_->file().finish())
        error_ = spill_->file().error() != 0 ? spill_->file().error() : EIO;
    return error_ == 0;
}

HeldSink::Delivery HeldSink::write_to(ByteSink& out)
{
    if (!spill_) {
        for (size_t i = 0; i < chunks_.size() && out.good(); ++i)
            out.write_block(chunks_[i].get(), i + 1 == chunks_.size() ? last_used_ : chunk_size);
        return out.finish() ? Delivery::done : Delivery::write_failed;
    }
    std::vector<char> piece(read_back_size);
    for (uint64_t at = 0; at < size_ && out.good();) {
        const long got = spill_->read_back(at, piece.data(), piece.size());
        if (got <= 0) {
            error_ = got < 0 ? spill_->error() : EIO;
            return Delivery::read_failed;
        }
        out.write_block(piece.data(), static_cast<size_t>(got));
        at += static_cast<uint64_t>(got);
    }
    return out.finish() ? Delivery::done : Delivery::write_failed;
}
