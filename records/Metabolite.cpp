#include "records/Metabolite.h"

void ajoutMetabolite(std::vector<Metabolite>& v, const Metabolite& m)
{
    for (Metabolite& present : v) {
        if (present.nom == m.nom) {
            present.reactionsImpliquees.insert(m.reactionsImpliquees.begin(), m.reactionsImpliquees.end());
            return;
        }
    }
    v.push_back(m);
}
