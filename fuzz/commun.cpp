/*
 * Gives the fuzz targets a scratch folder under a temporary root, file and gzip writers that abort
 * on failure, a capture of file descriptor 2 around a call, two line splitters, a gzip magic test,
 * a hand-written XML well-formedness checker and the failure report. The checker runs in two
 * passes: premierCaractereInvalide rejects the whole document at its first bad UTF-8 sequence or
 * non-XML character, then LecteurXml walks it once with a single cursor p_, recording only the
 * first error. dossierTemporaire makes the folder on first use, and chemin and captureErreurs rely
 * on it.
 */
#include "fuzz/commun.h"

#include "query/Requete.h"
#include "records/Nom.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

// Present when a sanitizer runtime is linked in: sends its reports to
// another file descriptor.
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));

namespace fuzz {

using std::string;
using std::string_view;

void reinitialiserOptions()
{
    // Restores the switches to a default-constructed Interrupteurs before restarting the name
    // table, so that the next input starts from the same state.
    interrupteurs = Interrupteurs{};
    Nom::recommencer();
}

namespace {

string creerDossier()
{
    // Every run writes and rewrites a few files: a memory file system, where
    // there is one, keeps that from waiting on the disk.
    const char* base = std::getenv("TMPDIR");
    // A set TMPDIR always wins; /dev/shm is tried only when TMPDIR is unset or empty, and /tmp is
    // the last choice.
    string racine = base != nullptr && *base != '\0' ? base : "/tmp";
    if ((base == nullptr || *base == '\0') && access("/dev/shm", W_OK | X_OK) == 0)
        racine = "/dev/shm";
    string modele = racine + "/quorvane_fuzz_XXXXXX";
    // mkdtemp rewrites the XXXXXX in place inside modele, so modele holds the created path
    // afterwards.
    if (mkdtemp(modele.data()) == nullptr) {
        std::perror("quorvane fuzz: mkdtemp");
        std::abort();
    }
    // A relative TMPDIR gives a relative path; making it absolute keeps every later path valid
    // whatever the working directory becomes.
    string absolu = std::filesystem::absolute(modele).string();
    // atexit takes a plain function pointer, so the lambda cannot capture; it reaches the path
    // through this static instead.
    static string aEffacer;
    aEffacer = absolu;
    std::atexit([] {
        std::error_code ignore;
        std::filesystem::remove_all(aEffacer, ignore);
    });
    return absolu;
}

} // namespace

const string& dossierTemporaire()
{
    // The static is initialised only once, so the folder is made and its removal registered at
    // most once per process.
    static const string dossier = creerDossier();
    return dossier;
}

string chemin(const string& nom)
{
    return dossierTemporaire() + "/" + nom;
}

void ecrireFichier(const string& chemin, string_view contenu)
{
    // trunc empties a file left by an earlier input, so shorter content never keeps a stale tail.
    std::ofstream f(chemin, std::ios::binary | std::ios::trunc);
    f.write(contenu.data(), static_cast<std::streamsize>(contenu.size()));
    if (!f) {
        std::fprintf(stderr, "quorvane fuzz: cannot write %s\n", chemin.c_str());
        std::abort();
    }
}

bool lireFichier(const string& chemin, string& contenu)
{
    std::ifstream f(chemin, std::ios::binary);
    if (!f)
        return false;
    std::ostringstream o;
    // Streaming the whole buffer copies the bytes unchanged, including NULs and "\r", because the
    // file is opened in binary mode.
    o << f.rdbuf();
    contenu = o.str();
    return true;
}

void ecrireGzip(const string& chemin, string_view contenu)
{
    gzFile f = gzopen(chemin.c_str(), "wb");
    bool ok = f != nullptr;
    // gzwrite is skipped for an empty contenu, but the file is still opened and closed. A short
    // count from gzwrite counts as a failure.
    if (ok && !contenu.empty())
        ok = gzwrite(f, contenu.data(), static_cast<unsigned>(contenu.size())) == static_cast<int>(contenu.size());
    if (f != nullptr && gzclose(f) != Z_OK)
        ok = false;
    if (!ok) {
        std::fprintf(stderr, "quorvane fuzz: cannot write %s\n", chemin.c_str());
        std::abort();
    }
}

std::string captureErreurs(const std::function<void()>& f)
{
    const string fichier = chemin("stderr.txt");
    // Flushing first sends text already buffered before f to the real standard error rather than
    // into the capture.
    std::cerr.flush();
    std::fflush(stderr);
    // The capture file is truncated on every call, so it holds only what this call of f writes.
    const int cible = ::open(fichier.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int original = ::dup(2);
    if (cible < 0 || original < 0 || ::dup2(cible, 2) < 0) {
        std::perror("quorvane fuzz: redirecting stderr");
        std::abort();
    }
    ::close(cible);
    // Sanitizer reports go to the saved duplicate of the real descriptor 2, so a crash inside f is
    // not hidden in the capture file.
    if (__sanitizer_set_report_fd != nullptr)
        __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(original)));
    auto retablir = [&] {
        // Flushing again before descriptor 2 is restored makes everything f buffered land in the
        // capture file before it is read.
        std::cerr.flush();
        std::fflush(stderr);
        ::dup2(original, 2);
        ::close(original);
        if (__sanitizer_set_report_fd != nullptr)
            __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(2)));
    };
    try {
        f();
    } catch (...) {
        retablir();
        throw;
    }
    retablir();
    string capture;
    lireFichier(fichier, capture);
    return capture;
}

std::vector<LigneFichier> lignesFichier(string_view contenu)
{
    std::vector<LigneFichier> lignes;
    int numero = 0;
    size_t debut = 0;
    while (debut < contenu.size()) {
        size_t fin = debut;
        while (fin < contenu.size() && contenu[fin] != '\n' && contenu[fin] != '\r')
            ++fin;
        ++numero;
        if (fin > debut)
            lignes.push_back({numero, string(contenu.substr(debut, fin - debut))});
        debut = fin + (contenu.substr(fin, 2) == "\r\n" ? 2 : 1);
    }
    return lignes;
}

std::vector<string> lignesTexte(string_view texte)
{
    std::vector<string> lignes;
    size_t debut = 0;
    while (debut < texte.size()) {
        // Example: "a\n\nb" gives "a", "", "b"; "a\n" gives only "a", and "" gives nothing.
        size_t fin = texte.find('\n', debut);
        if (fin == string_view::npos)
            fin = texte.size();
        lignes.emplace_back(texte.substr(debut, fin - debut));
        debut = fin + 1;
    }
    return lignes;
}

bool magieGzip(string_view contenu)
{
    return contenu.size() >= 2 && static_cast<unsigned char>(contenu[0]) == 0x1f
        && static_cast<unsigned char>(contenu[1]) == 0x8b;
}

// ---------------------------------------------------------------------------
// XML well-formedness

namespace {

bool caractereXml(uint32_t c)
{
    // Tab, line feed and carriage return are the only control characters allowed; surrogates and
    // U+FFFE and U+FFFF are excluded.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// Position of the first byte that is not valid UTF-8 or not an XML
// character, or npos.
size_t premierCaractereInvalide(string_view d)
{
    size_t p = 0;
    // The index is bounds-checked first, so a sequence cut off by the end of d counts as invalid
    // rather than being read past the end.
    auto suite = [&](size_t k, unsigned char bas, unsigned char haut) {
        if (p + k >= d.size())
            return false;
        const auto c = static_cast<unsigned char>(d[p + k]);
        return c >= bas && c <= haut;
    };
    while (p < d.size()) {
        const auto b = static_cast<unsigned char>(d[p]);
        uint32_t c;
        size_t n;
        if (b < 0x80) {
            c = b;
            n = 1;
        } else if (b >= 0xC2 && b <= 0xDF && suite(1, 0x80, 0xBF)) {
            c = b & 0x1Fu;
            n = 2;
        } else if (b >= 0xE0 && b <= 0xEF && suite(1, b == 0xE0 ? 0xA0 : 0x80, b == 0xED ? 0x9F : 0xBF)
                   && suite(2, 0x80, 0xBF)) {
            c = b & 0x0Fu;
            n = 3;
        } else if (b >= 0xF0 && b <= 0xF4 && suite(1, b == 0xF0 ? 0x90 : 0x80, b == 0xF4 ? 0x8F : 0xBF)
                   && suite(2, 0x80, 0xBF) && suite(3, 0x80, 0xBF)) {
            c = b & 0x07u;
            n = 4;
        } else {
            return p;
        }
        // Example: C3 A9 starts with c = 0x03, then (0x03 << 6) | 0x29 = 0xE9.
        for (size_t k = 1; k < n; ++k)
            c = (c << 6) | (static_cast<unsigned char>(d[p + k]) & 0x3Fu);
        if (!caractereXml(c))
            return p;
        p += n;
    }
    return string_view::npos;
}

class LecteurXml {
public:
    explicit LecteurXml(string_view d) : d_(d) {}

    string verifier()
    {
        if (const size_t p = premierCaractereInvalide(d_); p != string_view::npos) {
            p_ = p;
            return erreur("byte " + visible(d_.substr(p, 1)) + " is not an XML character in UTF-8");
        }
        // Only a declaration at byte 0 is skipped here. "<?xml-stylesheet" fails the blank-or-'?'
        // test and is read later as a processing instruction.
        if (commence("<?xml") && p_ + 5 < d_.size() && (blanc(d_[p_ + 5]) || d_[p_ + 5] == '?')) {
            const size_t fin = d_.find("?>", p_);
            if (fin == string_view::npos)
                return erreur("unterminated XML declaration");
            p_ = fin + 2;
        }
        if (!divers())
            return erreur_;
        if (p_ >= d_.size() || d_[p_] != '<')
            return erreur("no root element");
        if (!elementRacine())
            return erreur_;
        if (!divers())
            return erreur_;
        if (p_ != d_.size())
            return erreur("content after the root element");
        return string();
    }

private:
    string_view d_;
    size_t p_ = 0;
    string erreur_;

    string erreur(const string& quoi)
    {
        // Only the first message is kept, so a caller that fails later returns the position where
        // the fault was first seen.
        if (erreur_.empty())
            erreur_ = quoi + " at byte " + std::to_string(p_);
        return erreur_;
    }
    bool echoue(const string& quoi)
    {
        erreur(quoi);
        return false;
    }

    static bool blanc(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    static bool debutNom(char c)
    {
        const auto u = static_cast<unsigned char>(c);
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || u >= 0x80;
    }
    static bool suiteNom(char c) { return debutNom(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

    // substr clamps at the end of d_, so near the end the comparison just fails.
    bool commence(string_view s) const { return d_.substr(p_, s.size()) == s; }
    void blancs()
    {
        while (p_ < d_.size() && blanc(d_[p_]))
            ++p_;
    }

    bool nom(string& n)
    {
        const size_t debut = p_;
        if (p_ >= d_.size() || !debutNom(d_[p_]))
            return echoue("expected a name");
        while (p_ < d_.size() && suiteNom(d_[p_]))
            ++p_;
        n = string(d_.substr(debut, p_ - debut));
        return true;
    }

    // A reference after '&': a predefined entity or a character reference.
    bool reference()
    {
        const size_t fin = d_.find(';', p_);
        // p_ is on the '&', so at most 11 bytes may lie between it and the ';'. A ';' further on,
        // or none, rejects the '&'.
        if (fin == string_view::npos || fin - p_ > 12)
            return echoue("'&' that starts no reference");
        const string_view r = d_.substr(p_ + 1, fin - p_ - 1);
        if (r == "amp" || r == "lt" || r == "gt" || r == "quot" || r == "apos") {
            p_ = fin + 1;
            return true;
        }
        if (r.size() >= 2 && r[0] == '#') {
            const bool hexa = r[1] == 'x';
            const string_view chiffres = r.substr(hexa ? 2 : 1);
            uint32_t valeur = 0;
            if (chiffres.empty())
                return echoue("empty character reference");
            for (char c : chiffres) {
                int v;
                if (c >= '0' && c <= '9')
                    v = c - '0';
                else if (hexa && c >= 'a' && c <= 'f')
                    v = c - 'a' + 10;
                else if (hexa && c >= 'A' && c <= 'F')
                    v = c - 'A' + 10;
                else
                    return echoue("bad character reference");
                valeur = valeur * (hexa ? 16u : 10u) + static_cast<uint32_t>(v);
                // The range is checked after each digit, so valeur is at most 0x10FFFF before the
                // next multiplication and can never overflow uint32_t, even in base 16.
                if (valeur > 0x10FFFF)
                    return echoue("character reference out of range");
            }
            if (!caractereXml(valeur))
                return echoue("character reference to a non-XML character");
            p_ = fin + 1;
            return true;
        }
        return echoue("unknown entity '" + string(r) + "'");
    }

    // Comments, processing instructions and blanks outside the root element.
    bool divers()
    {
        for (;;) {
            blancs();
            if (commence("<!--")) {
                if (!commentaire())
                    return false;
            } else if (commence("<?")) {
                if (!instruction())
                    return false;
            } else {
                return true;
            }
        }
    }
    bool commentaire()
    {
        // The first "--" after "<!--" must begin "-->", so "<!-- a -- b -->" is rejected as XML
        // requires.
        const size_t fin = d_.find("--", p_ + 4);
        if (fin == string_view::npos || d_.substr(fin, 3) != "-->")
            return echoue("bad comment");
        p_ = fin + 3;
        return true;
    }
    bool instruction()
    {
        const size_t fin = d_.find("?>", p_ + 2);
        if (fin == string_view::npos)
            return echoue("unterminated processing instruction");
        p_ += 2;
        string cible;
        // A processing instruction needs a target name. The name stops before "?>" because '?' is
        // not a name character.
        if (!nom(cible))
            return false;
        p_ = fin + 2;
        return true;
    }

    // Start tag from '<'; vide tells whether it closed itself.
    bool baliseOuvrante(string& n, bool& vide)
    {
        ++p_;
        if (!nom(n))
            return false;
        std::set<string> attributs;
        for (;;) {
            // A second attribute needs blanks after the previous value. Without them, p_ is still
            // at avant, as in <a x="1"y="2">.
            const size_t avant = p_;
            blancs();
            if (p_ >= d_.size())
                return echoue("unterminated start tag <" + n);
            if (d_[p_] == '>') {
                ++p_;
                vide = false;
                return true;
            }
            if (commence("/>")) {
                p_ += 2;
                vide = true;
                return true;
            }
            if (p_ == avant)
                return echoue("attribute not separated by a blank in <" + n);
            string a;
            if (!nom(a))
                return false;
            // insert reports a name already in the set, which catches a repeated attribute.
            if (!attributs.insert(a).second)
                return echoue("attribute " + a + " repeated in <" + n);
            blancs();
            if (p_ >= d_.size() || d_[p_] != '=')
                return echoue("attribute " + a + " without '='");
            ++p_;
            blancs();
            if (p_ >= d_.size() || (d_[p_] != '"' && d_[p_] != '\''))
                return echoue("attribute " + a + " value not quoted");
            const char guillemet = d_[p_++];
            for (;;) {
                if (p_ >= d_.size())
                    return echoue("unterminated value of attribute " + a);
                const char c = d_[p_];
                if (c == guillemet) {
                    ++p_;
                    break;
                }
                if (c == '<')
                    return echoue("raw '<' in the value of attribute " + a);
                if (c == '&') {
                    if (!reference())
                        return false;
                    continue;
                }
                ++p_;
            }
        }
    }

    bool elementRacine()
    {
        std::vector<string> pile;
        for (;;) {
            // The root's start tag opened the stack, so running out of input here always leaves an
            // element open.
            if (p_ >= d_.size())
                return echoue("unclosed element <" + (pile.empty() ? string() : pile.back()) + ">");
            if (d_[p_] != '<') {
                // Character data.
                if (commence("]]>"))
                    return echoue("']]>' in character data");
                if (d_[p_] == '&') {
                    if (!reference())
                        return false;
                } else {
                    ++p_;
                }
                continue;
            }
            if (commence("</")) {
                p_ += 2;
                string n;
                if (!nom(n))
                    return false;
                blancs();
                if (p_ >= d_.size() || d_[p_] != '>')
                    return echoue("bad end tag </" + n);
                ++p_;
                // An end tag is matched only against the innermost open element, so <a><b></a>
                // fails on </a> when <b> is the top of the stack.
                if (pile.empty() || pile.back() != n)
                    return echoue("end tag </" + n + "> does not match <" + (pile.empty() ? string() : pile.back())
                                  + ">");
                pile.pop_back();
                // The scan stops right after the root's end tag, leaving verifier to read the
                // trailing comments and blanks with divers.
                if (pile.empty())
                    return true;
            } else if (commence("<!--")) {
                if (!commentaire())
                    return false;
            } else if (commence("<![CDATA[")) {
                const size_t fin = d_.find("]]>", p_);
                if (fin == string_view::npos)
                    return echoue("unterminated CDATA section");
                p_ = fin + 3;
            } else if (commence("<?")) {
                if (!instruction())
                    return false;
            } else {
                string n;
                bool vide = false;
                if (!baliseOuvrante(n, vide))
                    return false;
                // A self-closing tag pushes nothing. When the stack is empty it was the root, and
                // the document is complete.
                if (!vide)
                    pile.push_back(n);
                else if (pile.empty())
                    return true;
            }
        }
    }
};

} // namespace

string verifierXml(string_view doc)
{
    return LecteurXml(doc).verifier();
}

string visible(string_view texte, size_t limite)
{
    string sortie;
    for (size_t k = 0; k < texte.size() && k < limite; ++k) {
        const auto c = static_cast<unsigned char>(texte[k]);
        // Doubling the backslash keeps the text unambiguous: a literal "\x41" in the input shows
        // as "\\x41", never as an escaped byte.
        if (c == '\\') {
            sortie += "\\\\";
        } else if (c < 0x20 || c >= 0x7f) {
            char tampon[8];
            // Example: byte 0x0a becomes "\x0a", four characters; tampon holds those four and the
            // terminating NUL.
            std::snprintf(tampon, sizeof tampon, "\\x%02x", c);
            sortie += tampon;
        } else {
            sortie += static_cast<char>(c);
        }
    }
    // Only the first limite bytes are shown; "..." marks the cut.
    if (texte.size() > limite)
        sortie += "...";
    return sortie;
}

namespace {

bool toleree(const char* classe)
{
    // The list is read once, at the first call. Empty pieces are dropped, so "a,,b" tolerates a
    // and b.
    static const std::set<string> classes = [] {
        std::set<string> c;
        const char* liste = std::getenv("QUORVANE_FUZZ_TOLERER");
        std::istringstream flux(liste != nullptr ? liste : "");
        for (string nom; std::getline(flux, nom, ',');)
            if (!nom.empty())
                c.insert(nom);
        return c;
    }();
    return classes.count(classe) != 0;
}

} // namespace

void echec(const char* cible, const char* classe, const string& detail, const uint8_t* donnees, size_t taille)
{
    if (toleree(classe))
        throw ProprieteToleree {};
    // Flushing std::cerr first keeps its pending text ahead of this report.
    std::cerr.flush();
    std::fprintf(stderr, "\n==== %s: property violated [%s]: %s\n==== input (%zu bytes): %s\n", cible, classe,
                 detail.c_str(), taille,
                 visible(string_view(reinterpret_cast<const char*>(donnees), taille), 2000).c_str());
    std::fflush(stderr);
    // abort rather than exit, so that libFuzzer records the input as a crash.
    std::abort();
}

} // namespace fuzz
