// A file name as the user typed it (a DOS path, wildcards allowed), split
// into its directory prefix (drive included), file part, base name,
// extension and full form.
#pragma once

// Pieces are owned NUL-terminated texts; an absent piece is null. Slashes
// and semicolons become backslashes, and an empty or lone-"*" file part
// becomes "*.*".
class PathName {
public:
    explicit PathName(const char* text = nullptr);
    PathName(const PathName&) = delete;
    PathName& operator=(const PathName&) = delete;
    ~PathName();

    // A null or empty text leaves the pieces as they were.
    void parse(const char* text);
    void clear();

    // With a non-empty text that text is parsed first.
    const char* dir(const char* text = nullptr);
    const char* file(const char* text = nullptr);
    const char* base(const char* text = nullptr);
    const char* ext(const char* text = nullptr);
    const char* full(const char* text = nullptr);

private:
    void parse_if_given(const char* text);
    void normalise_file();

    char* dir_ = nullptr;
    char* file_ = nullptr;
    char* base_ = nullptr;
    char* ext_ = nullptr;
    char* full_ = nullptr;
};
