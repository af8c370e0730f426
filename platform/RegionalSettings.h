#pragma once
// The workstation user's regional settings, as far as cell texts, dates and numbers use them:
// the decimal symbol, the digit grouping symbol, the short date format and the long time format.
//
// This header is free of Qt so that the workbook code can take the settings without linking Qt.
// The formats use Qt's date/time pattern letters (d dd M MM yy yyyy h hh H HH m mm s ss z zzz AP ap,
// text in single quotes), which is also how the Windows locale writes its short date and long time.
#include <string>

namespace brindlo::platform {

struct RegionalSettings {
    std::string decimalSymbol = ".";            // UTF-8
    std::string shortDateFormat = "dd.MM.yyyy"; // UTF-8 pattern
    std::string longTimeFormat = "HH:mm:ss";    // UTF-8 pattern, no time-zone field
    std::string thousandsSeparator = ",";       // UTF-8; digit grouping symbol of formatted amounts

    bool operator==(const RegionalSettings&) const = default;
};

// The settings of the system locale, read once per process and then kept.
const RegionalSettings& systemRegionalSettings();

// The same, read afresh (on Windows, the user's own settings from the Control Panel).
RegionalSettings readSystemRegionalSettings();

// The settings of a named locale ("ro_RO", "en_US", "C"); for tests and tools.
RegionalSettings regionalSettingsForLocale(const std::string& localeName);

// Removes the time-zone field (t, tt, ttt, tttt and the blanks that separate it) from a time pattern.
std::string withoutTimeZone(const std::string& timePattern);

// A Windows time format (as the user's locale settings give it) in the pattern letters above: the
// AM/PM marker tt becomes AP and its one-letter form t becomes A (in Qt's letters t is the time zone).
// Quoted text is kept as it is.
std::string timePatternFromWindows(const std::string& windowsPattern);

} // namespace brindlo::platform
