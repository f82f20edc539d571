// Reading a data file whole, plain or gzip-compressed, from an open file.
//
// Two forms give the same outcome for every file: the stream reader of
// zlib (lireParZlib), which is the straightforward one, and a whole-file
// decoder (lireParDeflate) that takes only what it decodes exactly as
// zlib would: regular gzip files whose members follow each other to the
// last byte, without a header checksum. For anything else it declines and
// the stream reader reads the file. Neither takes room after the size that
// a gzip file records at its end beyond what text plausibly takes, so that
// a damaged file costs about what it holds, and a plain file with a NUL
// byte stops the reading at its first block. The unit test "LectureFichier"
// compares the two on generated files (members, cuts, trailing bytes, false
// recorded sizes, NUL bytes).
#pragma once

#include <cstddef>
#include <string>

struct ContenuFichier {
    enum class Issue { lu, octetNul, illisible };
    Issue issue = Issue::lu;
    // The file's bytes once decompressed (only when issue is lu), with room
    // for one more byte.
    std::string texte;
};

// Reads the open file fd from its start and closes it.
ContenuFichier lireParZlib(int fd);
// Decodes the open file fd whole when it can take it, without moving its
// offset and without closing it; false when it declines the file.
bool lireParDeflate(int fd, ContenuFichier& contenu);
// The form that the loading uses: the whole-file decoder when this build
// has it and it takes the file, the stream reader otherwise. Closes fd.
ContenuFichier lireContenu(int fd);
