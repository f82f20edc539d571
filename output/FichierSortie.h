// An output file that is never left half-written over an earlier one, and
// that never replaces what the name given only leads to: symbolic links are
// followed to the file they name, and that file is written to a temporary
// file in its folder, renamed into place once complete; anything that is not
// a regular file (a pipe, a terminal, /dev/stdout) is written in place. A
// temporary file is removed when SIGINT, SIGTERM or SIGHUP ends the process.
#pragma once

#include <sys/stat.h>

#include <fstream>
#include <string>

// Where an output named chemin is written.
struct CibleSortie {
    // The path reached once the symbolic links are followed: the link itself
    // stays, and a dangling link's target is created.
    std::string chemin;
    bool existe = false;
    // Written in place rather than through a temporary file: the file is no
    // regular file, or it was reached through a link of /proc, which names an
    // open file rather than a path (/dev/stdout leads to /proc/self/fd/1).
    bool enPlace = false;
    struct stat etat {}; // of the file reached, when it exists
};
CibleSortie cibleSortie(const std::string& chemin);

// True when writing the output named sortie would replace or truncate the
// file named autre (an input, or the other output): the same regular file
// by device and inode, however named, or for a file that does not exist yet
// the same name in the same folder. Devices and pipes are never the same
// file as anything, as writing to them destroys nothing.
bool memeFichier(const std::string& sortie, const std::string& autre);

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
    void ouvrirEnPlace(const std::string& chemin);
    // Removes the temporary file and forgets it.
    void abandonnerTemporaire();

    std::string cible_;      // the file that the temporary file replaces
    std::string temporaire_; // empty when written in place
    int inscription_ = -1;   // its place among the files that a signal removes
    std::ofstream flux_;
    bool ouvert_ = false;
    bool termine_ = false;
};
