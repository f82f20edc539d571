// The command line's own helpers: finding an option among the arguments and
// cutting the names of an -in or -out value.
#pragma once

#include <string>
#include <vector>

// Position of the first of the argc entries of argv equal to key (program
// path included), or -1.
int index(char** const& argv, int argc, const char* key);

// Appends the tokens of one -in/-out value: ';' and line ends separate,
// a backslash makes the next character ordinary, empty tokens are dropped
// and the letters A-Z are lowercased.
void split_param(const char* s, std::vector<std::string>& out);

// Appends the tokens of s separated by " + " (a '+' with a blank before and
// a blank after it), trimmed of blanks at both ends; letters keep their case.
// No stage of a run calls it (defined in uncalled/operations.cpp).
void split_metabolites(const char* s, std::vector<std::string>& out);
