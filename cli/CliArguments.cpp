#include "cli/CliArguments.h"

#include <algorithm>

namespace brindlo::cli {

namespace {

bool isPasswordOption(std::string_view arg) {
    const std::string_view name = arg.substr(0, arg.find('='));
    return name == "--password" || name == "--pass" || name == "--pw" || name == "-p" || name == "--parola";
}

} // namespace

Arguments::Arguments(int argc, char** argv, int first, const std::vector<OptionSpec>& known) {
    bool optionsEnded = false;
    for (int i = first; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            m_positional.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (isPasswordOption(arg))
            throw UsageError("a password is never taken on the command line (others could read it): "
                             "set BRINDLO_PASSWORD, type it at the prompt, or give --password-stdin");
        const std::size_t eq = arg.find('=');
        const std::string name(arg.substr(0, eq));
        if (has(name))
            throw UsageError("option " + name + " given twice");
        if (name == "--help") {
            m_options.emplace_back(name, std::nullopt);
            continue;
        }
        const auto spec =
            std::find_if(known.begin(), known.end(), [&](const OptionSpec& s) { return s.name == name; });
        if (spec == known.end())
            throw UsageError("unknown option " + name);
        if (!spec->takesValue) {
            if (eq != std::string_view::npos)
                throw UsageError("option " + name + " takes no value");
            m_options.emplace_back(name, std::nullopt);
        } else if (eq != std::string_view::npos) {
            m_options.emplace_back(name, std::string(arg.substr(eq + 1)));
        } else {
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
