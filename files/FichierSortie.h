// An output file that is never left half-written over an earlier one, and
// that ends as a shell redirection (>) leaves it. Its name is followed by
// the kernel alone (CibleSortie), so that every rule of the kernel's follow
// holds. The file reached is written to a temporary file in its folder,
// made as > makes a new file (mode 0666 under the umask or the folder's
// default ACL), without a name where the file system allows it (O_TMPFILE)
// and `.quorvane-XXXXXX` elsewhere, and renamed into place once complete; a
// run that fails or is ended by a signal, even one that cannot be caught,
// leaves the earlier file whole. The temporary file is written, examined and
// changed through its descriptor only; by name it is only made, renamed or
// removed, so that nobody who may write in the folder can lead the writing
// elsewhere.
//
// The rename is kept for what it leaves as > would: a new file, or the
// user's own file with one link, whose group, mode, extended attributes (an
// ACL is one) and inode flags the new file takes as well, on the same mount,
// in a folder that lets names go. Anything else is written in place through
// the name as given, as > writes it: another user's file, a file with
// several links, an attribute or a flag that a new file would not get, a
// mount point, an append-only folder, no room for a new file, a name that
// the kernel follows where the program could not tell the file it reaches,
// and anything that is not a regular file (a pipe, a terminal). A rename
// refused as only a rename is (another mount, a folder that lets no name
// go) is followed by the same writing in place; a rename that fails
// otherwise (an input/output error, no room, a quota) leaves the earlier
// file whole and the output unwritten. A name that leads to the process's
// standard output is written on that open stream, at its offset. An
// existing file that the user may not write is not opened.
#pragma once

#include "files/Descripteur.h"
#include "files/SignauxFin.h"

#include <fstream>
#include <memory>
#include <ostream>
#include <string>

struct CibleSortie;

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
    // Opens the output on a temporary file that will replace the file of
    // cible, when a rename leaves it as > would; false, with nothing made,
    // otherwise.
    bool remplacer(CibleSortie& cible);
    bool creerTemporaire();
    // Gives the temporary file made without a name the name that is then
    // renamed; false, errno set, when it cannot have one.
    bool nommerTemporaire();
    // Tries names of the temporary file's form until creer(nom) makes the
    // file under one, then registers it, signals held in between; false,
    // errno set, when creer fails otherwise than on a name already taken.
    template <typename Creer>
    bool donnerUnNom(Creer creer);
    // Registers the temporary file's name, for a signal to remove it.
    void inscrire(const std::string& nom);
    void ouvrirEnPlace();
    void ouvrirSortieStandard();
    // The stream writes on fd, which it then owns.
    void brancher(int fd);
    // Flushes and closes the stream; false when a write or the close failed.
    bool fermer();
    // Writes what the temporary file holds in place, as > would; false when
    // opening, writing or closing failed.
    bool recopierEnPlace();
    // Removes the temporary file (naming it on standard error where it
    // cannot be) and closes it.
    void abandonnerTemporaire();
    // Forgets its name, once renamed or removed: a signal no longer removes it.
    void lacherTemporaire();

    std::string chemin_;           // the name as given
    Descripteur dossier_;          // the folder of the file replaced, open
    std::string cheminDossier_;    // its path, for messages
    std::string nomCible_;         // that file's name in it
    TemporaireEnCours temporaire_; // its name empty while it has none
    int inscription_ = -1;         // its place among the files that a signal removes
    Descripteur descripteur_;      // the temporary file, open until the end
    bool remplace_ = false;        // written through the temporary file
    std::unique_ptr<std::filebuf> tampon_;
    std::ostream flux_{nullptr};
    bool ouvert_ = false;
    bool termine_ = false;
};
