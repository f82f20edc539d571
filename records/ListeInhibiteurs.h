// A list of inhibition records that copies share until one of them is
// changed. Every reaction of an EC number inhibited by the same records
// carries the same list; sharing it keeps the memory of a search from
// growing with reactions times records.
#pragma once

#include "records/Inhibiteur.h"

#include <initializer_list>
#include <memory>
#include <vector>

class ListeInhibiteurs {
public:
    using value_type = Inhibiteur;
    using const_iterator = std::vector<Inhibiteur>::const_iterator;

    ListeInhibiteurs() = default;
    ListeInhibiteurs(std::initializer_list<Inhibiteur> l) : ListeInhibiteurs(std::vector<Inhibiteur>(l)) {}
    ListeInhibiteurs(std::vector<Inhibiteur> v)
        : d_(v.empty() ? nullptr : std::make_shared<std::vector<Inhibiteur>>(std::move(v)))
    {
    }

    size_t size() const { return d_ ? d_->size() : 0; }
    bool empty() const { return size() == 0; }

    // Reading never copies, whether the list is const or not.
    const std::vector<Inhibiteur>& vecteur() const { return d_ ? *d_ : vide(); }
    operator const std::vector<Inhibiteur>&() const { return vecteur(); }
    const_iterator begin() const { return vecteur().begin(); }
    const_iterator end() const { return vecteur().end(); }
    const Inhibiteur& operator[](size_t k) const { return vecteur()[k]; }
    const Inhibiteur& front() const { return vecteur().front(); }
    const Inhibiteur& back() const { return vecteur().back(); }

    // Changing makes the list this one's own first.
    std::vector<Inhibiteur>& modifiable() { return ecriture(); }
    void push_back(const Inhibiteur& i) { ecriture().push_back(i); }
    void push_back(Inhibiteur&& i) { ecriture().push_back(std::move(i)); }
    void clear() { d_.reset(); }

    // Whether the two share one list.
    bool partage(const ListeInhibiteurs& o) const { return d_ == o.d_; }

private:
    std::shared_ptr<std::vector<Inhibiteur>> d_;

    static const std::vector<Inhibiteur>& vide()
    {
        static const std::vector<Inhibiteur> v;
        return v;
    }
    std::vector<Inhibiteur>& ecriture()
    {
        if (!d_)
            d_ = std::make_shared<std::vector<Inhibiteur>>();
        else if (d_.use_count() > 1)
            d_ = std::make_shared<std::vector<Inhibiteur>>(*d_);
        return *d_;
    }
};
