// Where an output is written, as the kernel follows its name: the program
// never follows a symbolic link by reading it, so that every rule the
// kernel applies to a follow (the protection of links in sticky folders
// such as /tmp, the limits on path lengths and on links) holds for the
// outputs as it holds for a shell's redirection (>). The query uses it to
// refuse an output that would replace an input, the output files to choose
// how they write.
#pragma once

#include "files/Descripteur.h"

#include <sys/stat.h>

#include <string>

// The folder part of a path ("." for a bare name) and its last component.
std::string dossierDe(const std::string& chemin);
std::string nomDe(const std::string& chemin);

// How an output named chemin is written.
struct CibleSortie {
    enum class Ecriture {
        // On the open file of the process's standard output, at its offset.
        SortieStandard,
        // Through the name as given, as > opens it: the kernel follows it,
        // creates the file or refuses.
        EnPlace,
        // Possibly through a temporary file renamed over nom in dossier: the
        // very file that the kernel reaches from the name, when it exists,
        // or the name of a new file in the folder that the kernel reaches.
        Remplacement,
    };
    Ecriture ecriture = Ecriture::EnPlace;
    // For Remplacement: the folder, open (for reading where the user may,
    // else as a path only), its path for messages, and the file's name in it.
    Descripteur dossier;
    std::string cheminDossier;
    std::string nom;
    bool existe = false;
    struct stat etat {}; // of the existing file
};
CibleSortie cibleSortie(const std::string& chemin);

// True when chemin leads to the open file of the process's standard output,
// by device and inode: /dev/stdout, /dev/fd/1, a link to them, or the file
// that the shell sent standard output to, however named.
bool nommeSortieStandard(const std::string& chemin);

// True when writing the output named sortie would replace or truncate the
// file named autre (an input, or the other output): the same regular file
// by device and inode, however named (standard output included, when it was
// sent to a file), or for a file that does not exist yet the same name in
// the same folder. Devices and pipes are never the same file as anything,
// as writing to them destroys nothing: /dev/null named twice is no conflict.
bool memeFichier(const std::string& sortie, const std::string& autre);
