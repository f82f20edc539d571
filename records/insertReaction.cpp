/*
 * Keeps reaction lists ordered by a linear walk that stops at the first stored reaction not less
 * than r, reaching values and pointers alike through an accessor that yields a reference.
 */
#include "records/insertReaction.h"

#include "records/Reaction.h"

#include <algorithm>

using std::vector;

namespace {

// Inserts element at the stop point of the ordered walk, unless the reaction
// just before that point equals r.
template <typename Liste, typename Acces>
bool insertionOrdonnee(Liste& dst, Reaction& r, Acces acces, typename Liste::value_type element)
{
    auto it = dst.begin();
    while (it != dst.end() && acces(*it) < r)
        ++it;
    // it - 1 is the last reaction passed; r is refused when it equals that one.
    if (it != dst.begin() && !(acces(*(it - 1)) != r))
        return false;
    dst.insert(it, std::move(element));
    return true;
}

} // namespace

bool insertReaction(vector<Reaction>& dst, Reaction& r)
{
    if (dst.empty()) {
        dst.push_back(r);
        return true;
    }
    return insertionOrdonnee(dst, r, [](Reaction& x) -> Reaction& { return x; }, r);
}

bool insertReaction(vector<Reaction*>& dst, Reaction& r)
{
    if (dst.empty()) {
        dst.push_back(&r);
        return true;
    }
    // An address already stored counts as success and is not inserted twice.
    if (std::find(dst.begin(), dst.end(), &r) != dst.end())
        return true;
    return insertionOrdonnee(dst, r, [](Reaction* x) -> Reaction& { return *x; }, &r);
}

int insertReaction(vector<Reaction*>& dst, vector<Reaction*>& src)
{
    int inseres = 0;
    for (Reaction* r : src) {
        // Addresses already in dst are skipped; they, like refused repeats, are not counted.
        if (std::find(dst.begin(), dst.end(), r) != dst.end())
            continue;
        if (insertReaction(dst, *r))
            ++inseres;
    }
    return inseres;
}
