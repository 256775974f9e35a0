// An output that appears whole or not at all: written into a new temporary
// file in its directory, which takes the output's name only when its last
// byte is written, so that a failure leaves whatever stood there untouched.
#pragma once

#include <sys/types.h>

#include <string>

#include "files/file.h"
#include "files/file_id.h"

class OutputFile {
public:
    // What stands under the output's name.
    enum class Place {
        free,      // nothing
        taken,     // a file or a symbolic link, which the output may replace
        unusable,  // something else, a file this user may not write, or no
                   // way to look: error() says why
    };
    // done; same_as_input and write_failed, rename_failed (error() says
    // why): the temporary file is gone; taken: the name, found free, is
    // taken now, and the temporary file stays as it is, to be committed
    // after another look (place()) or discarded.
    enum class Commit { done, same_as_input, write_failed, rename_failed, taken };

    // The output named host_path, a host path as it stands.
    explicit OutputFile(const char* host_path);
    // Removes the temporary file if it was not put in place.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Looks at the name; the commit goes by what the last look found.
    Place place();
    // Makes the temporary file, with permissions less the umask; false,
    // with error(), when it cannot be made. Where place() found the name
    // free, the file has no name until the commit links it in.
    bool create(unsigned permissions);
    // What the conversion writes into.
    File& file() { return file_; }
    // Closes the temporary file and puts it under the output's name as the
    // last look found it. Where the name was free, the link (or rename)
    // replaces nothing and finds out if something came there meanwhile
    // (taken). Where it was taken, the temporary file (given a hidden name
    // first where it has none) is renamed over what stands there, which is
    // looked at once more first: when it now leads to input (a link put
    // there meanwhile), the temporary file goes instead. A rename replaces
    // a symbolic link itself; nothing is ever written through one. No
    // fsync: a file that was renamed is whole for every later reader, and
    // a crash of the whole system loses no old output that a rename did
    // not replace.
    Commit commit(const FileId& input);
    // Makes the temporary file without a look at the output's name first,
    // as if place() had found it free: a file without a name, whose commit
    // links it in and finds out (taken) where the name is taken, replacing
    // nothing. False where no such file can be made.
    bool create_unlooked(unsigned permissions);
    // As commit(), where it replaces nothing (the name was free), and the
    // file put in place is remembered, so that withdraw() can take it away
    // again; until keep_placed() or withdraw(), a signal that ends the
    // program takes it away too (see ExitCleanup::hold_placed).
    Commit commit_new(const FileId& input);
    // The output that commit_new() put in place stays, whatever ends the
    // program; the destructor says so too.
    void keep_placed();
    // Removes the output that commit_new() put in place, if its name still
    // leads to that file.
    void withdraw();
    // Removes the temporary file.
    void discard();
    // Whether a temporary file stands ready whose commit replaces nothing:
    // the last look (or create_unlooked()) found the name free.
    bool replaces_nothing() const { return was_free_ && written_fd_ >= 0; }
    // Closes the temporary file (a file without a name gets a hidden one
    // first), so that it waits for its commit without a descriptor; a
    // failure of the close is the commit's to say. No longer held as in
    // use then: only a run out of descriptors sets files aside.
    void set_aside();
    // Whether the temporary file still holds a descriptor.
    bool holds_descriptor() const { return written_fd_ >= 0 || in_use_fd_ >= 0; }
    // Reads up to n bytes of what has been written, from offset on, into
    // into (the conversion's sink finished): how many, 0 at the end, -1
    // (with error()) when the read fails. For the output check before the
    // commit.
    long read_back(uint64_t offset, char* into, size_t n);

    int error() const { return error_; }
    const std::string& host_path() const { return final_; }

private:
    bool create_unnamed(mode_t mode);
    bool create_named(mode_t mode);
    Commit link_into_place();
    bool name_unnamed();
    Commit rename_named(const FileId& input);
    void keep_in_use();
    void drop_in_use();

    std::string final_;
    bool was_free_ = false;
    std::string temporary_;  // the named temporary file
    int cleanup_slot_ = -1;  // its slot in ExitCleanup
    int unnamed_fd_ = -1;    // the unnamed one, held by file_
    int written_fd_ = -1;    // the temporary file's, either kind, held by file_
    int in_use_fd_ = -1;     // a named one's while it is closed: it stays held as in use
    FileId placed_{};        // the file commit_new() put in place
    bool placed_known_ = false;
    int placed_slot_ = -1;   // its slot in ExitCleanup
    File file_;
    int error_ = 0;
};
