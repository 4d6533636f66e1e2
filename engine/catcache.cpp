// The session's kept catalogue facts and when they hold; see catcache.h.
#include "engine/catcache.h"

#include "engine/session.h"

namespace zeng {

// Ties a session's kept catalogue facts to the two generation numbers they were read under.
// factsUsable drops them through forgetCatalogueFacts when either number differs, so it has to run
// before a lookup by factKey.
std::string factKey(std::string_view schema, std::string_view object) {
    std::string k;
    k.reserve(schema.size() + object.size() + 1);
    k.append(schema);
    k.push_back('\0');
    k.append(object);
    return k;
}

bool factsUsable(Session& s) {
    if (s.rightsGeneration < 0 || s.catalogueGeneration < 0) {
        if (s.facts.rights >= 0 || s.facts.catalogue >= 0) forgetCatalogueFacts(s);
        return false;
    }
    if (s.facts.rights != s.rightsGeneration || s.facts.catalogue != s.catalogueGeneration) {
        forgetCatalogueFacts(s);
        // Stamped after the drop, because the fresh CatalogueFacts assigned there sets both
        // numbers back to -1.
        s.facts.rights = s.rightsGeneration;
        s.facts.catalogue = s.catalogueGeneration;
    }
    return true;
}

void forgetCatalogueFacts(Session& s) {
    s.facts = CatalogueFacts{};
    forgetCompiled(s);
}

}  // namespace zeng
