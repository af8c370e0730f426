/*
 * Keeps one value per parameter of a parsed statement, in two vectors indexed like names(): a
 * QString form and a UTF-8 form, with setting one resetting the other. utf8Values merges both into
 * the pointer array the connection takes.
 */
#include "pg/Parameters.h"

#include <QDate>
#include <QDateTime>
#include <QUuid>

namespace brindlo::pg {

// m_values and m_utf8 are sized from m_parsed, which depends on m_parsed being declared before
// them.
Parameters::Parameters(const QString& sql)
    : m_parsed(toPositional(sql)), m_values(m_parsed.names.size()), m_utf8(m_values.size()) {}

qsizetype Parameters::indexOf(const QString& name) const {
    // One leading colon is dropped, so ":pId" and "pid" find the same parameter.
    const QString bare = name.startsWith(u':') ? name.mid(1) : name;
    for (qsizetype i = 0; i < m_parsed.names.size(); ++i)
        if (m_parsed.names[i].compare(bare, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void Parameters::set(const QString& name, const std::optional<QString>& value) {
    const qsizetype i = indexOf(name);
    if (i < 0)
        throw UsageError(QStringLiteral("Parametrul %1 nu exista").arg(name));
    m_values[static_cast<size_t>(i)] = value;
    // Resetting the UTF-8 form lets this value win, since utf8Values checks m_utf8 first.
    m_utf8[static_cast<size_t>(i)].reset();
}

void Parameters::setUtf8(const QString& name, std::string value) {
    const qsizetype i = indexOf(name);
    if (i < 0)
        throw UsageError(QStringLiteral("Parametrul %1 nu exista").arg(name));
    m_values[static_cast<size_t>(i)].reset();
    m_utf8[static_cast<size_t>(i)] = std::move(value);
}

std::vector<const char*> Parameters::utf8Values(std::vector<QByteArray>& storage) const {
    storage.clear();
    // Reserving every slot up front means storage does not reallocate while pointers into it are
    // being taken.
    storage.reserve(m_values.size());
    std::vector<const char*> pointers;
    pointers.reserve(m_values.size());
    for (size_t i = 0; i < m_values.size(); ++i) {
        if (m_utf8[i]) {
            // This pointer refers into m_utf8, so it stays usable only while this object is
            // unchanged.
            pointers.push_back(m_utf8[i]->c_str());
        } else if (m_values[i]) {
            storage.push_back(m_values[i]->toUtf8());
            pointers.push_back(storage.back().constData());
        } else {
            pointers.push_back(nullptr);
        }
    }
    return pointers;
}

std::optional<QString> Parameters::get(const QString& name) const {
    const qsizetype i = indexOf(name);
    if (i < 0)
        throw UsageError(QStringLiteral("Parametrul %1 nu exista").arg(name));
    // Only the QString form is returned; a value given through setUtf8 reads as nullopt.
    return m_values[static_cast<size_t>(i)];
}

void Parameters::clear() {
    for (auto& value : m_values)
        value.reset();
    for (auto& value : m_utf8)
        value.reset();
}

std::optional<QString> Parameters::textOf(const QVariant& value) {
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float:
        // Seventeen significant digits are enough to bring back the same double.
        return QString::number(value.toDouble(), 'g', 17);
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        // Milliseconds are kept and no zone offset is written.
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    case QMetaType::QUuid:
        return value.toUuid().toString(QUuid::WithoutBraces);
    default:
        // Other types use QVariant's own text, e.g. an int 42 gives "42".
        return value.toString();
    }
}

} // namespace brindlo::pg
