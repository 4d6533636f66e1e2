/*
** The catalogue queries of the catalogue-query DESCRIBE: whether a part of
** the name is a user, what kind of object it is (the user's own, or one of
** a schema), and what a chain of synonyms leads to.  Names reach the
** queries only as bound values; a database link, which is part of the
** object a query reads and cannot be bound, is an identifier the name
** parser has checked.  A chain of synonyms that comes back to one already
** followed ends with QU2-0749, as the DESCRIBE of the describe call does.
*/
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "describe/vqldesv7.h"
#include "foundation/vqlerr.h"
#include "platform/legacy/legacy.h"
#include "vqlctx.h"
#include "vqlzdx.h"

namespace {

/* Results of the queries. */
enum : int { FOUND = 0, REPORTED = 1, NOT_FOUND = 2, QUERY_ERROR = 3 };

constexpr char kKindDecode[] =
    "SELECT DECODE(OBJECT_TYPE,'TABLE',2,'VIEW',2,'PACKAGE',3,'PACKAGE BODY',3,'PROCEDURE',4,'FUNCTION',5,"
    "'TYPE',6,'TYPE BODY',7,0) FROM ";
constexpr char kKindTypes[] =
    " AND OBJECT_TYPE IN ('TABLE','VIEW','PACKAGE','PACKAGE BODY','PROCEDURE','FUNCTION','TYPE','TYPE BODY')";

/* A synonym column: its length in two bytes, then the text. */
constexpr int32_t kNameColumn = 2 + 128;

/* The object a query reads, over a link when there is one. */
std::string over(const char *view, const std::string &link)
{
    return link.empty() ? std::string(view) : std::string(view) + "@" + link;
}

/* Runs one query with its bound texts and fetches its first row into the
** defines; 0, 1403 or the server error. */
int32_t runQuery(CatalogueSession *s, const std::string &sql, const std::vector<std::string> &binds)
{
    int32_t rc = legacyParse(s->area, s->cursor, sql.c_str(), static_cast<int32_t>(sql.size()), 1, 1);
    for (size_t i = 0; rc == 0 && i < binds.size(); ++i)
        rc = legacyBindByPosition(s->area, s->cursor, static_cast<uint32_t>(i + 1), binds[i].data(),
                                  static_cast<uint32_t>(binds[i].size()));
    return rc;
}

/* A query of one NUMBER column: the number as a kind.  FOUND, NOT_FOUND
** or QUERY_ERROR. */
int numberQuery(ClientContext *ctx, CatalogueSession *s, const std::string &sql, const std::vector<std::string> &binds,
                int32_t *kind)
{
    int32_t rc = runQuery(s, sql, binds);
    ZDXNumber number{};
    int16_t indicator = 0;
    if (rc == 0)
        rc = legacyDefineColumn(s->area, s->cursor, 1, &number, sizeof number, LEGACY_EXT_NUMBER, &indicator, nullptr,
                                nullptr, nullptr, nullptr, -1);
    if (rc == 0)
        rc = legacyExecuteFetch(s->area, s->cursor, 1, 0, 0);
    ctx->sqlcode = rc;
    if (rc == 1403)
        return NOT_FOUND;
    if (rc != 0)
        return QUERY_ERROR;
    int32_t value = 0;
    if (indicator != -1) {
        CallRequest r{};
        r.opcode = ZOP_NUMBER_TO_INT;
        r.args.numberToInt = {static_cast<ZDXError *>(ctx->handles->error), &number, sizeof value, 2, &value};
        if (vqlzdx(ctx, &r) != 0)
            return QUERY_ERROR;
    }
    *kind = value;
    return FOUND;
}

std::string upper(const std::string &text)
{
    std::string out = text;
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string partText(const CatalogueNamePart &p)
{
    return std::string(p.text, p.length);
}

std::string linkOf(const CatalogueNameRecord *r)
{
    return r->link != nullptr ? std::string(r->link, r->linkLength) : std::string();
}

/* Where a chain of synonyms ends. */
struct ChainEnd {
    std::string name, owner, link;
};

/* vqldes6syntype: follows the synonyms from `name` (of `owner`, or the
** user's and the public ones when there is none).  FOUND with the end of
** the chain, NOT_FOUND when the name is no synonym, REPORTED after a loop,
** QUERY_ERROR. */
int vqldes6syntype(ClientContext *ctx, CatalogueSession *s, const std::string &first, std::string name,
                   std::string owner, std::string link, ChainEnd *end)
{
    std::vector<std::string> visited;
    bool any = false;
    for (;;) {
        std::string sql = "SELECT OWNER, TABLE_NAME, TABLE_OWNER, DB_LINK FROM " + over("ALL_SYNONYMS", link) +
                          " WHERE SYNONYM_NAME=UPPER(:1) AND " +
                          (owner.empty() ? "(OWNER='PUBLIC' OR OWNER=USER)" : "OWNER=UPPER(:2)");
        std::vector<std::string> binds{name};
        if (!owner.empty())
            binds.push_back(owner);
        char columns[4][kNameColumn];
        int16_t indicators[4] = {};
        int32_t rc = runQuery(s, sql, binds);
        for (uint32_t i = 0; rc == 0 && i < 4; ++i)
            rc = legacyDefineColumn(s->area, s->cursor, i + 1, columns[i], kNameColumn, LEGACY_EXT_VARCHAR,
                                    &indicators[i], nullptr, nullptr, nullptr, nullptr, -1);
        if (rc == 0)
            rc = legacyExecuteFetch(s->area, s->cursor, 1, 0, 0);
        ctx->sqlcode = rc;
        if (rc == 1403)
            break;
        if (rc != 0)
            return QUERY_ERROR;
        std::string values[4];
        for (int i = 0; i < 4; ++i) {
            uint16_t length = 0;
            std::memcpy(&length, columns[i], sizeof length);
            if (indicators[i] != -1 && length <= kNameColumn - 2)
                values[i].assign(columns[i] + 2, length);
        }
        /* The synonym this row is, as the catalogue keeps it. */
        const std::string self = values[0] + "." + upper(name) + "@" + link;
        for (const auto &v : visited)
            if (v == self) {
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 749, 1, first.c_str());
                return REPORTED;
            }
        visited.push_back(self);
        any = true;
        name = values[1];
        owner = values[2];
        if (!values[3].empty())
            link = values[3];
    }
    if (!any)
        return NOT_FOUND;
    end->name = name;
    end->owner = owner;
    end->link = link;
    return FOUND;
}

/* The kind of the object a chain of synonyms ends at. */
int chainEndKind(ClientContext *ctx, CatalogueSession *s, const ChainEnd &end, int32_t *kind)
{
    if (end.owner.empty())
        return numberQuery(ctx, s, kKindDecode + over("USER_OBJECTS", end.link) + " WHERE OBJECT_NAME=UPPER(:1)" +
                                       kKindTypes,
                           {end.name}, kind);
    return numberQuery(ctx, s,
                       kKindDecode + over("ALL_OBJECTS", end.link) + " WHERE OBJECT_NAME=UPPER(:1)" + kKindTypes +
                           " AND OWNER=UPPER(:2)",
                       {end.name, end.owner}, kind);
}

/* After no object of the name: the synonym it may be. */
int throughSynonym(ClientContext *ctx, CatalogueSession *s, const std::string &name, const std::string &owner,
                   const std::string &link, int32_t *kind)
{
    ChainEnd end;
    int rc = vqldes6syntype(ctx, s, name, name, owner, link, &end);
    if (rc != FOUND)
        return rc;
    return chainEndKind(ctx, s, end, kind);
}

/* vqldes4objtype: the user's own object of the name, or a synonym's. */
int vqldes4objtype(ClientContext *ctx, CatalogueSession *s, CatalogueNamePart *part, const std::string &link)
{
    const std::string name = partText(*part);
    int rc = numberQuery(ctx, s, kKindDecode + over("USER_OBJECTS", link) + " WHERE OBJECT_NAME=UPPER(:1)" + kKindTypes,
                         {name}, &part->kind);
    if (rc == NOT_FOUND)
        rc = throughSynonym(ctx, s, name, std::string(), link, &part->kind);
    return rc;
}

/* vqldes7objtype: the object of the name in schema `owner`, or a synonym's. */
int vqldes7objtype(ClientContext *ctx, CatalogueSession *s, CatalogueNamePart *part, const CatalogueNamePart &owner,
                   const std::string &link)
{
    const std::string name = partText(*part), schema = partText(owner);
    int rc = numberQuery(ctx, s,
                         kKindDecode + over("ALL_OBJECTS", link) + " WHERE OBJECT_NAME=UPPER(:1)" + kKindTypes +
                             " AND OWNER=UPPER(:2)",
                         {name, schema}, &part->kind);
    if (rc == NOT_FOUND)
        rc = throughSynonym(ctx, s, name, schema, link, &part->kind);
    return rc;
}

/* vqldes5usertype: a part that names a user gets the kind of a user. */
int vqldes5usertype(ClientContext *ctx, CatalogueSession *s, CatalogueNamePart *part, const std::string &link)
{
    int32_t id = 0;
    int rc = numberQuery(ctx, s, "SELECT USER_ID FROM " + over("ALL_USERS", link) + " WHERE USERNAME=UPPER(:1)",
                         {partText(*part)}, &id);
    if (rc == FOUND)
        part->kind = CATALOGUE_USER;
    return rc == NOT_FOUND ? FOUND : rc;
}

int notSchemaOrPackage(ClientContext *ctx)
{
    vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 566, 0);
    return REPORTED;
}

} // namespace

int vqldes3gettype(ClientContext *ctx, CatalogueSession *session, CatalogueNameRecord *record, uint32_t partCount)
{
    const std::string link = linkOf(record);
    CatalogueNamePart *p = record->part;
    if (partCount == 1)
        return vqldes4objtype(ctx, session, &p[0], link);
    int rc = vqldes5usertype(ctx, session, &p[0], link);
    if (rc != FOUND)
        return rc;
    if (partCount == 2) {
        if (p[0].kind == CATALOGUE_USER)
            return vqldes7objtype(ctx, session, &p[1], p[0], link);
        rc = vqldes4objtype(ctx, session, &p[0], link);
        if (rc == FOUND && p[0].kind != CATALOGUE_PACKAGE)
            return notSchemaOrPackage(ctx);
        return rc;
    }
    if (p[0].kind != CATALOGUE_USER)
        return NOT_FOUND;
    rc = vqldes7objtype(ctx, session, &p[1], p[0], link);
    if (rc == FOUND && p[1].kind != CATALOGUE_PACKAGE)
        return notSchemaOrPackage(ctx);
    return rc;
}
