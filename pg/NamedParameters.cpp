/*
 * Rewrites named parameters into PostgreSQL's $1..$n in one left-to-right pass, copying quoted
 * strings, quoted identifiers, comments, dollar-quoted bodies and `::` casts unchanged. Names are
 * numbered in the order first met, so a name seen again reuses its number.
 */
#include "pg/NamedParameters.h"

namespace brindlo::pg {

namespace {

bool isIdentStart(QChar c) {
    return c.isLetter() || c == u'_';
}
bool isIdentPart(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

// Length of the dollar-quote tag starting at i ("$tag$" or "$$"), 0 when there is none.
qsizetype dollarTagLength(const QString& s, qsizetype i) {
    qsizetype j = i + 1;
    if (j < s.size() && s[j] == u'$')
        return 2;
    if (j >= s.size() || !isIdentStart(s[j]))
        return 0;
    while (j < s.size() && isIdentPart(s[j]))
        ++j;
    // Example: at "$ab$x", j stops on the second '$' three places on, giving 4; "$ab x" has no
    // closing '$' and gives 0.
    return (j < s.size() && s[j] == u'$') ? j - i + 1 : 0;
}

} // namespace

PositionalSql toPositional(const QString& sql) {
    PositionalSql out;
    QString text;
    text.reserve(sql.size() + 8);
    const qsizetype n = sql.size();
    qsizetype i = 0;
    auto copyUntil = [&](qsizetype end) {
        text += QStringView(sql).mid(i, end - i);
        i = end;
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            // A quoted string or identifier; a doubled quote stays inside. E'..' strings also allow \'.
            const bool backslashes = c == u'\'' && i > 0 && (sql[i - 1] == u'E' || sql[i - 1] == u'e') &&
                                     (i < 2 || !isIdentPart(sql[i - 2]));
            // With backslashes, a backslash skips the next character, so E'it\'s' does not end at
            // the escaped quote.
            qsizetype j = i + 1;
            while (j < n) {
                if (backslashes && sql[j] == u'\\') {
                    j += 2;
                    continue;
                }
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unterminated quote copies the rest of the text; qMin keeps the end at n when a
            // trailing backslash pushed j past it.
            copyUntil(qMin(j + 1, n));
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            qsizetype j = sql.indexOf(u'\n', i);
            copyUntil(j < 0 ? n : j);
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            int depth = 0;
            qsizetype j = i;
            while (j < n) {
                if (sql[j] == u'/' && j + 1 < n && sql[j + 1] == u'*') {
                    ++depth;
                    j += 2;
                } else if (sql[j] == u'*' && j + 1 < n && sql[j + 1] == u'/') {
                    j += 2;
                    if (--depth == 0)
                        break;
                } else {
                    ++j;
                }
            }
            copyUntil(qMin(j, n));
        } else if (c == u'$' && (i == 0 || !isIdentPart(sql[i - 1])) && dollarTagLength(sql, i) > 0) {
            const qsizetype tagLength = dollarTagLength(sql, i);
            const QString tag = sql.mid(i, tagLength);
            const qsizetype close = sql.indexOf(tag, i + tagLength);
            // Without a matching closing tag the rest of the text is copied as the body.
            copyUntil(close < 0 ? n : close + tagLength);
        } else if (c == u':' && i + 1 < n && sql[i + 1] == u':') {
            // Both colons are copied together, so in x::int the second colon never starts a
            // parameter name.
            copyUntil(i + 2);
        } else if (c == u':' && i + 1 < n && isIdentStart(sql[i + 1])) {
            qsizetype j = i + 1;
            while (j < n && isIdentPart(sql[j]))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            qsizetype index = -1;
            // Example: ":Id = :id" gives names ["Id"] and the text "$1 = $1".
            for (qsizetype k = 0; k < out.names.size(); ++k)
                if (out.names[k].compare(name, Qt::CaseInsensitive) == 0)
                    index = k;
            if (index < 0) {
                out.names.append(name);
                index = out.names.size() - 1;
            }
            text += u'$' + QString::number(index + 1);
            i = j;
        } else {
            text += c;
            ++i;
        }
    }
    // The QString is converted to UTF-8 here, once, after all replacements.
    out.sql = text.toStdString();
    return out;
}

} // namespace brindlo::pg
