// A file specification as the user typed it, split into its directory
// prefix (drive included), file part, base name, extension and full form.
#pragma once

// Pieces are owned NUL-terminated texts; an absent piece is null. Slashes
// and semicolons become backslashes, and an empty or lone-"*" file part
// becomes "*.*".
class PathName {
public:
    explicit PathName(const char* spec = nullptr);
    PathName(const PathName&) = delete;
    PathName& operator=(const PathName&) = delete;
    ~PathName();

    // A null or empty text leaves the pieces as they were.
    void parse(const char* spec);
    void clear();

    // With a non-empty text the specification is parsed first.
    const char* dir(const char* spec = nullptr);
    const char* file(const char* spec = nullptr);
    const char* base(const char* spec = nullptr);
    const char* ext(const char* spec = nullptr);
    const char* full(const char* spec = nullptr);

private:
    void parse_if_given(const char* spec);
    void normalise_file();

    char* dir_ = nullptr;
    char* file_ = nullptr;
    char* base_ = nullptr;
    char* ext_ = nullptr;
    char* full_ = nullptr;
};
