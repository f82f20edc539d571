// Where an output is written: the file that its name leads to once the
// symbolic links are followed, and whether two names reach one file. The
// query uses it to refuse an output that would replace an input, the output
// files to write where the name leads.
#pragma once

#include <sys/stat.h>

#include <string>

// The folder part of a path ("." for a bare name) and its last component.
std::string dossierDe(const std::string& chemin);
std::string nomDe(const std::string& chemin);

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
