// Turns Norvo's DOS-style file names into paths of the host file system and
// finds the files they mean without regard to case.
#pragma once

#include <string>

class HostName {
public:
    // A drive prefix (a letter and a colon at the start) is dropped, so that
    // "c:\ps\a.ps" is "/ps/a.ps" and "c:a.ps" is "a.ps"; every backslash
    // becomes '/'.
    static std::string host_form(const char* dos_name);

    // The host form with each component that does not exist as written
    // replaced by the directory's entry that matches it without regard to
    // case: the exact name wins, then the first such entry in directory
    // order. A component nothing matches stays as written, so a name still
    // to be created keeps its own spelling.
    static std::string resolve(const char* dos_name);

private:
    static std::string resolve_component(const std::string& dir, const std::string& part);
};
