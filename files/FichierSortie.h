// An output file that is never left half-written over an earlier one, and
// that ends as a shell redirection (>) leaves it. Symbolic links are
// followed to the file they name. That file is written to a temporary file
// `.quorvane-XXXXXX` in its folder, made as > makes a new file (mode 0666
// under the umask or the folder's default ACL) and renamed into place once
// complete; a run that fails or is ended by a signal leaves the earlier
// file whole. The temporary file is written, examined and changed through
// its descriptor only; by name it is only renamed or removed, so that
// nobody who may write in the folder can lead the writing elsewhere.
//
// The rename is kept for what it leaves as > would: a new file, or the
// user's own file with one link, whose group, mode, extended attributes (an
// ACL is one) and inode flags the new file takes as well, on the same mount,
// in a folder that lets names go. Anything else is written in place, as >
// writes it: another user's file, a file with several links, an attribute
// or a flag that a new file would not get, a mount point, an append-only
// folder, no room for a new file, and anything that is not a regular file
// (a pipe, a terminal). A rename refused all the same is followed by the
// same writing in place. A name that leads to the process's standard output
// is written on that open stream, at its offset. An existing file that the
// user may not write is not opened.
#pragma once

#include "files/SignauxFin.h"
#include "files/CibleSortie.h"
#include "files/Descripteur.h"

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
    std::ostream& flux() { return flux_; }
    // Completes the file (closing it, then renaming the temporary file into
    // place); false when writing, closing or renaming failed, in which case
    // an earlier file replaced through a temporary file is left as it was.
    bool achever();

private:
    // Opens the output on a temporary file that will replace cible, when a
    // rename leaves it as > would; false, with nothing made, otherwise.
    bool remplacer(const CibleSortie& cible);
    bool creerTemporaire();
    void ouvrirEnPlace(const std::string& chemin);
    void ouvrirSortieStandard();
    // The stream writes on fd, which it then owns.
    void brancher(int fd);
    // Flushes and closes the stream; false when a write or the close failed.
    bool fermer();
    // Writes what the temporary file holds in place, as > would.
    bool recopierEnPlace();
    // Removes the temporary file and forgets it.
    void abandonnerTemporaire();
    // Forgets it, once renamed or removed: a signal no longer removes it.
    void lacherTemporaire();

    Descripteur dossier_;       // the folder of the file replaced, open
    std::string nomCible_;      // that file's name in it
    TemporaireEnCours temporaire_; // its name empty when written in place
    int inscription_ = -1;      // its place among the files that a signal removes
    Descripteur descripteur_;   // the temporary file, open until the end
    std::unique_ptr<std::filebuf> tampon_;
    std::ostream flux_{nullptr};
    bool ouvert_ = false;
    bool termine_ = false;
};
