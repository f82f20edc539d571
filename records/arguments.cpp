/*
 * Finds an option among the arguments by exact, case-sensitive match, and cuts an -in/-out value
 * into lowercased tokens gathered in one buffer that finJeton flushes.
 */
#include "records/arguments.h"

#include "records/fonctions.h"

#include <cstring>

using std::string;
using std::vector;

int index(char** const& argv, int argc, const char* key)
{
    for (int i = 0; i < argc; ++i)
        if (std::strcmp(argv[i], key) == 0)
            return i;
    return -1;
}

void split_param(const char* s, vector<string>& out)
{
    string jeton;
    auto finJeton = [&]() {
        if (!jeton.empty()) {
            for (char& c : jeton)
                c = minuscule(c);
            out.push_back(jeton);
            jeton.clear();
        }
    };
    for (const char* p = s; *p != '\0'; ++p) {
        if (*p == ';' || *p == '\n') {
            finJeton();
        } else if (*p == '\\') {
            // A backslash with nothing after it ends the value.
            if (p[1] == '\0')
                break;
            // The escaped character joins the token as it is, so a\;b gives the one token a;b.
            jeton += *++p;
        } else {
            jeton += *p;
        }
    }
    // Flushes the last token, which has no separator after it; a;;b gives a and b.
    finJeton();
}
