// A data line that cannot be read. The records only describe the problem;
// the search, which knows the file and the line number, reports it.
#pragma once

#include <stdexcept>
#include <string>

class ErreurLecture : public std::runtime_error {
public:
    // probleme: the text that follows "Line N of PATH: ".
    explicit ErreurLecture(const std::string& probleme, bool messageComplet = false)
        : std::runtime_error(probleme), messageComplet_(messageComplet)
    {
    }
    // True when the text is a whole message of its own, printed without the
    // line prefix.
    bool messageComplet() const { return messageComplet_; }

private:
    bool messageComplet_;
};
