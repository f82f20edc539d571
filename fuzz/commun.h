// Helpers shared by the fuzz targets: a scratch folder per process, the
// capture of standard error around an in-process run, a model of how the
// loader splits a data file into lines, an XML well-formedness checker and
// the report of a violated property.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// The process-wide state of the program, which a run never resets: its
// switches and its table of names (which would otherwise grow with every
// input). Called between runs, when no record is held.
void reinitialiserOptions();

// A folder of this process under $TMPDIR (or else /dev/shm, or /tmp), made at first use and
// removed with its files at exit. The path is absolute: the targets never
// change the working directory, where libFuzzer writes its artifacts.
const std::string& dossierTemporaire();
// dossierTemporaire() + "/" + nom.
std::string chemin(const std::string& nom);

void ecrireFichier(const std::string& chemin, std::string_view contenu);
// The bytes of the file; false when it cannot be opened.
bool lireFichier(const std::string& chemin, std::string& contenu);
// Compresses contenu into a gzip file.
void ecrireGzip(const std::string& chemin, std::string_view contenu);

// Runs f with file descriptor 2 sent to a file and returns what was written
// there. Sanitizer reports keep going to the real standard error meanwhile,
// so that a crash inside f is still shown.
std::string captureErreurs(const std::function<void()>& f);

// One line of a data file as the loader keeps it: its 1-based number in the
// file (empty lines counted) and its text without the line end, which is
// "\n", "\r\n" or a lone "\r". Empty lines are left out.
struct LigneFichier {
    int numero;
    std::string texte;
};
std::vector<LigneFichier> lignesFichier(std::string_view contenu);

// The lines of a text split at "\n"; a last piece without "\n" is kept.
std::vector<std::string> lignesTexte(std::string_view texte);

// True when the bytes start with the gzip magic number, so that the loader
// reads them as a gzip stream rather than as text.
bool magieGzip(std::string_view contenu);

// Empty when doc is a well-formed XML 1.0 document in UTF-8 (one root
// element, matching tags, quoted attributes without '<', known entities
// only, characters allowed by XML only); otherwise what is wrong and where.
std::string verifierXml(std::string_view doc);

// Reports a violated property of the class classe (a short fixed name, the
// same for every input that shows the same fault) with the input that
// caused it, then aborts so that libFuzzer records the input and the replay
// driver fails. A class named in the environment variable
// QUORVANE_FUZZ_TOLERER (names separated by commas) throws ProprieteToleree
// instead, which the target turns into an ordinary return: that lets a
// local run look past a fault already known.
struct ProprieteToleree { };
[[noreturn]] void echec(const char* cible, const char* classe, const std::string& detail, const uint8_t* donnees,
                        size_t taille);

// A text shown on one line: control bytes and bytes >= 0x80 as \xNN.
std::string visible(std::string_view texte, size_t limite = 300);

} // namespace fuzz
