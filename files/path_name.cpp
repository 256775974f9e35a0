// PathName: splitting and normalising DOS-style file names.
#include "files/path_name.h"

#include <cstring>

#include "text/string.h"

namespace {

bool is_blank_only(const char* s)
{
    for (; *s; ++s) {
        if (*s != ' ' && *s != '\t') return false;
    }
    return true;
}

// Replaces the owned text *p with q.
void replace(char*& p, char* q)
{
    // The caller's q is worked out before this runs, so it may be built from the old text, as
    // strjoin("*", file_) is.
    delete[] p;
    p = q;
}

}  // namespace

PathName::PathName(const char* text) { parse(text); }

PathName::~PathName() { clear(); }

void PathName::clear()
{
    replace(dir_, nullptr);
    replace(file_, nullptr);
    replace(base_, nullptr);
    replace(ext_, nullptr);
    replace(full_, nullptr);
}

void PathName::parse(const char* text)
{
    if (text == nullptr || *text == '\0') return;
    // The pieces below are assigned without freeing, and a name without a directory or dot sets no
    // dir_ or ext_, so old ones must go first. text must not be one of this object's own pieces,
    // as they are freed here.
    clear();

    full_ = strcopy(text, '\0');
    for (char* p = full_; *p; ++p) {
        if (*p == '/' || *p == ';') *p = '\\';
    }

    const char* split = std::strrchr(full_, '\\');
    // A colon counts only when there is no backslash: "a\b:c" splits into "a\" and "b:c".
    if (split == nullptr) split = std::strrchr(full_, ':');
    if (split) {
        // The separator stays with the directory: in "d:x.ps" the colon is at 1, so the prefix is
        // 2 long.
        auto prefix = static_cast<uint16_t>(split - full_ + 1);
        dir_ = strpart(full_, prefix);
        file_ = strcopy(full_ + prefix, '\0');
    } else {
        file_ = strcopy(full_, '\0');
    }

    normalise_file();
    // Rebuilt because the file part may have changed: "c:" becomes "c:*.*". split pointed into the
    // old text and is not valid after this.
    replace(full_, strjoin(dir_, file_));

    // The first dot decides here, unlike in NamePattern, and it stays with the extension: "a.b.c"
    // gives "a" and ".b.c".
    const char* dot = std::strchr(file_, '.');
    if (dot) {
        base_ = strpart(file_, static_cast<uint16_t>(dot - file_));
        ext_ = strcopy(dot, '\0');
    } else {
        base_ = strcopy(file_, '\0');
    }
}

void PathName::normalise_file()
{
    if (std::strcmp(file_, "*") == 0 || *file_ == '\0') {
        replace(file_, strcopy("*.*", '\0'));
    } else if (*file_ == '.') {
        replace(file_, strjoin("*", file_));
    } else if (is_blank_only(file_)) {
        replace(file_, strcopy("*.*", '\0'));
    }
}

void PathName::parse_if_given(const char* text)
{
    if (text && *text) parse(text);
}

const char* PathName::dir(const char* text)
{
    // The pointer returned belongs to this object and lasts until the next parse or clear.
    parse_if_given(text);
    return dir_;
}

const char* PathName::file(const char* text)
{
    parse_if_given(text);
    return file_;
}

const char* PathName::base(const char* text)
{
    parse_if_given(text);
    return base_;
}

const char* PathName::ext(const char* text)
{
    parse_if_given(text);
    return ext_;
}

const char* PathName::full(const char* text)
{
    parse_if_given(text);
    return full_;
}
