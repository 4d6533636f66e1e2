// DATE and TIMESTAMP in the engine through the call interface: arithmetic,
// the calendar functions, TRUNC and ROUND to each unit, TO_CHAR and TO_DATE,
// text meeting a date in the session's NLS_DATE_FORMAT, the errors of text
// that is no date, date order, and the NLS parameters of ALTER SESSION.
#include <string>
#include <vector>

#include "zdx_test_support.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The session shows dates down to the second, so a test can compare a whole DATE as text. Tests
// that need another format set it themselves; SetUp runs anew for each test.
class ZdxDates : public zdxtest::TesterTest {
protected:
    void SetUp() override {
        TesterTest::SetUp();
        ASSERT_EQ(c.exec("ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY-MM-DD HH24:MI:SS'"), ZDX_SUCCESS) << c.text();
    }
};

// Month arithmetic keeps to month ends: a month after 2024-02-29 is 2024-03-31, while 2024-01-30
// less two months stays on the 30th. A fraction of a month is dropped, so 1.9 adds one.
// MONTHS_BETWEEN counts whole months when both days agree or both are month ends, and otherwise
// adds days over 31: from 1 January to 16 February is 1 + 15/31 = 1.4838...
TEST_F(ZdxDates, ArithmeticAndCalendarFunctions) {
    // 2024-08-17 15:45:50 is a Saturday.
    const std::string t = "TO_DATE('2024-08-17 15:45:50', 'YYYY-MM-DD HH24:MI:SS')";
    // Weeks start differently by unit. For Saturday 2024-08-17, D goes back to Sunday the 11th and
    // IW to Monday the 12th. WW takes the weekday of 1 January, a Monday in 2024, so also the
    // 12th. W takes the weekday of the first of the month, a Thursday, so the 15th. IYYY can leave
    // the calendar year: 2021-01-02 belongs to the ISO year that began on 2019-12-30.
    struct Case {
        // ROUND turns at a fixed point of each unit: a month from the 16th, a year from 1 July, a
        // quarter from the 16th of its second month, a century from its year 51. So 15 August goes
        // down to 1 July under Q and the 17th goes up to 1 October.
        std::string expr;
        // The text the session shows. Numbers have no zero before the point, and a quotient such
        // as 8/24 comes back with 38 digits.
        const char* want;
    } cases[] = {
        {"DATE '2024-01-31' + 1", "2024-02-01 00:00:00"},
        {"1 + DATE '2024-02-28'", "2024-02-29 00:00:00"},
        {"DATE '2024-03-01' - 0.5", "2024-02-29 12:00:00"},
        {"DATE '2024-01-01' + 1/24", "2024-01-01 01:00:00"},
        {"DATE '2023-12-31' + 1/86400 * 90061", "2024-01-01 01:01:01"},
        {"DATE '2024-03-01' - DATE '2024-02-01'", "29"},
        {"TO_DATE('2024-01-02 06:00', 'YYYY-MM-DD HH24:MI') - DATE '2024-01-01'", "1.25"},
        {"DATE '2024-01-02' - TO_DATE('2024-01-01 16:00', 'YYYY-MM-DD HH24:MI')",
         ".33333333333333333333333333333333333333"},
        {"DATE '2024-01-01' - DATE '2024-01-02'", "-1"},
        {"ADD_MONTHS(DATE '2024-01-31', 1)", "2024-02-29 00:00:00"},
        {"ADD_MONTHS(DATE '2023-01-31', 1)", "2023-02-28 00:00:00"},
        {"ADD_MONTHS(DATE '2024-02-29', 12)", "2025-02-28 00:00:00"},
        {"ADD_MONTHS(DATE '2024-02-29', 1)", "2024-03-31 00:00:00"},
        {"ADD_MONTHS(DATE '2024-01-30', -2)", "2023-11-30 00:00:00"},
        {"ADD_MONTHS(" + t + ", 1.9)", "2024-09-17 15:45:50"},
        {"MONTHS_BETWEEN(DATE '2024-03-31', DATE '2024-02-29')", "1"},
        {"MONTHS_BETWEEN(DATE '2024-03-15', DATE '2024-01-15')", "2"},
        {"MONTHS_BETWEEN(DATE '2024-02-16', DATE '2024-01-01')", "1.483870967741935483870967741935483871"},
        {"MONTHS_BETWEEN(DATE '2024-01-01', DATE '2024-02-16')", "-1.483870967741935483870967741935483871"},
        {"MONTHS_BETWEEN(TO_DATE('2024-01-02 12:00', 'YYYY-MM-DD HH24:MI'), DATE '2024-01-01')",
         ".048387096774193548387096774193548387097"},
        {"LAST_DAY(DATE '2023-02-10')", "2023-02-28 00:00:00"},
        {"LAST_DAY(TO_DATE('2024-02-10 08:30', 'YYYY-MM-DD HH24:MI'))", "2024-02-29 08:30:00"},
        {"NEXT_DAY(DATE '2024-01-31', 'FRIDAY')", "2024-02-02 00:00:00"},
        {"NEXT_DAY(DATE '2024-02-02', 'fri')", "2024-02-09 00:00:00"},
        {"NEXT_DAY(" + t + ", 'Sunday')", "2024-08-18 15:45:50"},
        {"TRUNC(" + t + ")", "2024-08-17 00:00:00"},
        {"TRUNC(" + t + ", 'DD')", "2024-08-17 00:00:00"},
        {"TRUNC(" + t + ", 'MM')", "2024-08-01 00:00:00"},
        {"TRUNC(" + t + ", 'MONTH')", "2024-08-01 00:00:00"},
        {"TRUNC(" + t + ", 'YYYY')", "2024-01-01 00:00:00"},
        {"TRUNC(" + t + ", 'year')", "2024-01-01 00:00:00"},
        {"TRUNC(" + t + ", 'Q')", "2024-07-01 00:00:00"},
        {"TRUNC(" + t + ", 'D')", "2024-08-11 00:00:00"},
        {"TRUNC(" + t + ", 'DAY')", "2024-08-11 00:00:00"},
        {"TRUNC(" + t + ", 'IW')", "2024-08-12 00:00:00"},
        {"TRUNC(" + t + ", 'WW')", "2024-08-12 00:00:00"},
        {"TRUNC(" + t + ", 'HH')", "2024-08-17 15:00:00"},
        {"TRUNC(" + t + ", 'MI')", "2024-08-17 15:45:00"},
        {"TRUNC(" + t + ", 'CC')", "2001-01-01 00:00:00"},
        {"TRUNC(" + t + ", 'W')", "2024-08-15 00:00:00"},
        {"TRUNC(" + t + ", 'DY')", "2024-08-11 00:00:00"},
        {"TRUNC(" + t + ", 'J')", "2024-08-17 00:00:00"},
        {"TRUNC(" + t + ", 'IYYY')", "2024-01-01 00:00:00"},
        {"TRUNC(DATE '2021-01-02', 'IYYY')", "2019-12-30 00:00:00"},
        {"ROUND(" + t + ", 'IW')", "2024-08-19 00:00:00"},
        {"ROUND(DATE '2024-08-13', 'W')", "2024-08-15 00:00:00"},
        {"ROUND(DATE '2050-12-31', 'CC')", "2001-01-01 00:00:00"},
        {"ROUND(DATE '2051-01-01', 'CC')", "2101-01-01 00:00:00"},
        {"ROUND(" + t + ")", "2024-08-18 00:00:00"},
        {"ROUND(DATE '2024-08-17' + 0.25)", "2024-08-17 00:00:00"},
        {"ROUND(" + t + ", 'MM')", "2024-09-01 00:00:00"},
        {"ROUND(DATE '2024-08-15', 'MM')", "2024-08-01 00:00:00"},
        {"ROUND(" + t + ", 'YYYY')", "2025-01-01 00:00:00"},
        {"ROUND(DATE '2024-06-30', 'YEAR')", "2024-01-01 00:00:00"},
        {"ROUND(" + t + ", 'Q')", "2024-10-01 00:00:00"},
        {"ROUND(DATE '2024-08-15', 'Q')", "2024-07-01 00:00:00"},
        {"ROUND(" + t + ", 'D')", "2024-08-18 00:00:00"},
        {"ROUND(DATE '2024-08-13', 'D')", "2024-08-11 00:00:00"},
        {"ROUND(" + t + ", 'HH')", "2024-08-17 16:00:00"},
        {"ROUND(" + t + ", 'MI')", "2024-08-17 15:46:00"},
        {"TO_CHAR(DATE '2024-03-05', 'FMDay DD Month YYYY')", "Tuesday 5 March 2024"},
        {"TO_CHAR(DATE '2024-03-05', 'DY MON dd')", "TUE MAR 05"},
        {"TO_CHAR(TO_DATE('31/12/2023 23:59', 'DD/MM/YYYY HH24:MI'), 'YYYY-MM-DD\"T\"HH24:MI')", "2023-12-31T23:59"},
        {"TO_CHAR(TO_DATE('05-mar-24', 'DD-MON-RR'), 'YYYY-MM-DD')", "2024-03-05"},
        {"TO_CHAR(TO_DATE(20240131, 'YYYYMMDD'), 'DD.MM.YYYY')", "31.01.2024"},
        {"TO_CHAR(TIMESTAMP '2024-01-31 10:20:30.5', 'HH24:MI:SS.FF3')", "10:20:30.500"},
        {"TO_CHAR(ADD_MONTHS(DATE '2024-01-31', 1) - 1, 'YYYY-MM-DD')", "2024-02-28"},
        {"TO_CHAR(1234.5, 'FM9,999.00')", "1,234.50"},
        {"EXTRACT(YEAR FROM " + t + ") * 100 + EXTRACT(MONTH FROM " + t + ")", "202408"},
        {"EXTRACT(DAY FROM DATE '2024-02-29')", "29"},
        {"CAST('2024-02-29 10:00:00' AS DATE) + 1", "2024-03-01 10:00:00"},
        {"TO_CHAR(CAST(DATE '2024-02-29' AS TIMESTAMP), 'YYYY-MM-DD HH24:MI:SS.FF2')", "2024-02-29 00:00:00.00"},
        {"EXTRACT(SECOND FROM TIMESTAMP '2024-01-31 10:20:30.25')", "30.25"},
        {"EXTRACT(HOUR FROM TIMESTAMP '2024-01-31 10:20:30.25')", "10"},
    };
    // In 1/86400 * 90061 the quotient is not exact, so the sum has to be rounded to the second:
    // 90061 seconds are one day and 01:01:01.
    for (const auto& k : cases) EXPECT_EQ(c.scalar("SELECT " + k.expr + " FROM DUAL"), k.want) << k.expr;
}

// Every model used here holds the full date and the time to the second. One that left a part out
// could not give back the same value.
TEST_F(ZdxDates, ToCharAndToDateRoundTrip) {
    ASSERT_EQ(c.exec("CREATE TABLE rt (d DATE)"), ZDX_SUCCESS) << c.text();
    // The values sit at the edges: a time made from a fraction (0.75 is 18:00), the first day
    // after the calendar change, the first day of year 1 and the last second of 9999. The last one
    // is read through a 12-hour clock with PM.
    for (const char* v : {"DATE '2024-02-29' + 0.75", "DATE '1582-10-15'", "DATE '0001-01-01'",
                          "DATE '9999-12-31' + 86399/86400", "TO_DATE('12-31-1999 11:59:59 PM', 'MM-DD-YYYY HH:MI:SS AM')"})
        ASSERT_EQ(c.exec(std::string("INSERT INTO rt VALUES (") + v + ")"), ZDX_SUCCESS) << v << ": " << c.text();
    for (const char* model : {"YYYY-MM-DD HH24:MI:SS", "DD-MON-YYYY HH:MI:SS AM", "J SSSSS", "FMMonth DD, YYYY HH24:MI:SS",
                              "YYYYMMDDHH24MISS", "DDD YYYY SSSSS"}) {
        std::string m = model;
        // The count must be all five rows, so one value that comes back changed shows for the
        // model named in the message.
        EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM rt WHERE TO_DATE(TO_CHAR(d, '" + m + "'), '" + m + "') = d"), "5")
            << model;
    }
    // Sorted by the date itself and shown through the session's format, since TO_CHAR is given no
    // model.
    EXPECT_EQ(c.rows("SELECT TO_CHAR(d) FROM rt ORDER BY d"),
              (Rows{{"0001-01-01 00:00:00"}, {"1582-10-15 00:00:00"}, {"1999-12-31 23:59:59"}, {"2024-02-29 18:00:00"},
                    {"9999-12-31 23:59:59"}}));
    // Without a model a timestamp shows in NLS_TIMESTAMP_FORMAT, not the date format.
    EXPECT_EQ(c.scalar("SELECT TO_CHAR(TIMESTAMP '2024-01-31 22:20:30.5') FROM DUAL"), "31-JAN-24 10.20.30.500000 PM");
    std::string days;
    // 85 times DAY is a model of 255 characters. 2024-03-06 is a Wednesday, a name of nine
    // letters, so the result has 85 * 9 = 765.
    for (int k = 0; k < 85; ++k) days += "DAY";
    EXPECT_EQ(c.scalar("SELECT LENGTH(TO_CHAR(DATE '2024-03-06', '" + days + "')) FROM DUAL"), "765")
        << "the widest model fits";
    // Cutting at 90 characters, a multiple of three, leaves 30 whole DAY elements, and 30 * 9 =
    // 270 characters for a date shown without TO_CHAR.
    ASSERT_EQ(c.exec("ALTER SESSION SET NLS_DATE_FORMAT = '" + days.substr(0, 90) + "'"), ZDX_SUCCESS) << c.text();
    EXPECT_EQ(c.scalar("SELECT DATE '2024-03-06' FROM DUAL").size(), 270u) << "and shows in the session";
    // Put back because the next check compares a date shown in this format.
    ASSERT_EQ(c.exec("ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY-MM-DD HH24:MI:SS'"), ZDX_SUCCESS);
    // The day before 15 October 1582 is the 4th, as the ten dates between do not exist in this
    // calendar.
    EXPECT_EQ(c.scalar("SELECT TO_CHAR(DATE '1582-10-15' - 1) FROM DUAL"), "1582-10-04 00:00:00")
        << "the calendar change is the date service's";
}

TEST_F(ZdxDates, TextMeetsDatesInTheSessionFormat) {
    ASSERT_EQ(c.exec("CREATE TABLE ev (id NUMBER, d DATE, s TIMESTAMP)"), ZDX_SUCCESS) << c.text();
    // Day first with dots, so neither a literal nor a shown date can pass by way of the format
    // from SetUp. The timestamp format is a setting of its own and needs its own statement.
    ASSERT_EQ(c.exec("ALTER SESSION SET NLS_DATE_FORMAT = 'DD.MM.YYYY'"), ZDX_SUCCESS) << c.text();
    ASSERT_EQ(c.exec("ALTER SESSION SET NLS_TIMESTAMP_FORMAT = 'DD.MM.YYYY HH24:MI:SS.FF'"), ZDX_SUCCESS);
    // The column decides how the text is read: d through the date format, s through the timestamp
    // format. The fraction .25 is later shown with six digits, as .250000.
    ASSERT_EQ(c.exec("INSERT INTO ev (id, d, s) VALUES (1, '15.03.2024', '15.03.2024 10:00:00.25')"), ZDX_SUCCESS)
        << c.text();
    // The same conversion when the text comes from a query instead of a VALUES list.
    ASSERT_EQ(c.exec("INSERT INTO ev SELECT 2, '01.02.2023', NULL FROM DUAL"), ZDX_SUCCESS) << c.text();
    EXPECT_EQ(c.rows("SELECT id, d, TO_CHAR(d, 'YYYY-MM-DD'), s FROM ev ORDER BY id"),
              (Rows{{"1", "15.03.2024", "2024-03-15", "15.03.2024 10:00:00.250000"},
                    {"2", "01.02.2023", "2023-02-01", "<null>"}}));
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM ev WHERE d = '15.03.2024'"), "1");
    // As text, 15.03.2024 would also lie between these bounds. Only a comparison of dates leaves
    // row 2 alone.
    EXPECT_EQ(c.scalar("SELECT id FROM ev WHERE d BETWEEN '01.01.2023' AND '31.12.2023'"), "2");
    EXPECT_EQ(c.scalar("SELECT id FROM ev WHERE d IN ('01.02.2023', '02.02.2023')"), "2");
    EXPECT_EQ(c.scalar("SELECT id FROM ev WHERE s > '15.03.2024 09:59:59'"), "1");
    // Adding a number, even 0, makes a DATE, which has no fraction of a second. That is why the
    // next check finds 10:00:00 and not 10:00:00.25.
    ASSERT_EQ(c.exec("UPDATE ev SET s = TIMESTAMP '2024-03-15 10:00:00.25' + 0 WHERE id = 2"), ZDX_SUCCESS)
        << c.text();
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM ev WHERE s = TIMESTAMP '2024-03-15 10:00:00'"), "1")
        << "timestamp + n is a DATE, kept in the column as a timestamp";
    ASSERT_EQ(c.exec("UPDATE ev SET s = SYSTIMESTAMP WHERE id = 2"), ZDX_SUCCESS) << c.text();
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM ev WHERE s <= SYSTIMESTAMP AND s > SYSTIMESTAMP - 1 AND "
                       "CAST(SYSTIMESTAMP AS TIMESTAMP) = SYSTIMESTAMP"),
              "1")
        << "SYSTIMESTAMP's zone does not keep it from equalling the timestamp it is";
    // Clears s again, so that row 2 is as it was inserted.
    ASSERT_EQ(c.exec("UPDATE ev SET s = NULL WHERE id = 2"), ZDX_SUCCESS);
    // The text default is read as a date here. Row 1 is after 2023-06-01 and row 2 is not, so one
    // row is counted.
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM ev WHERE NVL(d, '01.01.2000') > DATE '2023-06-01'"), "1");
    // One date branch makes the whole expression a date: the text 24.12.2023 is converted, and
    // taking 1 away gives 23.12.2023 for row 2. In DECODE and the simple CASE the text compared
    // with d is read as a date too.
    EXPECT_EQ(c.rows("SELECT CASE WHEN id = 1 THEN d ELSE '24.12.2023' END - 1, "
                     "DECODE(d, '15.03.2024', 'ides', 'other'), DECODE(id, 1, d, '01.01.2000'), "
                     "CASE d WHEN '01.02.2023' THEN 'feb' ELSE 'no' END FROM ev ORDER BY id"),
              (Rows{{"14.03.2024", "ides", "15.03.2024", "no"}, {"23.12.2023", "other", "01.01.2000", "feb"}}));
    // Where text is wanted, a date is shown in the session's format.
    EXPECT_EQ(c.scalar("SELECT 'on ' || d || ', ' || SUBSTR(d, 4) FROM ev WHERE id = 1"), "on 15.03.2024, 03.2024");
    // LIKE needs text, so d is shown in the session's format first, and only then does the year
    // stand at the end.
    EXPECT_EQ(c.scalar("SELECT id FROM ev WHERE d LIKE '%.2023'"), "2");
    ASSERT_EQ(c.exec("CREATE TABLE note (t VARCHAR2(20))"), ZDX_SUCCESS);
    // The other way round: a date going into a text column is stored as the session shows it, so
    // the row keeps that text.
    ASSERT_EQ(c.exec("INSERT INTO note SELECT d FROM ev WHERE id = 2"), ZDX_SUCCESS) << c.text();
    EXPECT_EQ(c.scalar("SELECT t FROM note"), "01.02.2023");
    // Only text is converted to a date. A number compared with one is an error, even when its
    // digits look like a date.
    EXPECT_EQ(failure("SELECT id FROM ev WHERE d = 20240315"), 932);

    // A bind of text reads through the format too.
    ZDXStmt* st = c.prepare("UPDATE ev SET d = :1 + 1 WHERE d < :2");
    // The binds keep the addresses of these arrays, which both updates use, so they must live
    // until the last execute. sizeof counts the closing null, as the string type expects.
    char nd[] = "28.02.2024", before[] = "01.01.2024";
    ZDXBind* b = nullptr;
    ASSERT_EQ(ZDXBindByPos2(st, &b, c.err, 1, nd, sizeof nd, ZDX_EXT_STRING, nullptr, nullptr, nullptr, 0, nullptr, 0),
              ZDX_SUCCESS);
    ASSERT_EQ(ZDXBindByPos2(st, &b, c.err, 2, before, sizeof before, ZDX_EXT_STRING, nullptr, nullptr, nullptr, 0,
                            nullptr, 0),
              ZDX_SUCCESS);
    // :1 + 1 is a number sum: the text is no number.
    EXPECT_EQ(ZDXStmtExecute(c.svc, st, c.err, 1, 0, nullptr, nullptr, 0), ZDX_ERROR);
    // The error of a text that is no number, not of a bad date: the bind is judged by the sum it
    // stands in, not by the column that receives the result.
    EXPECT_EQ(c.code(), 1722);
    ZDXStmtRelease(st, nullptr, nullptr, 0, 0);
    // Without the sum the bind is assigned straight to d and read as a date. The bound 01.01.2024
    // picks row 2 alone, which is still in 2023.
    st = c.prepare("UPDATE ev SET d = :1 WHERE d < :2");
    ASSERT_EQ(ZDXBindByPos2(st, &b, c.err, 1, nd, sizeof nd, ZDX_EXT_STRING, nullptr, nullptr, nullptr, 0, nullptr, 0),
              ZDX_SUCCESS);
    ASSERT_EQ(ZDXBindByPos2(st, &b, c.err, 2, before, sizeof before, ZDX_EXT_STRING, nullptr, nullptr, nullptr, 0,
                            nullptr, 0),
              ZDX_SUCCESS);
    // An update runs with a count of 1, where the queries of this test are executed with 0.
    ASSERT_EQ(ZDXStmtExecute(c.svc, st, c.err, 1, 0, nullptr, nullptr, 0), ZDX_SUCCESS) << c.text();
    ZDXStmtRelease(st, nullptr, nullptr, 0, 0);
    // 2024 is a leap year, so the day after 28 February is the 29th.
    EXPECT_EQ(c.scalar("SELECT d + 1 FROM ev WHERE id = 2"), "29.02.2024");
    st = c.prepare("SELECT id FROM ev WHERE d < :1");
    // The bind call takes any text. It is the execute that tries to read it as a date and fails.
    char nonsense[] = "soon";
    ASSERT_EQ(ZDXBindByPos2(st, &b, c.err, 1, nonsense, sizeof nonsense, ZDX_EXT_STRING, nullptr, nullptr, nullptr, 0,
                            nullptr, 0),
              ZDX_SUCCESS);
    EXPECT_EQ(ZDXStmtExecute(c.svc, st, c.err, 0, 0, nullptr, nullptr, 0), ZDX_ERROR);
    EXPECT_EQ(c.code(), 1858) << c.text();
    ZDXStmtRelease(st, nullptr, nullptr, 0, 0);

    // Text that is no date in the format: each gives its own code, and
    // nothing is written.
    struct Bad {
        const char* sql;
        // The code tells which part did not fit: 1858 for letters where digits belong, 1847 for a
        // day the month lacks, 1843 for a bad month, 1830 for text left over. Under DD.MM.YYYY the
        // text 2024-03-15 gives 20 as the day and 24 as the month, hence 1843.
        int32_t code;
    } bad[] = {
        {"INSERT INTO ev (id, d) VALUES (3, 'yesterday')", 1858},
        {"INSERT INTO ev (id, d) VALUES (3, '31.02.2024')", 1847},
        {"INSERT INTO ev (id, d) VALUES (3, '15.13.2024')", 1843},
        {"INSERT INTO ev (id, d) VALUES (3, '15.03.2024 10:00')", 1830},
        {"INSERT INTO ev (id, d) VALUES (3, 42)", 932},
        {"SELECT COUNT(*) FROM ev WHERE d = '2024-03-15'", 1843},
        {"SELECT TO_DATE('2024x01', 'FXYYYY-MM') FROM DUAL", 1861},
        {"SELECT TO_DATE('2024-01-01', 'YYYY-MM-DD ZZ') FROM DUAL", 1821},
        {"SELECT DATE '2024-02-30' FROM DUAL", 1861},
        {"SELECT DATE '2024-02-03 10:00:00' FROM DUAL", 1861},
        {"SELECT SYSDATE + INTERVAL '1' DAY FROM DUAL", 3001},
        {"SELECT TIMESTAMP '2024-01-01 10:00:00 +02:00' FROM DUAL", 3001},
        {"SELECT SYSDATE + SYSDATE FROM DUAL", 975},
        {"SELECT SYSDATE * 2 FROM DUAL", 932},
        {"SELECT 1 - SYSDATE FROM DUAL", 932},
        {"SELECT SYSTIMESTAMP - SYSTIMESTAMP FROM DUAL", 3001},
        {"SELECT NEXT_DAY(SYSDATE, 'Funday') FROM DUAL", 1846},
        {"SELECT TRUNC(SYSDATE, 'XX') FROM DUAL", 1821},
        {"SELECT TO_DATE('0044-03-15 BC', 'YYYY-MM-DD BC') FROM DUAL", 3001},
        {"SELECT ADD_MONTHS(DATE '9999-12-01', 1) FROM DUAL", 1841},
        {"SELECT TO_CHAR(SYSDATE, 'DD', 'NLS_DATE_LANGUAGE = GERMAN') FROM DUAL", 12702},
        {"SELECT EXTRACT(HOUR FROM SYSDATE) FROM DUAL", 30076},
        {"SELECT EXTRACT(TIMEZONE_HOUR FROM SYSTIMESTAMP) FROM DUAL", 3001},
    };
    for (const auto& k : bad) EXPECT_EQ(failure(k.sql), k.code) << k.sql << ": " << c.text();
    // Still rows 1 and 2: none of the five refused inserts with id 3 left anything behind.
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM ev"), "2");
}

TEST_F(ZdxDates, DatesKeepDateOrder) {
    ASSERT_EQ(c.exec("CREATE TABLE h (n VARCHAR2(5), d DATE)"), ZDX_SUCCESS) << c.text();
    // RR turns two digits into a near year, 24 into 2024 and 99 into 1999. Four digits are taken
    // as they stand, so 0005 is the year 5, though it is shown as 05.
    ASSERT_EQ(c.exec("ALTER SESSION SET NLS_DATE_FORMAT = 'DD-MON-RR'"), ZDX_SUCCESS) << c.text();
    for (const char* v : {"('a', '05-JAN-24')", "('b', '31-DEC-23')", "('c', '01-JUN-99')", "('d', '10-JAN-24')",
                          "('e', '01-FEB-0005')"})
        ASSERT_EQ(c.exec(std::string("INSERT INTO h VALUES ") + v), ZDX_SUCCESS) << v << ": " << c.text();
    // As text, 31-DEC-23 would come last. As dates it stands third, before both days of January
    // 2024.
    EXPECT_EQ(c.rows("SELECT n FROM h ORDER BY d"), (Rows{{"e"}, {"c"}, {"b"}, {"a"}, {"d"}}));
    EXPECT_EQ(c.rows("SELECT MIN(d), MAX(d) FROM h"), (Rows{{"01-FEB-05", "10-JAN-24"}}));
    // The groups are formed on the truncated date, so a and d fall together under 2024. The
    // four-digit year in the output tells the year 5 from 2005.
    EXPECT_EQ(c.rows("SELECT TO_CHAR(TRUNC(d, 'YYYY'), 'YYYY'), COUNT(*) FROM h GROUP BY TRUNC(d, 'YYYY') "
                     "ORDER BY TRUNC(d, 'YYYY') DESC"),
              (Rows{{"2024", "2"}, {"2023", "1"}, {"1999", "1"}, {"0005", "1"}}));
    // A date expression stays a date through a sort and a subquery.
    EXPECT_EQ(c.rows("SELECT d + 1 FROM h WHERE n IN ('a', 'b') ORDER BY 1"), (Rows{{"01-JAN-24"}, {"06-JAN-24"}}));
    // Another place where order by text would differ: 31-DEC-23 comes before 05-JAN-24.
    EXPECT_EQ(c.rows("SELECT CAST(d AS TIMESTAMP) FROM h WHERE n IN ('a', 'b') ORDER BY 1"),
              (Rows{{"31-DEC-23 12.00.00.000000 AM"}, {"05-JAN-24 12.00.00.000000 AM"}}));
    // The outer sort works on a computed column of the subquery, which must still be known as a
    // date there. Adding a month to 31 December gives 31 January.
    EXPECT_EQ(c.rows("SELECT x FROM (SELECT ADD_MONTHS(d, 1) x FROM h) ORDER BY x DESC"),
              (Rows{{"10-FEB-24"}, {"05-FEB-24"}, {"31-JAN-24"}, {"01-JUL-99"}, {"01-MAR-05"}}));
    // The same x gives a date when a number is added or taken away, and a count of days when a
    // date is: 5 January less 1 January is 4.
    EXPECT_EQ(c.rows("SELECT x + 1, x - 1, x - DATE '2024-01-01' FROM (SELECT d x FROM h WHERE n = 'a')"),
              (Rows{{"06-JAN-24", "04-JAN-24", "4"}}))
        << "a subquery's dates are dates in arithmetic";
    EXPECT_EQ(c.rows("SELECT ROUND(x, 'MM'), TRUNC(x, 'YYYY') FROM (SELECT d x FROM h WHERE n = 'a')"),
              (Rows{{"01-JAN-24", "01-JAN-24"}}));
    EXPECT_EQ(c.scalar("SELECT n FROM h WHERE d = (SELECT MAX(d) FROM h)"), "d");
    // The difference of two aggregates is a number too: from 31 December to 5 January are 5 days.
    EXPECT_EQ(c.scalar("SELECT MAX(d) - MIN(d) FROM h WHERE n IN ('a', 'b')"), "5");
    // HAVING compares the extracted year as a number and drops 1999 and the year 5.
    EXPECT_EQ(c.rows("SELECT EXTRACT(YEAR FROM d), COUNT(*) FROM h GROUP BY EXTRACT(YEAR FROM d) "
                     "HAVING EXTRACT(YEAR FROM d) > 2000 ORDER BY 1"),
              (Rows{{"2023", "1"}, {"2024", "2"}}));
    // An unknown column inside EXTRACT gives the usual error for an unknown name, not one about
    // dates.
    EXPECT_EQ(failure("SELECT EXTRACT(YEAR FROM nothere) FROM h"), 904);
    // Row d is 10 days after 2023-12-31 and row a is 5. Compared as text, 10 would fall below 5
    // and d would be lost. Row e comes in through the second condition and sorts last with a large
    // negative count.
    EXPECT_EQ(c.rows("SELECT n FROM h WHERE d - DATE '2023-12-31' >= 5 OR d - 0.5 < DATE '1999-01-01' "
                     "ORDER BY d - DATE '2024-01-01' DESC"),
              (Rows{{"d"}, {"a"}, {"e"}}))
        << "day counts compare and sort as numbers";
}

// The statements run in order in one session, so what an accepted one sets is still in force for
// the checks after the loop. The first makes the comma the decimal character and the point the
// group separator.
TEST_F(ZdxDates, SessionNlsParameters) {
    struct Case {
        const char* sql;
        // 0 means accepted. Otherwise it is the code of the refusal, which differs between a value
        // the engine does not support, a malformed one and an unknown parameter.
        int32_t code;
    } cases[] = {
        {"ALTER SESSION SET NLS_NUMERIC_CHARACTERS = ',.'", 0},
        {"ALTER SESSION SET NLS_DATE_LANGUAGE = AMERICAN NLS_TERRITORY = 'AMERICA'", 0},
        {"ALTER SESSION SET NLS_LANGUAGE = 'ENGLISH'", 0},
        {"ALTER SESSION SET NLS_LENGTH_SEMANTICS = CHAR", 0},
        {"ALTER SESSION SET NLS_SORT = BINARY NLS_COMP = BINARY", 0},
        {"alter session set flagger = Off", 0},
        {"alter session set events '19021 trace name context forever, off'", 0},
        {"ALTER SESSION SET NLS_DATE_LANGUAGE = FRENCH", 12705},
        {"ALTER SESSION SET NLS_TERRITORY = GERMANY", 12705},
        {"ALTER SESSION SET NLS_NUMERIC_CHARACTERS = '..'", 2097},
        {"ALTER SESSION SET NLS_LENGTH_SEMANTICS = WORDS", 2097},
        {"ALTER SESSION SET NLS_SORT = GERMAN", 3001},
        {"ALTER SESSION SET NLS_TIMESTAMP_FORMAT = 'ZZZ'", 1821},
        {"ALTER SESSION SET CURRENT_SCHEMA = tester", 0},
        {"ALTER SESSION SET CURRENT_SCHEMA = system", 3001},
        {"ALTER SESSION SET TIME_ZONE = '+02:00'", 3001},
        {"ALTER SESSION SET NO_SUCH_THING = 1", 2248},
    };
    for (const auto& k : cases) {
        // code() is asked only after a failure, so a success counts as 0 whatever an earlier
        // statement left there.
        EXPECT_EQ(c.exec(k.sql) == ZDX_SUCCESS ? 0 : c.code(), k.code) << k.sql << ": " << c.text();
    }
    // G and D take the session's characters; ',' and '.' stay as written.
    EXPECT_EQ(c.scalar("SELECT TO_CHAR(1234567.5, 'FM9G999G999D00') FROM DUAL"), "1.234.567,50");
    // Unlike G and D, the written comma and point come out unchanged, although in this session the
    // comma is the decimal character.
    EXPECT_EQ(c.scalar("SELECT TO_CHAR(1234.5, 'FM9,999.00') FROM DUAL"), "1,234.50");
    // Without a model the decimal character is still the session's, and there is no zero before
    // it.
    EXPECT_EQ(c.scalar("SELECT TO_CHAR(-0.25) FROM DUAL"), "-,25");
    // The point is read as the group separator and the comma as the decimal, giving 1234.5.
    // Doubling it makes a whole number, so the expected text has no decimal character.
    EXPECT_EQ(c.scalar("SELECT TO_NUMBER('1.234,5', '9G999D9') * 2 FROM DUAL"), "2469");
    EXPECT_EQ(c.scalar("SELECT TO_CHAR(DATE '2024-03-05', 'FMMonth', 'NLS_DATE_LANGUAGE = ENGLISH') FROM DUAL"),
              "March");
    // The format is still the one from SetUp. The refused timestamp format did not touch it, and
    // neither did the accepted territory and language settings.
    EXPECT_EQ(c.scalar("SELECT TO_CHAR(DATE '2024-03-05') FROM DUAL"), "2024-03-05 00:00:00")
        << "a refused parameter leaves the others as they were";
}

}  // namespace
