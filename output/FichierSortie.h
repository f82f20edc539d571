// An output file that is never left half-written over an earlier one: a
// regular file (or a new one) is written to a temporary file in the same
// folder and renamed into place once complete; anything else (a pipe,
// /dev/stdout) is written directly.
#pragma once

#include <fstream>
#include <string>

class FichierSortie {
public:
    explicit FichierSortie(const std::string& chemin);
    ~FichierSortie();
    FichierSortie(const FichierSortie&) = delete;
    FichierSortie& operator=(const FichierSortie&) = delete;

    // False when the file could not be created.
    bool ouvert() const { return ouvert_; }
    std::ofstream& flux() { return flux_; }
    // Completes the file (closing it, then renaming the temporary file into
    // place); false when writing, closing or renaming failed, in which case
    // the earlier file, if any, is left as it was.
    bool terminer();

private:
    std::string chemin_;
    std::string temporaire_; // empty when written directly
    std::ofstream flux_;
    bool ouvert_ = false;
    bool termine_ = false;
};
