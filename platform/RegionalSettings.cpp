#include "platform/RegionalSettings.h"

#include <QLocale>
#include <QString>

#ifdef _WIN32
#include <windows.h>
#endif

namespace brindlo::platform {

namespace {

// The pattern copied with quoted text unchanged; each unquoted run of `letter` is left to `replace`,
// which gets the text copied so far and the run's length.
template <class Replace> std::string rewriteRuns(const std::string& pattern, char letter, Replace replace) {
    std::string out;
    bool quoted = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\'') {
            quoted = !quoted;
            out += c;
        } else if (!quoted && c == letter) {
            size_t run = 1;
            while (i + 1 < pattern.size() && pattern[i + 1] == letter) {
                ++i;
                ++run;
            }
            replace(out, run);
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

std::string withoutTimeZone(const std::string& pattern) {
    // Every run of 't' is dropped, and a blank that stood before the field goes with it.
    const std::string out = rewriteRuns(pattern, 't', [](std::string& text, size_t) {
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
    });
    // A field at the start leaves the blank that followed it.
    size_t first = out.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : out.substr(first);
}

std::string timePatternFromWindows(const std::string& pattern) {
    return rewriteRuns(pattern, 't', [](std::string& text, size_t run) { text += run == 1 ? "A" : "AP"; });
}

static RegionalSettings fromQLocale(const QLocale& locale) {
    RegionalSettings s;
    s.decimalSymbol = locale.decimalPoint().toStdString();
    s.thousandsSeparator = locale.groupSeparator().toStdString();
    s.shortDateFormat = locale.dateFormat(QLocale::ShortFormat).toStdString();
    s.longTimeFormat = withoutTimeZone(locale.timeFormat(QLocale::LongFormat).toStdString());
    return s;
}

#ifdef _WIN32
static std::string localeInfo(LCTYPE type) {
    wchar_t buffer[128];
    int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buffer, 128);
    return n > 1 ? QString::fromWCharArray(buffer, n - 1).toStdString() : std::string();
}

static RegionalSettings fromWindows() {
    RegionalSettings s = fromQLocale(QLocale::system());
    if (auto v = localeInfo(LOCALE_SDECIMAL); !v.empty())
        s.decimalSymbol = v;
    if (auto v = localeInfo(LOCALE_STHOUSAND); !v.empty())
        s.thousandsSeparator = v;
    if (auto v = localeInfo(LOCALE_SSHORTDATE); !v.empty())
        s.shortDateFormat = v;
    if (auto v = localeInfo(LOCALE_STIMEFORMAT); !v.empty())
        s.longTimeFormat = timePatternFromWindows(v);
    return s;
}
#endif

RegionalSettings readSystemRegionalSettings() {
#ifdef _WIN32
    return fromWindows();
#else
    return fromQLocale(QLocale::system());
#endif
}

const RegionalSettings& systemRegionalSettings() {
    static const RegionalSettings settings = readSystemRegionalSettings();
    return settings;
}

RegionalSettings regionalSettingsForLocale(const std::string& localeName) {
    return fromQLocale(QLocale(QString::fromStdString(localeName)));
}

} // namespace brindlo::platform
