// Standalone driver for a fuzz target outside libFuzzer: feeds every file
// named on the command line, or found in a folder named there (sorted, hidden
// files skipped), to LLVMFuzzerTestOneInput once. A violated property
// aborts, so each input runs in a child process of its own: one failing
// input does not hide the others, and the target's report names the
// property. The exit status is 1 when any input failed.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille);

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE_OR_FOLDER...\n", argv[0]);
        return 2;
    }
    std::vector<fs::path> entrees;
    for (int k = 1; k < argc; ++k) {
        const fs::path p = argv[k];
        if (fs::is_directory(p)) {
            std::vector<fs::path> fichiers;
            for (const fs::directory_entry& e : fs::directory_iterator(p))
                if (e.is_regular_file() && e.path().filename().string().front() != '.')
                    fichiers.push_back(e.path());
            std::sort(fichiers.begin(), fichiers.end());
            entrees.insert(entrees.end(), fichiers.begin(), fichiers.end());
        } else if (fs::is_regular_file(p)) {
            entrees.push_back(p);
        } else {
            std::fprintf(stderr, "%s: no such file or folder\n", p.c_str());
            return 2;
        }
    }
    std::vector<std::string> echecs;
    for (const fs::path& p : entrees) {
        std::ifstream f(p, std::ios::binary);
        const std::vector<char> octets {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
        std::fflush(nullptr);
        const pid_t enfant = fork();
        if (enfant < 0) {
            std::perror("fork");
            return 2;
        }
        if (enfant == 0) {
            // A copy of exactly the input's size, so that a read past its
            // end is seen by AddressSanitizer as under libFuzzer.
            std::vector<uint8_t> copie(octets.begin(), octets.end());
            static uint8_t vide = 0;
            LLVMFuzzerTestOneInput(copie.empty() ? &vide : copie.data(), copie.size());
            std::exit(0);
        }
        int etat = 0;
        waitpid(enfant, &etat, 0);
        const bool reussi = WIFEXITED(etat) && WEXITSTATUS(etat) == 0;
        std::fprintf(stderr, "%s %s (%zu bytes)\n", reussi ? "passed" : "FAILED", p.c_str(), octets.size());
        if (!reussi)
            echecs.push_back(p.string());
    }
    std::fprintf(stderr, "%zu inputs replayed, %zu failed\n", entrees.size(), echecs.size());
    for (const std::string& e : echecs)
        std::fprintf(stderr, "  failed: %s\n", e.c_str());
    return echecs.empty() ? 0 : 1;
}
