// LONG values delivered in pieces (status 99 with the piece calls) and
// CLOB and BLOB locators read by offset.
#include <cstring>

#include "zdx_test_support.h"

namespace {

using zdxtest::Connection;
using enginetest::kTestPassword;

// Stores long values through bind variables and reads them back by two roads. A LONG comes out in
// a loop: a fetch stops for a buffer, the test hands one over, and the next fetch fills it. A LOB
// comes out through a locator, which a fetch points at the value and which is then read from a
// chosen offset. Both tests use the session that SetUp opens on c, and both execute the query
// first, define its output next and fetch last.
class ZdxLob : public zdxtest::ZdxTest {
protected:
    void SetUp() override {
        // Overriding SetUp hides the base one, so it is called by hand. If the ASSERT below fails,
        // GoogleTest skips the test body.
        ZdxTest::SetUp();
        ASSERT_EQ(c.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << c.text();
    }
    Connection c;
};

TEST_F(ZdxLob, LongColumnArrivesInPieces) {
    ASSERT_EQ(c.exec("CREATE TABLE l (id NUMBER, txt LONG)"), ZDX_SUCCESS) << c.text();
    std::string value;
    // The letters repeat after 26 bytes while a piece holds 30, so the four pieces start with a,
    // e, i and m (bytes 0, 30, 60 and 90), and a lost or repeated piece changes the joined text.
    for (int i = 0; i < 100; ++i) value.push_back(static_cast<char>('a' + i % 26));
    ZDXStmt* ins = c.prepare("INSERT INTO l VALUES (:1, :2)");
    int32_t id = 1;
    uint32_t vlen = static_cast<uint32_t>(value.size());
    ZDXBind *b1 = nullptr, *b2 = nullptr;
    ZDXBindByPos2(ins, &b1, c.err, 1, &id, 4, ZDX_EXT_INTEGER, nullptr, nullptr, nullptr, 0, nullptr, 0);
    ZDXBindByPos2(ins, &b2, c.err, 2, value.data(), vlen, ZDX_EXT_LONG, nullptr, &vlen, nullptr, 0, nullptr, 0);
    ASSERT_EQ(ZDXStmtExecute(c.svc, ins, c.err, 1, 0, nullptr, nullptr, 0), ZDX_SUCCESS) << c.text();
    id = 2;
    int16_t nullInd = -1;
    // Position 2 is bound again with no buffer, and the indicator of -1 makes the value NULL. This
    // is the row for which an empty string is expected below.
    ZDXBindByPos2(ins, &b2, c.err, 2, nullptr, 0, ZDX_EXT_LONG, &nullInd, nullptr, nullptr, 0, nullptr, 0);
    ASSERT_EQ(ZDXStmtExecute(c.svc, ins, c.err, 1, 0, nullptr, nullptr, 0), ZDX_SUCCESS) << c.text();
    ZDXStmtRelease(ins, c.err, nullptr, 0, 0);

    ZDXStmt* st = c.prepare("SELECT id, txt FROM l ORDER BY id");
    ASSERT_EQ(ZDXStmtExecute(c.svc, st, c.err, 0, 0, nullptr, nullptr, 0), ZDX_SUCCESS);
    int32_t gotId = 0;
    int16_t idInd = 0;
    ZDXDefine *d1 = nullptr, *d2 = nullptr;
    ZDXDefineByPos2(st, &d1, c.err, 1, &gotId, 4, ZDX_EXT_INTEGER, &idInd, nullptr, nullptr, 0);
    ZDXDefineByPos2(st, &d2, c.err, 2, nullptr, 1000, ZDX_EXT_LONG, nullptr, nullptr, nullptr, ZDX_DYNAMIC_FETCH);
    for (const std::string& want : {value, std::string()}) {
        std::string collected;
        int pieces = 0;
        int32_t rc = ZDXStmtFetch2(st, c.err, 1, ZDX_FETCH_NEXT, 0, 0);
        while (rc == ZDX_NEED_DATA) {
            void* h = nullptr;
            uint32_t type = 0, iter = 0, idx = 0;
            uint8_t dir = 0, piece = 0;
            ASSERT_EQ(ZDXStmtGetPieceInfo(st, c.err, &h, &type, &dir, &iter, &idx, &piece), ZDX_SUCCESS);
            EXPECT_EQ(h, d2);
            EXPECT_EQ(type, ZDX_HTYPE_DEFINE);
            EXPECT_EQ(piece, pieces == 0 ? ZDX_FIRST_PIECE : ZDX_NEXT_PIECE);
            char chunk[30];
            uint32_t len = sizeof chunk;
            ASSERT_EQ(ZDXStmtSetPieceInfo(h, type, c.err, chunk, &len, piece, nullptr, nullptr), ZDX_SUCCESS);
            rc = ZDXStmtFetch2(st, c.err, 1, ZDX_FETCH_NEXT, 0, 0);
            // ZDXStmtSetPieceInfo just registers chunk and len; the fetch after it fills them. So
            // the append has to follow that fetch, while chunk is still in scope, and len is by
            // then the count delivered: 30, 30, 30 and 10 for the long value.
            collected.append(chunk, len);
            ++pieces;
        }
        EXPECT_EQ(rc, ZDX_SUCCESS) << c.text();
        EXPECT_EQ(collected, want);
        // Even the NULL asks for one buffer and gives back a length of 0, so its piece count is 1
        // and not 0.
        EXPECT_EQ(pieces, want.empty() ? 1 : 4) << "100 bytes in pieces of 30";
    }
    EXPECT_EQ(gotId, 2);
    EXPECT_EQ(ZDXStmtFetch2(st, c.err, 1, ZDX_FETCH_NEXT, 0, 0), ZDX_NO_DATA);
    ZDXStmtRelease(st, c.err, nullptr, 0, 0);
}

TEST_F(ZdxLob, ClobAndBlobLocatorsReadByOffset) {
    ASSERT_EQ(c.exec("CREATE TABLE b (doc CLOB, pic BLOB, e CLOB)"), ZDX_SUCCESS);
    // 50 characters, some of them two bytes long.
    std::string doc;
    // Each tenth character takes two bytes, so doc has 50 characters in 55 bytes, and a length or
    // offset counted in the wrong unit shows.
    for (int i = 0; i < 50; ++i) doc += (i % 10 == 9) ? "\xC3\xA9" : std::string(1, static_cast<char>('0' + i % 10));
    ZDXStmt* ins = c.prepare("INSERT INTO b VALUES (:d, :p, EMPTY_CLOB())");
    uint32_t dlen = static_cast<uint32_t>(doc.size());
    unsigned char pic[3] = {0x0A, 0xFF, 0x00};
    uint32_t plen = 3;
    ZDXBind *b1 = nullptr, *b2 = nullptr;
    ZDXBindByName2(ins, &b1, c.err, "d", 1, doc.data(), dlen, ZDX_EXT_VARCHAR2, nullptr, &dlen, nullptr, 0, nullptr, 0);
    ZDXBindByName2(ins, &b2, c.err, "p", 1, pic, 3, ZDX_EXT_RAW, nullptr, &plen, nullptr, 0, nullptr, 0);
    ASSERT_EQ(ZDXStmtExecute(c.svc, ins, c.err, 1, 0, nullptr, nullptr, 0), ZDX_SUCCESS) << c.text();
    ZDXStmtRelease(ins, c.err, nullptr, 0, 0);

    ZDXStmt* st = c.prepare("SELECT doc, pic, e FROM b");
    ASSERT_EQ(ZDXStmtExecute(c.svc, st, c.err, 0, 0, nullptr, nullptr, 0), ZDX_SUCCESS);
    ZDXLobLocator *lc = nullptr, *lb = nullptr, *le = nullptr;
    ZDXDescriptorAlloc(c.env, reinterpret_cast<void**>(&lc), ZDX_DTYPE_LOB, 0, nullptr);
    ZDXDescriptorAlloc(c.env, reinterpret_cast<void**>(&lb), ZDX_DTYPE_LOB, 0, nullptr);
    ZDXDescriptorAlloc(c.env, reinterpret_cast<void**>(&le), ZDX_DTYPE_LOB, 0, nullptr);
    int16_t i1 = 0, i2 = 0, i3 = 0;
    ZDXDefine* d = nullptr;
    ZDXDefineByPos2(st, &d, c.err, 1, &lc, sizeof lc, ZDX_EXT_CLOB, &i1, nullptr, nullptr, 0);
    ZDXDefineByPos2(st, &d, c.err, 2, &lb, sizeof lb, ZDX_EXT_BLOB, &i2, nullptr, nullptr, 0);
    ZDXDefineByPos2(st, &d, c.err, 3, &le, sizeof le, ZDX_EXT_CLOB, &i3, nullptr, nullptr, 0);
    ASSERT_EQ(ZDXStmtFetch2(st, c.err, 1, ZDX_FETCH_NEXT, 0, 0), ZDX_SUCCESS) << c.text();
    int init = 0;
    ASSERT_EQ(ZDXLobLocatorIsInit(c.env, c.err, lc, &init), ZDX_SUCCESS);
    EXPECT_EQ(init, 1);
    uint64_t len = 0;
    ASSERT_EQ(ZDXLobGetLength2(c.svc, c.err, lc, &len), ZDX_SUCCESS);
    EXPECT_EQ(len, 50u) << "a CLOB's length is in characters";
    // Characters 11 to 50 in pieces of at most 16 bytes, never splitting a character.
    std::string got;
    uint64_t offset = 11;
    for (;;) {
        char buf[16];
        uint64_t bytes = sizeof buf, chars = 0;
        ASSERT_EQ(ZDXLobRead2(c.svc, c.err, lc, &bytes, &chars, offset, buf, sizeof buf, ZDX_ONE_PIECE, nullptr,
                              nullptr, 0, 1),
                  ZDX_SUCCESS);
        if (bytes == 0) break;
        got.append(buf, bytes);
        // Offsets in a CLOB count characters from 1, so the step is chars, not bytes. With the
        // buffer filled as far as whole characters allow, the reads give 16, 15 and 13 bytes for
        // 15, 14 and 11 characters; the offset goes 11, 26, 40, 51, and the read at 51 returns no
        // bytes, which ends the loop.
        offset += chars;
    }
    EXPECT_EQ(got, doc.substr(11));   // the first ten characters take 11 bytes
    unsigned char raw[8];
    uint64_t bytes = sizeof raw, chars = 0;
    // In a BLOB the offset counts bytes: 2 skips 0x0A and leaves 0xFF and 0x00, so the zero byte
    // counts as data.
    ASSERT_EQ(ZDXLobRead2(c.svc, c.err, lb, &bytes, &chars, 2, raw, sizeof raw, ZDX_ONE_PIECE, nullptr, nullptr, 0, 1),
              ZDX_SUCCESS);
    EXPECT_EQ(bytes, 2u);
    EXPECT_EQ(raw[0], 0xFF);
    // EMPTY_CLOB() is an empty LOB, not NULL.
    EXPECT_EQ(i3, 0);
    ASSERT_EQ(ZDXLobGetLength2(c.svc, c.err, le, &len), ZDX_SUCCESS);
    EXPECT_EQ(len, 0u);
    int temp = 1;
    EXPECT_EQ(ZDXLobIsTemporary(c.env, c.err, lc, &temp), ZDX_SUCCESS);
    EXPECT_EQ(temp, 0);
    // Offsets start at 1, so 0 is refused.
    EXPECT_EQ(ZDXLobRead2(c.svc, c.err, lc, &bytes, &chars, 0, raw, sizeof raw, 0, nullptr, nullptr, 0, 1), ZDX_ERROR);
    ZDXStmtRelease(st, c.err, nullptr, 0, 0);

    // A NULL LOB: indicator -1 and a locator that is not initialised.
    ASSERT_EQ(c.exec("INSERT INTO b (doc) VALUES (NULL)"), ZDX_SUCCESS);
    st = c.prepare("SELECT doc FROM b WHERE doc IS NULL");
    ASSERT_EQ(ZDXStmtExecute(c.svc, st, c.err, 0, 0, nullptr, nullptr, 0), ZDX_SUCCESS);
    ZDXDefineByPos2(st, &d, c.err, 1, &lc, sizeof lc, ZDX_EXT_CLOB, &i1, nullptr, nullptr, 0);
    ASSERT_EQ(ZDXStmtFetch2(st, c.err, 1, ZDX_FETCH_NEXT, 0, 0), ZDX_SUCCESS);
    EXPECT_EQ(i1, -1);
    // The earlier fetch had initialised this same locator, so 0 here shows that fetching a NULL
    // resets it.
    ZDXLobLocatorIsInit(c.env, c.err, lc, &init);
    EXPECT_EQ(init, 0);
    EXPECT_EQ(ZDXLobGetLength2(c.svc, c.err, lc, &len), ZDX_ERROR);
    EXPECT_EQ(c.code(), 22275);
    ZDXStmtRelease(st, c.err, nullptr, 0, 0);
}

}  // namespace
