/*
 * Turns what a user typed into a grid filter cell into a FilterExpression. parseFilterExpression
 * first catches the blank forms (= and <> alone) and hands text columns to textExpression. For
 * other columns it peels off a leading comparison operator, looks for a from..to range, and reads
 * each value through parseValue, which picks parseRegionalNumber, parseRegionalDate or
 * parseRegionalDateTime by the column's FilterKind. A date value becomes a half-open span of
 * Julian days, and a date-and-time value a half-open span of microseconds since 1970. Any failure
 * leaves op at None and puts a translated message into error.
 */
#include "gridengine/FilterExpression.h"

#include "gridengine/GridTypes.h"

#include <QCoreApplication>
#include <QDate>
#include <QRegularExpression>
#include <charconv>
#include <cstring>
#include <string>

namespace brindlo::grid {

namespace {

// Together these turn a Julian day into microseconds since 1970: (day - 2440588) * 86400000000.
constexpr std::int64_t kMicrosPerDay = 86'400'000'000LL;
constexpr std::int64_t kUnixEpochJulianDay = 2'440'588;

// U+00A0 and U+202F, the no-break spaces, count as blanks too, so a blank grouping symbol matches
// them.
bool isBlank(QChar c) {
    return c.isSpace() || c == QChar(0x00A0) || c == QChar(0x202F);
}

// The grouping symbol as typed: a blank one (a space, a no-break space) is any blank.
bool isGroupingSymbol(const QString& text, qsizetype at, const QString& grouping, qsizetype& length) {
    // With no grouping symbol set, nothing counts as grouping and digits must be written
    // ungrouped.
    if (grouping.isEmpty())
        return false;
    // A one-character blank symbol matches any single blank: with a no-break space set, "1 234"
    // typed with an ordinary space still reads as 1234.
    if (grouping.size() == 1 && isBlank(grouping[0])) {
        length = 1;
        return isBlank(text[at]);
    }
    // Any other symbol must appear literally, and length tells the caller how many characters to
    // skip.
    length = grouping.size();
    return text.mid(at, grouping.size()) == grouping;
}

// A date format with its one-or-two-digit fields relaxed: "dd.MM.yyyy" also reads "1.3.2026".
QString relaxed(QString format) {
    // The lookarounds leave longer runs such as "ddd" or "MMM" alone, so only exact pairs become
    // single letters.
    format.replace(QRegularExpression(QStringLiteral("(?<!d)dd(?!d)")), QStringLiteral("d"));
    format.replace(QRegularExpression(QStringLiteral("(?<!M)MM(?!M)")), QStringLiteral("M"));
    return format;
}

// One value of a number or date column, with the span it stands for.
struct Value {
    // number is filled for Number columns and from/to for Date and DateTime; the other fields stay
    // 0.
    double number = 0;
    std::int64_t from = 0, to = 0;
};

// On failure this writes a message to error that shows the expected form, built from the settings
// ("-1.234,56" with "." grouping and "," decimal), and returns false.
bool parseValue(const QString& text, FilterKind kind, const platform::RegionalSettings& settings, Value& out,
                QString& error) {
    switch (kind) {
    case FilterKind::Number:
        if (parseRegionalNumber(text, settings, out.number))
            return true;
        error = GridTexts::tr("\"%1\" is not a number (write it as %2)")
                    .arg(text, QStringLiteral("-1") + QString::fromStdString(settings.thousandsSeparator) +
                                   QStringLiteral("234") + QString::fromStdString(settings.decimalSymbol) +
                                   QStringLiteral("56"));
        return false;
    case FilterKind::Date:
        if (parseRegionalDate(text, settings, out.from)) {
            // A date value covers one Julian day: [day, day + 1).
            out.to = out.from + 1;
            return true;
        }
        error = GridTexts::tr("\"%1\" is not a date (write it as %2)")
                    .arg(text, QString::fromStdString(settings.shortDateFormat));
        return false;
    case FilterKind::DateTime:
        if (parseRegionalDateTime(text, settings, out.from, out.to))
            return true;
        error = GridTexts::tr("\"%1\" is not a date and time (write it as %2 or %2 hh:mm:ss)")
                    .arg(text, QString::fromStdString(settings.shortDateFormat));
        return false;
    case FilterKind::Text:
        break;
    }
    return false;
}

// The operator is found on the untrimmed text, and the rest is kept exactly as typed: "=abc" is
// Equal "abc", "<>abc" is NotEqual, "abc*" is BeginsWith "abc". A lone "*" is too short for
// BeginsWith and is searched for as Contains.
FilterExpression textExpression(const QString& typed) {
    FilterExpression e;
    e.text = typed;
    if (typed.startsWith(QStringLiteral("<>"))) {
        e.op = FilterExpression::Op::NotEqual;
        e.text = typed.mid(2);
    } else if (typed.startsWith(QLatin1Char('='))) {
        e.op = FilterExpression::Op::Equal;
        e.text = typed.mid(1);
    } else if (typed.size() > 1 && typed.endsWith(QLatin1Char('*'))) {
        e.op = FilterExpression::Op::BeginsWith;
        e.text = typed.left(typed.size() - 1);
    } else {
        e.op = FilterExpression::Op::Contains;
    }
    return e;
}

} // namespace

// Double and Integer columns filter as numbers, Date as whole days and Timestamp as date and time;
// every other kind filters as text.
FilterKind filterKindOf(pg::FieldKind kind) {
    switch (kind) {
    case pg::FieldKind::Double:
    case pg::FieldKind::Integer:
        return FilterKind::Number;
    case pg::FieldKind::Date:
        return FilterKind::Date;
    case pg::FieldKind::Timestamp:
        return FilterKind::DateTime;
    default:
        return FilterKind::Text;
    }
}

// Builds the number in C form in plain (optional "-", ASCII digits, ".", decimals) while checking
// the regional grouping, then converts it with std::from_chars. With "." grouping and "," decimal,
// "1.234,56" gives plain "1234.56" and so 1234.56. "1.5" fails, because a grouped number needs
// three digits after each grouping symbol.
bool parseRegionalNumber(const QString& input, const platform::RegionalSettings& settings, double& value) {
    const QString text = input.trimmed();
    const QString decimal = QString::fromStdString(settings.decimalSymbol);
    const QString grouping = QString::fromStdString(settings.thousandsSeparator);
    std::string plain; // the number in the C form
    qsizetype i = 0;
    if (i < text.size() &&
        (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+') || text[i] == QChar(0x2212))) {
        if (text[i] != QLatin1Char('+'))
            plain += '-';
        ++i;
    }
    // The whole part: digits, grouped in threes when grouped at all.
    int digits = 0, groupDigits = 0, groups = 0;
    for (; i < text.size(); ++i) {
        qsizetype length = 0;
        // Only ASCII digits are taken: QChar::isDigit also accepts the digits of other scripts,
        // which from_chars cannot read.
        if (text[i].isDigit() && text[i].unicode() < 128) {
            plain += static_cast<char>(text[i].unicode());
            ++digits;
            ++groupDigits;
        } else if (digits > 0 && isGroupingSymbol(text, i, grouping, length) && i + length < text.size() &&
                   text[i + length].isDigit()) {
            // A grouping symbol counts only after a digit and before another digit. The first
            // group may hold one to three digits, and every later group exactly three:
            // "12.345.678" passes, while "1234.567" and "1.23.456" fail.
            if ((groups == 0 && groupDigits > 3) || (groups > 0 && groupDigits != 3))
                return false;
            ++groups;
            groupDigits = 0;
            // Skips the rest of a multi-character symbol; the loop's ++i then moves past its last
            // character.
            i += length - 1;
        } else {
            break;
        }
    }
    // The group after the final grouping symbol must also be three digits.
    if (groups > 0 && groupDigits != 3)
        return false;
    int decimals = 0;
    // With an empty decimal symbol no fraction can be written.
    if (i < text.size() && !decimal.isEmpty() && text.mid(i, decimal.size()) == decimal) {
        i += decimal.size();
        plain += '.';
        for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i, ++decimals)
            plain += static_cast<char>(text[i].unicode());
    }
    // Anything left over, or no digit at all ("-" or "," alone), rejects the text.
    if (i != text.size() || digits + decimals == 0)
        return false;
    const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // Succeeds only when from_chars read the whole plain string.
    return result.ec == std::errc() && result.ptr == plain.data() + plain.size();
}

// Tries the formats in turn and takes the first that gives a valid QDate: the short format, its
// relaxed form, both again with a four-digit year, and yyyy-M-d.
bool parseRegionalDate(const QString& input, const platform::RegionalSettings& settings,
                       std::int64_t& julianDay) {
    const QString text = input.trimmed();
    const QString format = QString::fromStdString(settings.shortDateFormat);
    // A format with a two-digit year also reads four digits; two digits are a year from 1950 to 2049.
    const bool twoDigitYear =
        !format.contains(QStringLiteral("yyyy")) && format.contains(QStringLiteral("yy"));
    // For "dd.MM.yy" this gives "dd.MM.yyyy".
    QString fourDigits = format;
    if (twoDigitYear)
        fourDigits.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    const struct {
        QString format;
        bool twoDigits;
    } tries[] = {{format, twoDigitYear},
                 {relaxed(format), twoDigitYear},
                 {fourDigits, false},
                 {relaxed(fourDigits), false},
                 {QStringLiteral("yyyy-M-d"), false}};
    for (const auto& t : tries) {
        QDate date = QDate::fromString(text, t.format);
        if (!date.isValid())
            continue;
        // A two-digit year read as below 1950 moves one century on, so the window is 1950 to 2049:
        // a year read as 1949 becomes 2049, and 1950 stays.
        if (t.twoDigits && date.year() < 1950)
            date = date.addYears(100);
        julianDay = date.toJulianDay();
        return true;
    }
    return false;
}

// Splits off a trailing h:mm or hh:mm with optional :ss; text without a time is a date that stands
// for the whole day. For "12.03.2026 14:30", from is midnight of that day in microseconds plus
// (14*60+30)*60*1000000, and to is from plus 60 seconds. With ":15" added, the seconds go into
// from and to is from plus 1 second.
bool parseRegionalDateTime(const QString& input, const platform::RegionalSettings& settings,
                           std::int64_t& from, std::int64_t& to) {
    const QString text = input.trimmed();
    // The time is the last word when it holds a colon; the rest is the date.
    static const QRegularExpression time(QStringLiteral("^(.*\\S)\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?$"));
    const QRegularExpressionMatch m = time.match(text);
    std::int64_t day = 0;
    if (!m.hasMatch()) {
        if (!parseRegionalDate(text, settings, day))
            return false;
        // Converts the Julian day to microseconds since 1970, with the span covering the whole
        // day.
        from = (day - kUnixEpochJulianDay) * kMicrosPerDay;
        to = from + kMicrosPerDay;
        return true;
    }
    if (!parseRegionalDate(m.captured(1), settings, day))
        return false;
    const int hours = m.captured(2).toInt(), minutes = m.captured(3).toInt();
    const bool withSeconds = m.capturedLength(4) > 0;
    const int seconds = withSeconds ? m.captured(4).toInt() : 0;
    // The pattern lets through up to 99 hours, minutes or seconds, so out-of-range values are
    // rejected here.
    if (hours > 23 || minutes > 59 || seconds > 59)
        return false;
    constexpr std::int64_t second = 1'000'000;
    from = (day - kUnixEpochJulianDay) * kMicrosPerDay + ((hours * 60LL + minutes) * 60 + seconds) * second;
    to = from + (withSeconds ? second : 60 * second);
    return true;
}

FilterExpression parseFilterExpression(const QString& typed, FilterKind kind,
                                       const platform::RegionalSettings& settings) {
    using Op = FilterExpression::Op;
    FilterExpression e;
    const QString trimmed = typed.trimmed();
    // Only a truly empty text gives an inactive expression; whitespace alone goes on to the later
    // checks.
    if (typed.isEmpty())
        return e;
    // "=" and "<>" alone apply to any kind, so they are checked before text columns take their own
    // path.
    if (trimmed == QStringLiteral("=")) {
        e.op = Op::Empty;
        return e;
    }
    if (trimmed == QStringLiteral("<>")) {
        e.op = Op::NotEmpty;
        return e;
    }
    if (kind == FilterKind::Text)
        return textExpression(typed);

    // An operator, then a value; or a range; or else a text looked for in the cells' texts.
    static const std::pair<const char*, Op> operators[] = {{"<=", Op::LessEqual}, {">=", Op::GreaterEqual},
                                                           {"<>", Op::NotEqual},  {"<", Op::Less},
                                                           {">", Op::Greater},    {"=", Op::Equal}};
    Op op = Op::None;
    QString rest = trimmed;
    // The two-character operators come first in the table, so "<=5" is not read as "<" followed by
    // "=5".
    for (const auto& [symbol, which] : operators)
        if (trimmed.startsWith(QLatin1String(symbol))) {
            op = which;
            rest = trimmed.mid(static_cast<qsizetype>(std::strlen(symbol))).trimmed();
            break;
        }
    // A double dot marks a range; with a "." decimal symbol, "1.5..2.5" still splits at the first
    // "..".
    const qsizetype dots = rest.indexOf(QStringLiteral(".."));
    if (dots >= 0) {
        // An operator before a range is an error: "<1..5" is not a range.
        if (op != Op::None) {
            e.error = GridTexts::tr("A range is written without an operator before it: from..to");
            return e;
        }
        const QString first = rest.left(dots).trimmed(), last = rest.mid(dots + 2).trimmed();
        if (first.isEmpty() && last.isEmpty()) {
            e.error = GridTexts::tr("A range needs a start, an end or both: from..to");
            return e;
        }
        Value low, high;
        if ((!first.isEmpty() && !parseValue(first, kind, settings, low, e.error)) ||
            (!last.isEmpty() && !parseValue(last, kind, settings, high, e.error)))
            return e;
        // "..b" keeps only the end, stored in the single-value fields low, from and to.
        if (first.isEmpty()) { // up to the end
            e.op = Op::LessEqual;
            e.low = high.number, e.from = high.from, e.to = high.to;
            return e;
        }
        if (last.isEmpty()) { // from the start on
            e.op = Op::GreaterEqual;
            e.low = low.number, e.from = low.from, e.to = low.to;
            return e;
        }
        // Number ranges may have equal ends. Date ranges compare the start of the first span with
        // the end of the last, so "07.03.2026..07.03.2026" (from d, to d + 1) is one valid day,
        // while a start after the end is rejected.
        if (kind == FilterKind::Number ? low.number > high.number : low.from >= high.to) {
            e.error = GridTexts::tr("The range's start \"%1\" comes after its end \"%2\"").arg(first, last);
            return e;
        }
        // For dates the range runs from the start of the first value's span to the end of the
        // last's, so "01.03.2026..07.03.2026" takes all seven days.
        e.op = Op::Range;
        e.low = low.number, e.high = high.number, e.from = low.from, e.to = high.to;
        return e;
    }
    // With no operator and no range, a number or date column searches its cells' texts for what
    // was typed, untrimmed.
    if (op == Op::None) {
        e.op = Op::Contains;
        e.text = typed;
        return e;
    }
    Value value;
    // An operator alone, such as ">=", has no value, and the message names what was typed.
    if (rest.isEmpty()) {
        e.error = GridTexts::tr("A value is missing after \"%1\"").arg(trimmed);
        return e;
    }
    if (!parseValue(rest, kind, settings, value, e.error))
        return e;
    e.op = op;
    e.low = value.number, e.from = value.from, e.to = value.to;
    return e;
}

} // namespace brindlo::grid
