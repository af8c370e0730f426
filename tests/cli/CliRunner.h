#pragma once
// Runs the built brindlo-cli through a POSIX shell with a given environment and standard input, and
// collects its exit code, standard output and standard error.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace brindlo::test {

struct CliRun {
    int exitCode = -1;
    std::string out;
    std::string err;

    std::string lastErrorLine() const {
        std::string text = err;
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        const size_t nl = text.rfind('\n');
        return nl == std::string::npos ? text : text.substr(nl + 1);
    }
};

inline std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string shellQuoted(const std::string& arg) {
    std::string q = "'";
    for (char c : arg)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class CliTestBase : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "runs the tool through a POSIX shell";
#endif
        ASSERT_TRUE(m_dir.isValid());
    }

    // A program (with its arguments) that runs the tool, such as "timeout -s INT 4"; empty: none.
    std::string launcher;

    std::string path(const std::string& name) const {
        return m_dir.filePath(QString::fromStdString(name)).toStdString();
    }

    // env: "NAME=value" to set, "-NAME" to remove from the environment; input: standard input (none:
    // empty).
    CliRun runWith(const std::vector<std::string>& env, const std::vector<std::string>& args,
                   const std::string* input = nullptr) const {
        std::string command = "env", assignments;
        for (const std::string& e : env) {
            const size_t eq = e.find('=');
            if (e.front() == '-')
                command += " -u " + shellQuoted(e.substr(1)); // removals must come first
            else
                assignments += " " + e.substr(0, eq + 1) + shellQuoted(e.substr(eq + 1));
        }
        command += assignments;
        if (!launcher.empty())
            command += " " + launcher;
        command += " " + shellQuoted(BRINDLO_CLI_PATH);
        for (const std::string& a : args)
            command += " " + shellQuoted(a);
        const std::string out = path("stdout.txt"), err = path("stderr.txt"), in = path("stdin.txt");
        {
            std::ofstream f(in, std::ios::binary);
            if (input)
                f << *input;
        }
        command += " <" + shellQuoted(in) + " >" + shellQuoted(out) + " 2>" + shellQuoted(err);
        CliRun r;
        const int status = std::system(command.c_str());
#ifdef _WIN32
        r.exitCode = status;
#else
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
        r.out = readWholeFile(out);
        r.err = readWholeFile(err);
        return r;
    }

    CliRun run(const std::string& locale, const std::vector<std::string>& args) const {
        return runWith({"LC_ALL=" + locale}, args);
    }

private:
    QTemporaryDir m_dir;
};

} // namespace brindlo::test
