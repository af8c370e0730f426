// The PostgreSQL layer against the real test server: named parameters, the kind-compatibility table,
// typed values, errors, connection modes, master-detail and stored-function calls.
#include "pg/NamedParameters.h"
#include "pg/Query.h"
#include "tests/pg/PgTestSupport.h"
#include "tests/support/ErrorMessage.h"
#include "tests/support/TcpRelay.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <cmath>
#include <set>

using namespace brindlo;
using namespace brindlo::pg;
using brindlo::test::testSettings;

namespace {

using brindlo::test::messageOf;

} // namespace

// Each case gives the SQL in, the SQL expected out, and the parameter names in the order of their
// $n numbers; quoted strings, E-strings with an escaped quote, :: casts, line comments, nested
// block comments and dollar-quoted bodies must all pass through untouched.
TEST(NamedParameters, BecomePositionalOutsideQuotesCommentsAndCasts) {
    struct Case {
        const char* sql;
        const char* expected;
        const char* names; // comma-separated
    };
    // In the second case ":pX, :PX, :px" all become $1 and the names list holds only "pX", so one
    // name matches in any case and keeps the spelling seen first.
    const Case cases[] = {
        {"select * from t where a = :pA and b = :pB", "select * from t where a = $1 and b = $2", "pA,pB"},
        {"select :pX, :PX, :px", "select $1, $1, $1", "pX"},
        {"select ':pA', \":pB\", 'it''s :pC', :pD", "select ':pA', \":pB\", 'it''s :pC', $1", "pD"},
        {"select E'\\':pA', :pB", "select E'\\':pA', $1", "pB"},
        {"select x::date, :pA::text", "select x::date, $1::text", "pA"},
        {"select 1 -- :pA\n, :pB /* :pC /* :pD */ */", "select 1 -- :pA\n, $1 /* :pC /* :pD */ */", "pB"},
        {"select $f$ :pA $f$, $$ :pB $$, :pC", "select $f$ :pA $f$, $$ :pB $$, $1", "pC"},
        {"select * from f(:p1, :p_2)", "select * from f($1, $2)", "p1,p_2"},
    };
    // The names are compared as an ordered list, so a change in numbering order fails the case
    // even when the set of names is right.
    for (const Case& c : cases) {
        const PositionalSql out = toPositional(QString::fromUtf8(c.sql));
        EXPECT_EQ(out.sql, c.expected) << c.sql;
        EXPECT_EQ(out.names, QString::fromLatin1(c.names).split(u',')) << c.sql;
    }
}

// One query is opened for every pair of column and kind: a kind in the row's accepted set must
// open without error, and any other must fail with a message naming the column, the kind and the
// server's type name, and leave the query closed.
TEST(KindCompatibility, EachPostgresTypeOpensAsTheKindsItSuits) {
    BRINDLO_REQUIRE_TEST_SERVER();
    test::ScratchDatabase db;
    Connection connection(db.settings());
    // The citext row needs the extension in the scratch database before the table is created.
    connection.execute("create extension if not exists citext");

    // PostgreSQL type -> the kinds a declared field of that type may have.
    using K = FieldKind;
    struct Row {
        const char* sqlType;
        const char* typeName;
        std::set<FieldKind> accepted;
    };
    // typeName is the name the server reports, which can differ from the declared SQL type:
    // varchar(10) becomes varchar and char(3) becomes bpchar. int8 is accepted only as Integer,
    // while int2 and int4 may also be Double; date may be read as a Timestamp; an empty set means
    // no kind fits.
    const Row rows[] = {
        {"text", "text", {K::Text}},
        {"varchar(10)", "varchar", {K::Text}},
        {"char(3)", "bpchar", {K::Text}},
        {"name", "name", {K::Text}},
        {"\"char\"", "char", {K::Text}},
        {"citext", "citext", {K::Text}},
        {"float8", "float8", {K::Double}},
        {"float4", "float4", {K::Double}},
        {"numeric(12,2)", "numeric", {K::Double}},
        {"int2", "int2", {K::Integer, K::Double}},
        {"int4", "int4", {K::Integer, K::Double}},
        {"int8", "int8", {K::Integer}},
        {"bool", "bool", {K::Boolean}},
        {"date", "date", {K::Date, K::Timestamp}},
        {"timestamp", "timestamp", {K::Timestamp}},
        {"timestamptz", "timestamptz", {K::Timestamp}},
        {"uuid", "uuid", {K::Uuid}},
        {"json", "json", {}},
        {"bytea", "bytea", {}},
        {"time", "time", {}},
        {"money", "money", {}},
    };
    // With 21 rows and 7 kinds, the loop below makes 147 opens.
    const FieldKind kinds[] = {K::Text, K::Double, K::Integer, K::Boolean, K::Date, K::Timestamp, K::Uuid};

    // Columns are named c0, c1 and so on, by row index, so that column ci holds the type of
    // rows[i]; the result is "c0 text,c1 varchar(10),...".
    QStringList columns;
    for (size_t i = 0; i < std::size(rows); ++i)
        columns << QStringLiteral("c%1 %2").arg(i).arg(QString::fromLatin1(rows[i].sqlType));
    connection.execute(QStringLiteral("create table kinds (%1)").arg(columns.join(u',')).toStdString());

    for (size_t i = 0; i < std::size(rows); ++i) {
        const QString column = QStringLiteral("c%1").arg(i);
        for (FieldKind kind : kinds) {
            // The query declares a single field, so although "select *" returns every column, the
            // open checks only the one under test.
            Query query(connection, QStringLiteral("dsKinds"), QStringLiteral("select * from kinds"),
                        {fieldOf(column, kind)});
            const FieldDef field = fieldOf(column, kind);
            // Going by the comparison below, messageOf yields "<no error>" when the open does not
            // throw.
            const QString message = messageOf([&] { query.open(); });
            if (rows[i].accepted.count(kind)) {
                EXPECT_EQ(message, QStringLiteral("<no error>"))
                    << rows[i].sqlType << " as " << kindName(field).toStdString();
            } else {
                // All three parts must appear in the one message, so a message that omits the
                // server's type name fails even if it names the column.
                EXPECT_TRUE(message.contains(column) && message.contains(kindName(field)) &&
                            message.contains(QString::fromLatin1(rows[i].typeName)))
                    << rows[i].sqlType << " as " << kindName(field).toStdString() << ": "
                    << message.toStdString();
                EXPECT_FALSE(query.isOpen());
            }
        }
    }
}

TEST(Query, ReadsTypedValuesAndBindsParametersAsText) {
    BRINDLO_REQUIRE_TEST_SERVER();
    Connection connection(testSettings(QStringLiteral("kiv_demo")));
    // :pText appears twice and binds to one parameter; :pNull is never set, and n reads as null.
    Query query(
        connection, QStringLiteral("dsValues"),
        QStringLiteral("select :pText as t, :pNull::text as n, lower(:pText) as low, 12.25::numeric as d,"
                       " 7::int8 as i, true as b, date '2024-02-29' as dt,"
                       " timestamp '2024-02-29 13:45:07.5' as ts,"
                       " 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'::uuid as u"),
        {memoField(QStringLiteral("t")), memoField(QStringLiteral("n")), memoField(QStringLiteral("low")),
         fieldOf(QStringLiteral("d"), FieldKind::Double), fieldOf(QStringLiteral("i"), FieldKind::Integer),
         fieldOf(QStringLiteral("b"), FieldKind::Boolean), fieldOf(QStringLiteral("dt"), FieldKind::Date),
         fieldOf(QStringLiteral("ts"), FieldKind::Timestamp), fieldOf(QStringLiteral("u"), FieldKind::Uuid)});
    // The value holds quotes, a semicolon, a comment marker and non-ASCII letters; getting it back
    // unchanged from t and low shows it travels as a bound value, not as SQL text.
    const QString hostile = QStringLiteral("O'Brien\"; drop table x; -- ăîșț");
    // The SQL spells the name :pText; the setter's lowercase "ptext" still reaches it.
    query.setParam(QStringLiteral("ptext"), hostile); // names are found case-insensitively
    query.open();
    ASSERT_EQ(query.recordCount(), 1);
    EXPECT_EQ(query.text(QStringLiteral("t")), hostile);
    EXPECT_TRUE(query.isNull(QStringLiteral("n")));
    EXPECT_EQ(query.text(QStringLiteral("low")), hostile.toLower());
    // 12.25 is exact in binary, so the numeric compares equal without a tolerance.
    EXPECT_EQ(query.value(QStringLiteral("d")).toDouble(), 12.25);
    EXPECT_EQ(query.value(QStringLiteral("i")).toInt(), 7);
    EXPECT_EQ(query.value(QStringLiteral("b")).toBool(), true);
    EXPECT_EQ(query.value(QStringLiteral("dt")).toDate(), QDate(2024, 2, 29));
    EXPECT_EQ(query.value(QStringLiteral("ts")).toDateTime(),
              QDateTime(QDate(2024, 2, 29), QTime(13, 45, 7, 500)));
    EXPECT_EQ(query.text(QStringLiteral("u")), QStringLiteral("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"));
    // The table keeps microseconds; a timestamp with time zone becomes the local wall clock.
    EXPECT_EQ(query.table().column(query.fieldIndex(QStringLiteral("ts"))).integer(0),
              Column::microsecondsOf(QDateTime(QDate(2024, 2, 29), QTime(13, 45, 7))) + 500'000);
    Query zoned(connection, QStringLiteral("dsZoned"),
                QStringLiteral("select timestamptz '2024-06-30 23:59:58.123456+05:30' as ts"),
                {fieldOf(QStringLiteral("ts"), FieldKind::Timestamp)});
    zoned.open();
    const QDateTime instant(QDate(2024, 6, 30), QTime(18, 29, 58), QTimeZone::utc());
    // 23:59:58.123456 at +05:30 is 18:29:58.123456 UTC; that instant in local time, plus the
    // 123456 microseconds, is what the column must hold.
    EXPECT_EQ(zoned.table().column(0).integer(0), Column::microsecondsOf(instant.toLocalTime()) + 123'456);
    // A name that does not occur in the SQL is a usage error, not silently ignored.
    EXPECT_THROW(query.setParam(QStringLiteral("pMissing"), QString()), UsageError);

    // An int8 read as a 32-bit integer must fit; a value beyond 32 bits fails the open, it never wraps.
    Query big(connection, QStringLiteral("dsBig"), QStringLiteral("select 3000000000::int8 as i"),
              {fieldOf(QStringLiteral("i"), FieldKind::Integer)});
    // 3000000000 is above 2147483647, the largest 32-bit value, so the read must fail and name
    // both the value and the field.
    const QString message = messageOf([&] { big.open(); });
    EXPECT_TRUE(message.contains(QStringLiteral("3000000000")) && message.contains(QStringLiteral("i")))
        << message.toStdString();
    EXPECT_FALSE(big.isOpen());
    // The statement was cancelled and drained: the connection serves the next one.
    query.refresh();
    // The refresh reruns with the same hostile parameter, and the text matches again.
    EXPECT_EQ(query.text(QStringLiteral("t")), hostile);
}

// A server whose sessions start with other settings (a company's DateStyle, its time zone, fewer float
// digits), or a pooler that hands the statements to such sessions, is read exactly alike: streamed and
// in a batch sent together.
TEST(Query, ReadsTheSameValuesWhateverTheSessionsDateStyleTimeZoneAndFloatDigits) {
    BRINDLO_REQUIRE_TEST_SERVER();
    test::ScratchDatabase db;
    // The row covers a year-900 date, floats whose last digits matter, a numeric beyond double
    // precision, a numeric NaN, the extreme int4 value and non-ASCII text, each of which a session
    // setting could alter in text form.
    const QString sql = QStringLiteral(
        "select date '2024-02-29' as dt, date '0900-01-01' as old, timestamp '2024-02-29 13:45:07.5' as ts,"
        " timestamptz '2024-06-30 23:59:58.123456+05:30' as tz, 0.1::float8 + 0.2 as f8, 1.5::float4 as f4,"
        " 12345678901234567890.123456789::numeric as big, -0.000125::numeric as small, 'NaN'::numeric as nan,"
        " 0::numeric as zero, (-7)::int2 as i2, 2147483647 as i4, -9::int8 as i8, false as b,"
        " 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'::uuid as u, 'ăîșț'::varchar as t, date '2024-03-01' as dts");
    using K = FieldKind;
    const QList<FieldDef> fields{fieldOf(QStringLiteral("dt"), K::Date),   fieldOf(QStringLiteral("old"), K::Date),
                                 fieldOf(QStringLiteral("ts"), K::Timestamp), fieldOf(QStringLiteral("tz"), K::Timestamp),
                                 fieldOf(QStringLiteral("f8"), K::Double), fieldOf(QStringLiteral("f4"), K::Double),
                                 fieldOf(QStringLiteral("big"), K::Double), fieldOf(QStringLiteral("small"), K::Double),
                                 fieldOf(QStringLiteral("nan"), K::Double), fieldOf(QStringLiteral("zero"), K::Double),
                                 fieldOf(QStringLiteral("i2"), K::Integer), fieldOf(QStringLiteral("i4"), K::Integer),
                                 fieldOf(QStringLiteral("i8"), K::Integer), fieldOf(QStringLiteral("b"), K::Boolean),
                                 fieldOf(QStringLiteral("u"), K::Uuid),    memoField(QStringLiteral("t")),
                                 fieldOf(QStringLiteral("dts"), K::Timestamp)};
    // Columns 2 and 3 are read by index from the table to see the raw microseconds; the indexes
    // follow the order of fields.
    const auto check = [&](const Query& q, const std::string& how) {
        SCOPED_TRACE(how);
        ASSERT_EQ(q.recordCount(), 1);
        EXPECT_EQ(q.value(QStringLiteral("dt")).toDate(), QDate(2024, 2, 29));
        // A year with fewer than four digits must still come back as year 900 in every DateStyle.
        EXPECT_EQ(q.value(QStringLiteral("old")).toDate(), QDate(900, 1, 1));
        EXPECT_EQ(q.table().column(2).integer(0),
                  Column::microsecondsOf(QDateTime(QDate(2024, 2, 29), QTime(13, 45, 7))) + 500'000);
        const QDateTime instant(QDate(2024, 6, 30), QTime(18, 29, 58), QTimeZone::utc());
        EXPECT_EQ(q.table().column(3).integer(0), Column::microsecondsOf(instant.toLocalTime()) + 123'456);
        EXPECT_EQ(q.value(QStringLiteral("f8")).toDouble(), 0.1 + 0.2); // every digit, not 0.3
        EXPECT_EQ(q.value(QStringLiteral("f4")).toDouble(), 1.5);
        EXPECT_EQ(q.value(QStringLiteral("big")).toDouble(), 12345678901234567890.123456789);
        EXPECT_EQ(q.value(QStringLiteral("small")).toDouble(), -0.000125);
        EXPECT_TRUE(std::isnan(q.value(QStringLiteral("nan")).toDouble()));
        EXPECT_EQ(q.value(QStringLiteral("zero")).toDouble(), 0.0);
        EXPECT_EQ(q.value(QStringLiteral("i2")).toInt(), -7);
        EXPECT_EQ(q.value(QStringLiteral("i4")).toInt(), 2147483647);
        EXPECT_EQ(q.value(QStringLiteral("i8")).toInt(), -9);
        EXPECT_EQ(q.value(QStringLiteral("b")).toBool(), false);
        EXPECT_EQ(q.text(QStringLiteral("u")), QStringLiteral("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"));
        EXPECT_EQ(q.text(QStringLiteral("t")), QStringLiteral("ăîșț"));
        // A date declared as a Timestamp field reads as midnight of that day.
        EXPECT_EQ(q.value(QStringLiteral("dts")).toDateTime(), QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    };
    {
        // The table with 'infinity' is made once, before the settings change; the admin connection
        // closes at the end of the block.
        Connection admin(db.settings());
        admin.execute("create table dates (d date)");
        admin.execute("insert into dates values ('infinity')");
    }
    // These styles differ in separators and in the order of day and month, so a parser tied to one
    // of them misreads another.
    for (const char* style : {"ISO, MDY", "SQL, DMY", "German, DMY", "Postgres, MDY", "SQL, MDY"}) {
        {
            Connection admin(db.settings());
            // ALTER DATABASE ... SET applies only to sessions opened later, so admin is closed
            // first and a fresh connection is opened below; the show DateStyle check proves the
            // new session took the setting.
            for (const std::string& setting :
                 {std::string("DateStyle = '") + style + "'", std::string("TimeZone = 'America/Caracas'"),
                  std::string("extra_float_digits = -3"), std::string("IntervalStyle = 'sql_standard'")})
                admin.execute(QStringLiteral("alter database %1 set ").arg(db.name()).toStdString() + setting);
        }
        Connection connection(db.settings());
        ASSERT_EQ(connection.execute("show DateStyle").text(0, 0), QString::fromLatin1(style));
        Query streamed(connection, QStringLiteral("dsValues"), sql, fields);
        streamed.open();
        check(streamed, std::string(style) + ", streamed");
        Query together(connection, QStringLiteral("dsValues"), sql, fields);
        // The same query is given twice with no extra parameters, and one result comes back per
        // entry; each is installed into the query in turn and checked.
        const auto fetched = Query::fetchTogether(connection, {{&together, {}}, {&together, {}}});
        for (const auto& one : fetched) {
            ASSERT_FALSE(one.error);
            Query::Fetched rows = one.rows;
            together.install(rows);
            check(together, std::string(style) + ", together");
        }
        // A date PostgreSQL holds as infinity has no date to show: the open fails and names it.
        Query infinite(connection, QStringLiteral("dsDates"), QStringLiteral("select d from dates"),
                       {fieldOf(QStringLiteral("d"), K::Date)});
        // The whole message is compared, so both the field name and the query name must appear in
        // it.
        EXPECT_EQ(messageOf([&] { infinite.open(); }),
                  QStringLiteral("Valoarea \"infinity\" a campului d al interogarii dsDates nu se poate citi "
                                 "ca date"));
    }
}

TEST(Query, ErrorsCarryTheServersMessageAndARefreshThatFailsKeepsTheRows) {
    BRINDLO_REQUIRE_TEST_SERVER();
    Connection connection(testSettings(QStringLiteral("kiv_demo")));
    Query query(connection, QStringLiteral("dsDiv"), QStringLiteral("select 10 / :pD::int as x"),
                {fieldOf(QStringLiteral("x"), FieldKind::Integer)});
    // With pD = 2 the open holds one row with x = 10 / 2 = 5.
    query.setParam(QStringLiteral("pD"), QStringLiteral("2"));
    query.open();
    query.setParam(QStringLiteral("pD"), QStringLiteral("0"));
    // With pD = 0 the server rejects the statement; the message must come from the server and be
    // stripped of libpq's trailing newline.
    const QString message = messageOf([&] { query.refresh(); });
    EXPECT_TRUE(message.contains(QStringLiteral("division by zero"))) << message.toStdString();
    EXPECT_FALSE(message.endsWith(u'\n'));
    // The failed refresh leaves the query open on its earlier row, x = 5.
    EXPECT_TRUE(query.isOpen());
    EXPECT_EQ(query.value(QStringLiteral("x")).toInt(), 5);

    // An error after some rows have arrived: the rows fetched so far are dropped, the old ones kept.
    Query late(connection, QStringLiteral("dsLate"),
               QStringLiteral("select 100000 / (:pN::int - n) as x from generate_series(1, 20000) n"),
               {fieldOf(QStringLiteral("x"), FieldKind::Integer)});
    // With pN = 0, x = 100000 / (0 - n); the first row, n = 1, gives -100000.
    late.setParam(QStringLiteral("pN"), QStringLiteral("0"));
    late.open();
    ASSERT_EQ(late.recordCount(), 20000);
    // With pN = 15000 the division fails at n = 15000, after 14999 rows have been produced.
    late.setParam(QStringLiteral("pN"), QStringLiteral("15000"));
    EXPECT_TRUE(messageOf([&] { late.refresh(); }).contains(QStringLiteral("division by zero")));
    // All 20000 old rows stay, and the current row is still the first, so x reads -100000 again.
    EXPECT_EQ(late.recordCount(), 20000);
    EXPECT_EQ(late.value(QStringLiteral("x")).toInt(), -100000);

    // Field b is declared but the select returns only a, so the open must fail with the exact
    // message below.
    Query missing(connection, QStringLiteral("dsMissing"), QStringLiteral("select 1 as a"),
                  {fieldOf(QStringLiteral("a"), FieldKind::Integer), memoField(QStringLiteral("b"))});
    EXPECT_EQ(messageOf([&] { missing.open(); }),
              QStringLiteral("Campul b lipseste din rezultatul interogarii dsMissing"));
}

TEST(Connection, DisconnectedModeReleasesAfterEachStatementAndANewAddressDisconnects) {
    BRINDLO_REQUIRE_TEST_SERVER();
    // The first connection is released after each statement; the second stays open between
    // statements.
    Connection released(testSettings(QStringLiteral("kiv_demo")), /*disconnectedMode=*/true);
    Connection kept(testSettings(QStringLiteral("kiv_demo")));
    for (Connection* c : {&released, &kept}) {
        Query query(*c, QStringLiteral("ds"), QStringLiteral("select current_database() as db"),
                    {memoField(QStringLiteral("db"))});
        query.open();
        EXPECT_EQ(query.text(QStringLiteral("db")), QStringLiteral("kiv_demo"));
        // After the query, only the kept connection is still connected.
        EXPECT_EQ(c->isConnected(), c == &kept);
    }
    // Setting the database it already uses keeps the connection; a different database drops it.
    kept.setDatabase(QStringLiteral("kiv_demo"));
    EXPECT_TRUE(kept.isConnected());
    kept.setDatabase(QStringLiteral("kiv_mob"));
    EXPECT_FALSE(kept.isConnected());
    Query query(kept, QStringLiteral("ds"), QStringLiteral("select current_database() as db"),
                {memoField(QStringLiteral("db"))});
    // The query connects again on its own, now to kiv_mob.
    query.open();
    EXPECT_EQ(query.text(QStringLiteral("db")), QStringLiteral("kiv_mob"));

    // unusedPort returns a loopback port that was just free, so nothing listens there.
    const int port = test::unusedPort();
    // Changing the port disconnects, and the following connect fails with a message naming the
    // port.
    kept.setPort(port);
    EXPECT_FALSE(kept.isConnected());
    const QString message = messageOf([&] { kept.connect(); });
    EXPECT_TRUE(message.contains(QString::number(port))) << message.toStdString();
}

// A host list ("db1,db2"): the first host that answers and accepts writes is taken; one that refuses the
// connection is passed over, and a server whose sessions are read-only by default (as a standby's are) is
// not taken. A single host is taken as it is.
TEST(Connection, AHostListTakesTheFirstHostThatAcceptsWrites) {
    // The host list is passed exactly as given, so this test needs the server's authority check in
    // its own form.
    BRINDLO_REQUIRE_TEST_SERVER_AUTHORITY();
    test::ScratchDatabase db;
    ConnectionSettings settings = db.settings();
    settings.server = QStringLiteral("127.0.0.3,127.0.0.1"); // nothing listens on 127.0.0.3
    {
        Connection connection(settings);
        // inet_server_addr shows that the session reached the second host, after the first
        // refused.
        EXPECT_EQ(connection.execute("select host(inet_server_addr())").text(0, 0), QStringLiteral("127.0.0.1"));
    }
    {
        Connection admin(db.settings());
        // From now on, every session to this database starts read-only.
        admin.execute(
            QStringLiteral("alter database %1 set default_transaction_read_only = on").arg(db.name()).toStdString());
    }
    // No entry in this list yields a session that accepts writes, so connecting through it must
    // fail with ConnectionError.
    settings.server = QStringLiteral("127.0.0.1,localhost");
    Connection list(settings);
    EXPECT_THROW(list.connect(), ConnectionError);
    // A single host is not checked: this connection is made and its session reports read-only.
    Connection single(db.settings());
    EXPECT_EQ(single.execute("show default_transaction_read_only").text(0, 0), QStringLiteral("on"));
}

TEST(Query, DetailFollowsTheMastersCurrentRowAndRunsAgainOnlyWhenAKeyChanged) {
    BRINDLO_REQUIRE_TEST_SERVER();
    Connection connection(testSettings(QStringLiteral("kiv_demo")));
    // Each detail row calls nextval on the temporary sequence, so the run column counts every row
    // the detail has ever produced in this session.
    connection.execute("create temporary sequence runs");
    // Keys 1, 1, 2, NULL; the detail lists 1..n and numbers its runs.
    Query master(connection, QStringLiteral("dsMaster"),
                 QStringLiteral("select k as n, 'r' || k as label from"
                                " (values (1, 1), (2, 1), (3, 2), (4, null)) v(o, k) order by o"),
                 {fieldOf(QStringLiteral("n"), FieldKind::Integer), memoField(QStringLiteral("label"))});
    Query detail(connection, QStringLiteral("dsDetail"),
                 QStringLiteral("select g as m, :pLabel as l, nextval('runs')::int as run"
                                " from generate_series(1, :pN::int) g"),
                 {fieldOf(QStringLiteral("m"), FieldKind::Integer), memoField(QStringLiteral("l")),
                  fieldOf(QStringLiteral("run"), FieldKind::Integer)});
    // The detail's pN takes the master's n, and its pLabel takes the master's label, from the
    // master's current row.
    detail.setMaster(&master, {{QStringLiteral("pN"), QStringLiteral("n")},
                               {QStringLiteral("pLabel"), QStringLiteral("label")}});
    // runs reads the run value of the detail's current row.
    const auto runs = [&] { return detail.value(QStringLiteral("run")).toInt(); };

    master.open();
    EXPECT_FALSE(detail.isOpen()); // a closed detail does not follow
    detail.open();
    ASSERT_EQ(detail.recordCount(), 1);
    EXPECT_EQ(runs(), 1);
    master.next(); // the same key: nothing runs
    EXPECT_EQ(runs(), 1);
    // Key 2 yields two rows with runs 2 and 3; the detail stands on row 0, so runs reads 2.
    master.next(); // a new key: runs at once and moves to its first row
    ASSERT_EQ(detail.recordCount(), 2);
    EXPECT_EQ(detail.currentRow(), 0);
    EXPECT_EQ(detail.text(QStringLiteral("l")), QStringLiteral("r2"));
    EXPECT_EQ(runs(), 2);
    // The detail moves to row 1 so that the next step shows the current row reset to -1.
    detail.next();
    master.next(); // a null key: no rows
    EXPECT_TRUE(detail.isOpen());
    EXPECT_EQ(detail.recordCount(), 0);
    EXPECT_EQ(detail.currentRow(), -1);
    // On an empty result the current row is -1 and each field reads as null.
    EXPECT_TRUE(detail.isNull(QStringLiteral("m")));
    master.refresh(); // the master's refresh moves it to its first row, and the detail follows
    ASSERT_EQ(detail.recordCount(), 1);
    // The sequence went 1, then 2 and 3 for key 2's two rows, so this run is 4: the null key took
    // no value from it.
    EXPECT_EQ(runs(), 4);
    detail.refresh(); // an explicit refresh always runs
    EXPECT_EQ(runs(), 5);
    // After the refresh, column 0 (m) of row 0 holds 1, since the master's first key is 1.
    EXPECT_EQ(detail.table().column(0).integer(0), 1);
}

TEST(Command, CallsAStoredFunctionAndRaisesItsMessage) {
    BRINDLO_REQUIRE_TEST_SERVER();
    Connection connection(testSettings(QStringLiteral("kiv_demo")));
    // The function lives in pg_temp, so it exists only for this session.
    connection.execute(
        "create function pg_temp.f_check(pa text, pb text) returns void language plpgsql as $$"
        " begin if pb is null then raise exception 'Argumentul % lipseste', pa; end if; end $$");
    Command call(connection, QStringLiteral("spCheck"),
                 QStringLiteral("SELECT * FROM pg_temp.f_check(:pA, :pB)"));
    call.setParam(QStringLiteral("pA"), QStringLiteral("x"));
    call.setParam(QStringLiteral("pB"), QStringLiteral("y"));
    // Both arguments are set, so the function returns and nothing is thrown.
    EXPECT_NO_THROW(call.execute());
    // std::nullopt binds SQL null, which makes the function raise.
    call.setParam(QStringLiteral("pB"), std::nullopt);
    // The function's own sentence, without the severity prefix and the PL/pgSQL context lines.
    EXPECT_EQ(messageOf([&] { call.execute(); }), QStringLiteral("Argumentul x lipseste"));
}

TEST(TcpRelay, ForwardsAConnectionAndCanPlayAServerWithoutTls) {
    BRINDLO_REQUIRE_TEST_SERVER();
    const auto server = test::testServer();
    // The relay listens on a local port and passes traffic on to the real server.
    test::TcpRelay relay(server->host, server->port);
    ConnectionSettings settings = testSettings(QStringLiteral("kiv_demo"));
    settings.server = QStringLiteral("127.0.0.1");
    settings.port = relay.port();
    {
        Connection connection(settings);
        // The statement goes through the relay, and the relay counts one accepted connection once
        // the block closes it.
        EXPECT_EQ(connection.execute("select 41 + 1").text(0, 0), QStringLiteral("42"));
    }
    EXPECT_EQ(relay.acceptedCount(), 1);

    // From here on the relay answers a TLS request as a server without TLS would.
    relay.setRefuseTls(true);
    settings.sslMode = SslMode::Require;
    Connection required(settings);
    // Require cannot go on without TLS, so the connect must fail with a message.
    EXPECT_FALSE(messageOf([&] { required.connect(); }).isEmpty()); // the server "has no TLS"
    settings.sslMode = SslMode::Prefer;
    Connection preferred(settings);
    // Prefer falls back to a plain connection, so the statement runs.
    EXPECT_EQ(preferred.execute("select 'plain'").text(0, 0), QStringLiteral("plain"));
    // Each of the two connections above met at least one refusal.
    EXPECT_GE(relay.refusedTlsCount(), 2);

    // A kept connection cut while idle is found so before the next statement and opened again.
    const int connects = preferred.connectCount();
    // The relay cuts the idle kept connection; the next execute must notice, connect once more and
    // succeed, raising connectCount by exactly one.
    relay.closeConnections();
    EXPECT_EQ(preferred.execute("select 2").text(0, 0), QStringLiteral("2"));
    EXPECT_EQ(preferred.connectCount(), connects + 1);
}
