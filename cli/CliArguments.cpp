/*
 * Splits the command line after the command name into options and positional arguments, throwing
 * UsageError at the first bad argument. Each accepted option is stored once in m_options, with its
 * value when it takes one; every other argument goes to m_positional in order. The accessors only
 * read these two lists, so a command never sees an unknown or repeated option. A refused option is
 * named in messages without any value it carries.
 */
#include "cli/CliArguments.h"

#include <algorithm>

namespace brindlo::cli {

namespace {

char lowered(char c) {
    // ASCII only: any other byte, including those of UTF-8 text, is returned unchanged.
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// `prefix` must already be lowercase, since only the text side is lowered: "PassWord" matches
// "pass".
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lowered(text[i]) != prefix[i])
            return false;
    return true;
}

// An option the command does not know that may carry a password: --password, --pass, --passwd, --pw,
// --parola in any case and with any ending, and the short -p / -P with its value attached (-pSECRET)
// or apart.
bool isPasswordOption(std::string_view arg) {
    // A single dash means a short option: only the letter after it counts, so "-pSECRET" and "-P"
    // both match. The constructor only calls this with at least two characters.
    if (arg.size() >= 2 && arg[0] == '-' && arg[1] != '-')
        return lowered(arg[1]) == 'p';
    // From "--Password=x" this leaves "Password" to compare.
    const std::string_view name = arg.substr(0, arg.find('=')).substr(2);
    return startsWithNoCase(name, "pass") || startsWithNoCase(name, "pw") || startsWithNoCase(name, "parol");
}

// How a message names an option it refuses: a long option by its name (never a value given with
// "="); anything else only by its first letter, since a short option may hold its value (-xSECRET).
std::string shownName(std::string_view arg) {
    // For example "-xSECRET" shows as "-x...", "--user=bob" as "--user", and a bare "-x" stays
    // "-x".
    if (arg.size() > 2 && arg[1] != '-')
        return std::string(arg.substr(0, 2)) + "...";
    return std::string(arg.substr(0, arg.find('=')));
}

} // namespace

Arguments::Arguments(int argc, char** argv, int first, const std::vector<OptionSpec>& known) {
    bool optionsEnded = false;
    for (int i = first; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // A lone "-" or an empty argument counts as positional.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            m_positional.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const std::size_t eq = arg.find('=');
        const std::string name(arg.substr(0, eq));
        const bool isKnown =
            std::any_of(known.begin(), known.end(), [&](const OptionSpec& s) { return s.name == name; });
        // Known options are exempt, so --password-stdin passes. This check runs before any message
        // that could repeat the argument.
        if (!isKnown && isPasswordOption(arg))
            throw UsageError("a password is never taken on the command line (others could read it): "
                             "set BRINDLO_PASSWORD, type it at the prompt, or give --password-stdin");
        // This runs before the --help case, so --help given twice is refused too. Since no name is
        // stored twice, value() can stop at its first match.
        if (has(name))
            throw UsageError("option " + shownName(arg) + " given twice");
        if (name == "--help") {
            m_options.emplace_back(name, std::nullopt);
            continue;
        }
        const auto spec =
            std::find_if(known.begin(), known.end(), [&](const OptionSpec& s) { return s.name == name; });
        if (spec == known.end())
            throw UsageError("unknown option " + shownName(arg));
        if (!spec->takesValue) {
            if (eq != std::string_view::npos)
                throw UsageError("option " + name + " takes no value");
            m_options.emplace_back(name, std::nullopt);
        } else if (eq != std::string_view::npos) {
            m_options.emplace_back(name, std::string(arg.substr(eq + 1)));
        } else {
            // The next argument is taken even if it starts with '-': "--user --app" makes the user
            // "--app".
            if (i + 1 >= argc)
                throw UsageError("option " + name + " needs a value");
            m_options.emplace_back(name, std::string(argv[++i]));
        }
    }
}

bool Arguments::has(std::string_view option) const {
    return std::any_of(m_options.begin(), m_options.end(), [&](const auto& o) { return o.first == option; });
}

std::optional<std::string> Arguments::value(std::string_view option) const {
    for (const auto& [name, value] : m_options)
        if (name == option)
            return value;
    return std::nullopt;
}

std::string Arguments::required(std::string_view option) const {
    const std::optional<std::string> v = value(option);
    // An empty value, as from "--company=", counts as absent.
    if (!v || v->empty())
        throw UsageError("option " + std::string(option) + " is required");
    return *v;
}

const std::string& Arguments::single(std::string_view what) const {
    if (m_positional.size() != 1)
        throw UsageError("expected exactly one " + std::string(what));
    return m_positional.front();
}

void Arguments::expectNoPositional() const {
    if (!m_positional.empty())
        throw UsageError("unexpected argument " + m_positional.front());
}

} // namespace brindlo::cli
