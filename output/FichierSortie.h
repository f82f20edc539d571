// An output file that is never left half-written over an earlier one, and
// that never replaces what the name given only leads to: symbolic links are
// followed to the file they name, and that file is written to a temporary
// file in its folder, renamed into place once complete. The rename is kept
// for a file that it leaves as a shell redirection would: the user's own,
// with one link, and a group, mode and extended attributes (an ACL is one)
// that the new file takes as well. Any other existing file is written in place,
// as is anything that is not a regular file (a pipe, a terminal). A name
// that leads to the process's standard output is written on that open
// stream, at its offset. An existing file that the user may not write is
// not opened. A temporary file is removed when SIGINT, SIGTERM or SIGHUP
// ends the process.
#pragma once

#include "query/CibleSortie.h"

#include <fstream>
#include <memory>
#include <ostream>
#include <string>

class FichierSortie {
public:
    explicit FichierSortie(const std::string& chemin);
    ~FichierSortie();
    FichierSortie(const FichierSortie&) = delete;
    FichierSortie& operator=(const FichierSortie&) = delete;

    // False when the file could not be created, or exists and the user may
    // not write it.
    bool ouvert() const { return ouvert_; }
    std::ostream& flux() { return *flux_; }
    // Completes the file (closing it, then renaming the temporary file into
    // place); false when writing, closing or renaming failed, in which case
    // the earlier file, if any, is left as it was.
    bool achever();

private:
    // Creates the temporary file beside cible and registers it for the
    // signal handler: its descriptor, or -1 with erreur set.
    int creerTemporaire(const std::string& cible, int& erreur);
    void ouvrirEnPlace(const std::string& chemin);
    void ouvrirSortieStandard();
    // Flushes and closes the stream; false when a write or the close failed.
    bool fermer();
    // Removes the temporary file and forgets it.
    void abandonnerTemporaire();
    // Forgets it, once renamed or removed: a signal no longer removes it.
    void oublierTemporaire();

    std::string cible_;      // the file that the temporary file replaces
    std::string temporaire_; // empty when written in place
    int inscription_ = -1;   // its place among the files that a signal removes
    std::ofstream fichier_;
    // On standard output: a buffer over a duplicate of its descriptor, which
    // shares its offset, and the stream that writes through it.
    std::unique_ptr<std::filebuf> tamponStandard_;
    std::ostream standard_{nullptr};
    std::ostream* flux_ = &fichier_;
    bool ouvert_ = false;
    bool termine_ = false;
};

// The reports of an output that fails, one line on standard error each.
// "Unable to write to file NAME": the -l list, which the run survives, and
// a network file that could not be written.
void signalerEcritureImpossible(const std::string& fichier);
// The network file (SBML or -mto): reported, and the run ends.
[[noreturn]] void ouvertureImpossible(const std::string& fichier);
[[noreturn]] void ecritureImpossible(const std::string& fichier);
