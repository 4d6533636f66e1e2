// Compilation checks after parsing: every name a unit assigns to, calls,
// opens, fetches into, raises or handles must be declared in scope, be a
// stored unit of the owner or one of the engine's packages.  Names inside
// expressions and SQL are checked when they run (they may be columns).
#include "engine/kavel/kavel.h"
#include "engine/kavel/kvlexec.h"
#include "engine/objtype.h"
#include "engine/session.h"
#include "engine/sqlite_util.h"

namespace zeng::kavel {
namespace {

// Walks a parsed unit and reports the names that cannot be resolved. checkUnit opens the outermost
// scope, fills it with what the kind of unit can see, and hands the parts to Checker, whose block,
// list and node call one another down the tree of statements. Scopes are pushed on the way in and
// popped on the way out, so a name is visible just while its block, loop or subprogram is being
// walked. Faults are collected and the walk goes on, so one compilation can report several.
const char* const kPredefined[] = {"NO_DATA_FOUND", "TOO_MANY_ROWS", "ZERO_DIVIDE", "VALUE_ERROR", "INVALID_NUMBER",
                                   "DUP_VAL_ON_INDEX", "CURSOR_ALREADY_OPEN", "INVALID_CURSOR", "CASE_NOT_FOUND",
                                   "LOGIN_DENIED", "NOT_LOGGED_ON", "TIMEOUT_ON_RESOURCE", "OTHERS"};

// The members are filled by position in checkUnit, so their order matters. All but `scopes` are
// references and must outlive the walk.
struct Checker {
    Session& s;
    const Unit& u;
    const Source& src;
    std::vector<CompileError>& errors;
    std::vector<std::vector<std::string>> scopes;

    // Searches each open scope for an exact match. Which scope holds the name does not matter,
    // because the check asks whether it exists and not what it is.
    bool declared(const std::string& n) const {
        for (const auto& sc : scopes)
            for (const auto& x : sc)
                if (x == n) return true;
        return false;
    }
    void error(size_t at, std::string text) {
        CompileError e;
        src.where(at, e.line, e.col);
        e.text = std::move(text);
        errors.push_back(std::move(e));
    }
    // A quoted name loses its quotes and keeps its case, so `"abc"` gives `abc`; other tokens are
    // taken as src.word gives them.
    std::string nameAt(size_t k) const {
        if (src.kind(k) == TokenKind::quoted) return src.raw(k).substr(1, src.raw(k).size() - 2);
        return src.word(k);
    }
    bool unitKnown(const std::string& name, bool package) {
        SqliteStmt q;
        Diag ignored;
        const char* sql = package ? "SELECT 1 FROM ZDL_UNITS WHERE OWNER = ?1 AND NAME = ?2 AND TYPE = 'PACKAGE'"
                                  : "SELECT 1 FROM ZDL_UNITS WHERE OWNER = ?1 AND NAME = ?2 AND TYPE IN ('PROCEDURE', 'FUNCTION')";
        // A query that cannot be prepared counts as "not known", so the name is then reported as
        // undeclared.
        if (prepareInternal(s.db->sys.get(), sql, q, ignored) != kOk) return false;
        sqlite3_bind_text(q.get(), 1, s.user().c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(q.get(), 2, name.c_str(), -1, SQLITE_TRANSIENT);
        return sqlite3_step(q.get()) == SQLITE_ROW;
    }
    bool isPackage(const std::string& n) {
        // The unit's own name is accepted without a look at the catalogue, so a package may
        // qualify names with itself before it is stored.
        return ((u.kind == UnitKind::packageBody || u.kind == UnitKind::packageSpec) && n == u.name) ||
               isBuiltinPackage(n) || unitKnown(n, true);
    }

    // A target: :bind, name, rec.field or pkg.var.
    void target(Range r) {
        if (src.kind(r.b) == TokenKind::placeholder) {
            if (u.kind != UnitKind::anonymous) error(r.b, compileText(49, "bind variables are not allowed in stored units"));
            return;
        }
        std::string first = nameAt(r.b);
        if (declared(first)) return;
        // The range must be longer than one token: a bare package name is no target, while
        // `pkg.var` is. What follows the dot is not checked here.
        if (r.e > r.b + 1 && isPackage(first)) return;
        error(r.b, compileText(201, first));
    }

    // Accepts a call by the number of its parts: a plain name, then package.member or owner.unit,
    // then owner.package.member. What fits none of these is reported under its first part.
    void call(const Node& n) {
        std::vector<std::string> parts;
        for (size_t k = n.a.b; k < n.a.e; ++k)
            if (!src.isOp(k, ".")) parts.push_back(nameAt(k));
        if (parts.size() == 1) {
            if (parts[0] == "RAISE_APPLICATION_ERROR" || declared(parts[0]) || unitKnown(parts[0], false)) return;
            // Looks through the whole unit, so a subprogram may call one that stands after it.
            for (const auto& sp : u.subs)
                if (sp.name == parts[0]) return;
        } else if (parts.size() == 2) {
            if (isPackage(parts[0])) return;
            if (parts[0] == s.user() && unitKnown(parts[1], false)) return;
        }
        // A method of an object variable's type, or a static one of a type:
        // told when it runs.
        if (parts.size() >= 2 && declared(parts[0])) return;
        if (parts.size() == 2) {
            TypeRef t;
            Diag ignored;
            if (findType(s, "", parts[0], t, ignored) == kOk && t) return;
        } else if (parts.size() == 3 && parts[0] == s.user() && isPackage(parts[1])) {
            return;
        }
        error(n.a.b, compileText(201, parts[0]));
    }

    void exceptionName(size_t at, const std::string& n) {
        for (const char* p : kPredefined)
            if (n == p) return;
        auto dot = n.find('.');
        // For a qualified name such as `PKG.EX`, the part before the dot must be a package;
        // whether that package has the exception is not tested.
        if (dot == std::string::npos ? declared(n) : isPackage(n.substr(0, dot))) return;
        error(at, compileText(201, n));
    }

    // An object type a declaration or parameter names must be one the
    // session sees.
    void objectType(size_t at, const TypeSpec& t) {
        if (t.base != BaseType::object || t.anchored) return;
        TypeRef found;
        Diag ignored;
        // A type that is still incomplete counts as missing, as a variable cannot be made from it.
        if (findType(s, t.owner, t.name, found, ignored) != kOk || !found || found->kind == TypeKind::incomplete)
            error(at, compileText(201, t.owner.empty() ? t.name : t.owner + "." + t.name));
    }

    void decls(const std::vector<Decl>& ds) {
        for (const auto& d : ds) {
            if (d.kind == DeclKind::pragmaInit) {
                if (!declared(d.name)) error(d.at, compileText(201, d.name));
                continue;
            }
            if (d.kind == DeclKind::variable) objectType(d.at, d.type);
            scopes.back().push_back(d.name);
        }
    }

    void block(const Block& b) {
        scopes.emplace_back();
        decls(b.decls);
        list(b.body);
        // The handlers are walked before the scope is popped, so they see the block's
        // declarations. Their names are reported at the position of the block.
        for (const auto& h : b.handlers) {
            for (const auto& n : h.names) exceptionName(b.at, n);
            list(h.body);
        }
        scopes.pop_back();
    }

    void list(const NodeList& body) {
        for (const auto& n : body) node(*n);
    }

    void node(const Node& n) {
        switch (n.kind) {
        case NodeKind::assign: target(n.a); break;
        case NodeKind::call: call(n); break;
        // Returns at once because block has already walked everything inside, under a scope of its
        // own.
        case NodeKind::block: block(*n.block); return;
        case NodeKind::open:
        case NodeKind::close:
        case NodeKind::openFor: target(n.a); break;
        case NodeKind::fetch:
            target(n.a);
            for (const auto& t : n.list) target(t);
            break;
        case NodeKind::selectInto:
            for (const auto& t : n.list) target(t);
            break;
        case NodeKind::execImmediate:
            for (const auto& t : n.sqlParts) target(t);
            break;
        case NodeKind::raise:
            if (!n.name.empty()) exceptionName(n.at, n.name);
            break;
        case NodeKind::forCursor:
            // With sqlParts empty the loop names its cursor in `b`, which must be declared;
            // otherwise there is no name to check.
            if (n.sqlParts.empty()) target(n.b);
            break;
        default: break;
        }
        for (const auto& br : n.branches) list(br.body);
        list(n.elseBody);
        // The loop variable gets a scope around the body alone, so it is unknown again after the
        // loop.
        if (n.kind == NodeKind::forNum || n.kind == NodeKind::forCursor) {
            scopes.emplace_back();
            scopes.back().push_back(n.name);
            list(n.body);
            scopes.pop_back();
        } else {
            list(n.body);
        }
    }

    void subprogram(const Subprogram& sp, const std::vector<std::string>& attributes = {}) {
        scopes.emplace_back();
        for (const auto& p : sp.params) {
            objectType(sp.at, p.type);
            scopes.back().push_back(p.name);
        }
        if (sp.isFunction) objectType(sp.at, sp.ret);
        // A member method names SELF's attributes as they are.
        if (sp.role == MethodRole::member || sp.role == MethodRole::constructor)
            for (const auto& a : attributes) scopes.back().push_back(a);
        if (sp.body) block(*sp.body);
        scopes.pop_back();
    }
};

}  // namespace

int checkUnit(Session& s, const Unit& u, std::vector<CompileError>& errors) {
    Checker c{s, u, *u.src, errors, {}};
    c.scopes.emplace_back();
    switch (u.kind) {
    case UnitKind::anonymous: c.block(*u.block); break;
    case UnitKind::procedure:
    case UnitKind::function: c.subprogram(u.sub); break;
    case UnitKind::packageSpec: c.decls(u.decls); break;
    case UnitKind::packageBody: {
        CachedUnit* spec = nullptr;
        Diag ignored;
        // The specification's declarations go into the outermost scope before those of the body,
        // so the body may use them. If it cannot be loaded, the walk goes on without them and
        // their names are reported where the body uses them.
        if (loadUnit(s, s.user(), u.name, "PACKAGE", spec, ignored) == kOk && spec && spec->unit)
            c.decls(spec->unit->decls);
        c.decls(u.decls);
        for (const auto& sp : u.subs) c.subprogram(sp);
        if (u.init) c.block(*u.init);
        break;
    }
    case UnitKind::typeBody: {
        TypeRef t;
        Diag ignored;
        std::vector<std::string> attributes;
        // The attributes are passed to each method rather than put in the outermost scope, so that
        // subprogram can keep them from static ones.
        if (findType(s, "", u.name, t, ignored) == kOk && t)
            for (const auto& a : t->attrs) attributes.push_back(a.name);
        for (const auto& sp : u.subs) c.subprogram(sp, attributes);
        break;
    }
    }
    // Errors that were in the list on entry count as well.
    return errors.empty() ? kOk : kError;
}

}  // namespace zeng::kavel
