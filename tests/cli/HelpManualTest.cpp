// SPDX-License-Identifier: GPL-3.0-or-later
// Each program's --help and its manual page (and the README's status lists) must tell the same
// options, with the same argument names, in the same forms of the synopsis, and the same exit
// statuses; the environment variables either names are in the manual's ENVIRONMENT. Both sides
// are parsed here, so neither can gain an option, a form or a status the other lacks.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace sw::test {
namespace {

namespace fs = std::filesystem;

/** Each option ("--dat", "-h") with the argument names written after it ("FILE"). */
using Options = std::map<std::string, std::set<std::string>>;

/** The manual's text as a reader sees it: without scdoc's bold, underline and escapes. */
std::string plain(std::string text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            out += text[++i];
        } else if (text[i] != '*' && text[i] != '_') {
            out += text[i];
        }
    }
    return out;
}

Options optionsOf(const std::string& text) {
    static const std::regex option(R"((?:^|[\s\[|(,"])(--?[a-z][a-z0-9-]*)(?:[ =]\[?([A-Z][A-Z0-9_]*)\b)?)");
    Options found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it) {
        auto& names = found[(*it)[1].str()];
        if ((*it)[2].matched) names.insert((*it)[2].str());
    }
    return found;
}

/**
 * The statuses of an "Exit status: 0 done; 2 bad input." paragraph (each clause's leading number),
 * or of an "Exit status:" heading over one indented "  N  meaning" line per status.
 */
std::set<int> statusesOf(const std::string& text) {
    std::set<int> statuses;
    const auto start = text.find("Exit status:");
    if (start == std::string::npos) return statuses;
    if (text.compare(start, 15, "Exit status:\n  ") == 0) {
        std::stringstream lines(text.substr(start + 13));
        static const std::regex item(R"(^  (\d+)  )");
        for (std::string line; std::getline(lines, line) && line.starts_with(" ");) {
            std::smatch m;
            if (std::regex_search(line, m, item)) statuses.insert(std::stoi(m[1].str()));
        }
        return statuses;
    }
    const auto end = text.find("\n\n", start);
    std::string paragraph = text.substr(start + 12, end == std::string::npos ? std::string::npos : end - start - 12);
    std::replace(paragraph.begin(), paragraph.end(), '\n', ' ');
    std::stringstream clauses(paragraph);
    static const std::regex leading(R"(^\s*(\d+)\b)");
    for (std::string clause; std::getline(clauses, clause, ';');) {
        std::smatch m;
        if (std::regex_search(clause, m, leading)) statuses.insert(std::stoi(m[1].str()));
    }
    return statuses;
}

/** A manual page: its sections by title ("OPTIONS"), each as its lines. */
struct Manual {
    std::map<std::string, std::vector<std::string>> sections;

    explicit Manual(const std::string& text) {
        std::stringstream lines(text);
        std::string title;
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("# ")) title = line.substr(2);
            else if (!title.empty()) sections[title].push_back(line);
        }
    }

    std::string section(const std::string& title) const {
        std::string text;
        if (const auto it = sections.find(title); it != sections.end())
            for (const std::string& line : it->second) text += line + '\n';
        return text;
    }

    /** The entries of a section as term line plus its indented text, by the term's first word. */
    std::map<std::string, std::string> entries(const std::string& title) const {
        std::map<std::string, std::string> found;
        std::string* current = nullptr;
        if (const auto it = sections.find(title); it != sections.end())
            for (const std::string& line : it->second) {
                if (!line.empty() && line[0] != '\t') {
                    const std::string word = plain(line.substr(0, line.find(' ')));
                    current = &found[word];
                }
                if (current) *current += (line.empty() || line[0] != '\t' ? line : line.substr(1)) + '\n';
            }
        return found;
    }

    /** The term lines of a section (those not indented), by the term's first word. */
    std::map<std::string, std::vector<std::string>> terms(const std::string& title) const {
        std::map<std::string, std::vector<std::string>> found;
        if (const auto it = sections.find(title); it != sections.end())
            for (const std::string& line : it->second)
                if (!line.empty() && line[0] != '\t') found[plain(line.substr(0, line.find(' ')))].push_back(line);
        return found;
    }

    /** The paragraphs of a section, each as one line. */
    std::vector<std::string> paragraphs(const std::string& title) const {
        std::vector<std::string> found(1);
        if (const auto it = sections.find(title); it != sections.end())
            for (const std::string& line : it->second) {
                if (line.empty()) {
                    if (!found.back().empty()) found.emplace_back();
                } else {
                    found.back() += (found.back().empty() ? "" : " ") + line;
                }
            }
        if (found.back().empty()) found.pop_back();
        return found;
    }

    /** The "*N*" terms of EXIT STATUS that follow a text line: scdoc runs them into that text. */
    std::vector<std::string> statusesRunTogether() const {
        std::vector<std::string> found;
        static const std::regex term(R"(^\*\d+\*)");
        if (const auto it = sections.find("EXIT STATUS"); it != sections.end())
            for (std::size_t i = 1; i < it->second.size(); ++i)
                if (std::regex_search(it->second[i], term) && !it->second[i - 1].empty()) found.push_back(it->second[i]);
        return found;
    }

    /** The statuses of the EXIT STATUS section, one "*N*" term each. */
    std::set<int> statuses() const {
        std::set<int> found;
        static const std::regex term(R"(^\*(\d+)\*)");
        if (const auto it = sections.find("EXIT STATUS"); it != sections.end())
            for (const std::string& line : it->second) {
                std::smatch m;
                if (std::regex_search(line, m, term)) found.insert(std::stoi(m[1].str()));
            }
        return found;
    }
};

Manual manualOf(const std::string& program) {
    const std::string text = readBytes(fs::path(SW_MANUALS) / (program + ".1.scd"));
    EXPECT_FALSE(text.empty()) << program;
    return Manual(text);
}

/** The statuses the README lists under "`PROGRAM` exits with", as "- N: ..." lines. */
std::set<int> readmeStatuses(const std::string& program) {
    std::set<int> found;
    std::stringstream lines(readBytes(SW_README));
    bool inList = false;
    static const std::regex item(R"(^- (\d+):)");
    for (std::string line; std::getline(lines, line);) {
        if (line.find("`" + program + "` exits with") != std::string::npos) {
            inList = true;
            continue;
        }
        std::smatch m;
        if (inList && std::regex_search(line, m, item)) found.insert(std::stoi(m[1].str()));
        else if (inList && !found.empty() && !line.starts_with("  ")) break;
    }
    return found;
}

/** The environment variables a text names (the program's own, XDG_..., LC_...). */
std::set<std::string> variablesIn(const std::string& text) {
    static const std::regex variable(R"(\b(?:SHELFWARDEN|XDG|LC)_[A-Z_]*[A-Z]\b)");
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), variable); it != std::sregex_iterator(); ++it)
        found.insert(it->str());
    return found;
}

/** Every variable the help or the manual names is a term of the manual's ENVIRONMENT. */
void expectEnvironmentListed(const Manual& manual, const std::string& help) {
    std::set<std::string> named = variablesIn(help);
    for (const auto& [title, lines] : manual.sections)
        if (title != "ENVIRONMENT")
            for (const std::string& line : lines) named.merge(variablesIn(line));
    std::set<std::string> listed;
    for (const auto& [word, lines] : manual.terms("ENVIRONMENT"))
        for (const std::string& line : lines) listed.merge(variablesIn(line));
    for (const std::string& name : named) EXPECT_TRUE(listed.contains(name)) << name << " is not in the manual's ENVIRONMENT";
}

std::string helpOf(const fs::path& program, const std::vector<std::string>& args) {
    const CliResult run = runProgram(program, args, {}, {{"QT_QPA_PLATFORM", "no-such-platform"}, {"DISPLAY", ""}});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

std::string listed(const Options& options) {
    std::string text;
    for (const auto& [name, arguments] : options) {
        text += name;
        for (const std::string& a : arguments) text += " " + a;
        text += "\n";
    }
    return text;
}

/**
 * The synopsis forms of a --help, each as the options it names: every line of the "Usage:"
 * block at its first indentation, with the more indented lines that go on with it.
 */
std::multiset<std::string> helpForms(const std::string& help) {
    std::vector<std::string> forms;
    const auto start = help.find("Usage: ");
    if (start != std::string::npos) {
        std::stringstream lines(help.substr(start));
        for (std::string line; std::getline(lines, line);) {
            if (forms.empty()) forms.push_back(line.substr(7));
            else if (line.starts_with("        ")) forms.back() += ' ' + line;
            else if (line.starts_with("       ") && line.size() > 7) forms.push_back(line.substr(7));
            else break;
        }
    }
    std::multiset<std::string> found;
    for (const std::string& form : forms) found.insert(listed(optionsOf(form)));
    return found;
}

/** The manual's forms (synopsis paragraphs, or a command's term lines), each as the options it names. */
std::multiset<std::string> manualForms(const std::vector<std::string>& forms) {
    std::multiset<std::string> found;
    for (const std::string& form : forms) found.insert(listed(optionsOf(plain(form))));
    return found;
}

std::string joined(const std::multiset<std::string>& forms) {
    std::string text;
    for (const std::string& form : forms) text += "[" + form + "]\n";
    return text;
}

TEST(HelpAndManual, TheComparisonSeesAnOptionOrStatusOnOneSideOnly) {
    const std::string help = "Usage: prog [--dat FILE] [--quiet]\n\nExit status: 0 done; 2 bad input.\n";
    EXPECT_EQ(optionsOf(help), optionsOf(plain("*prog* [*--dat* _FILE_] [*--quiet*]\n")));
    EXPECT_NE(optionsOf(help), optionsOf(plain("*prog* [*--dat* _FILE_] [*--quiet*] [*-v*]\n")));
    EXPECT_NE(optionsOf(help), optionsOf(plain("*prog* [*--dat* _DIR_] [*--quiet*]\n")));
    EXPECT_EQ(statusesOf(help), (std::set<int>{0, 2}));
    EXPECT_EQ(statusesOf("Exit status:\n  0  done\n  3  moved, but\n     no report\nProgress:\n  1  x\n"), (std::set<int>{0, 3}));
    EXPECT_EQ(Manual("x(1)\n\n# EXIT STATUS\n\n*0*\n\tDone.\n\n*2*\n\tBad input.\n").statuses(), (std::set<int>{0, 2}));
}

TEST(HelpAndManual, TheComparisonSeesFormsStatusesAndVariablesOutOfPlace) {
    const std::string help = "Usage: prog [--dat FILE]\n       prog --make DIR\n                [--quiet]\nDoes.\n";
    EXPECT_EQ(helpForms(help), (std::multiset<std::string>{"--dat FILE\n", "--make DIR\n--quiet\n"}));
    const Manual oneForm("x(1)\n\n# SYNOPSIS\n\n*prog* [*--dat* _FILE_] *--make* _DIR_\n[*--quiet*]\n");
    const Manual twoForms("x(1)\n\n# SYNOPSIS\n\n*prog* [*--dat* _FILE_]\n\n*prog* *--make* _DIR_ [*--quiet*]\n");
    EXPECT_NE(helpForms(help), manualForms(oneForm.paragraphs("SYNOPSIS")));
    EXPECT_EQ(helpForms(help), manualForms(twoForms.paragraphs("SYNOPSIS")));
    EXPECT_EQ(Manual("x(1)\n# EXIT STATUS\n\n*0*\n\tDone.\n*1*\n\tNot.\n").statusesRunTogether(),
              std::vector<std::string>{"*1*"});
    EXPECT_EQ(variablesIn("_$XDG_DATA_HOME/x_ and *SHELFWARDEN_PROGRESS_FD*=_N_, HOME, SHORT_"),
              (std::set<std::string>{"SHELFWARDEN_PROGRESS_FD", "XDG_DATA_HOME"}));
}

TEST(HelpAndManual, TheCliAndItsManualAgree) {
    const Manual manual = manualOf("shelfwarden-cli");
    const std::string general = helpOf(SW_CLI, {"--help"});
    EXPECT_EQ(listed(optionsOf(general)), listed(optionsOf(plain(manual.section("SYNOPSIS") + manual.section("OPTIONS")))));
    EXPECT_EQ(statusesOf(general), manual.statuses());
    EXPECT_EQ(statusesOf(general), readmeStatuses("shelfwarden-cli"));
    EXPECT_EQ(joined(helpForms(general)), joined(manualForms(manual.paragraphs("SYNOPSIS"))));
    EXPECT_EQ(manual.statusesRunTogether(), std::vector<std::string>{});

    // Every command in the general list has its entry in the manual, with the same options and statuses.
    const auto entries = manual.entries("COMMANDS");
    std::set<std::string> helped;
    static const std::regex commandLine(R"(\n  ([a-z]+) {2,})");
    const std::string list = general.substr(general.find("Commands:"));
    for (auto it = std::sregex_iterator(list.begin(), list.end(), commandLine); it != std::sregex_iterator(); ++it)
        helped.insert((*it)[1].str());
    std::set<std::string> documented;
    for (const auto& [name, text] : entries) documented.insert(name);
    EXPECT_EQ(helped, documented);
    const auto terms = manual.terms("COMMANDS");
    const std::string readme = readBytes(SW_README);
    std::string helps = general;
    for (const std::string& name : helped) {
        SCOPED_TRACE(name);
        // The README's table of commands has a row of its own for each.
        EXPECT_NE(readme.find("\nshelfwarden-cli " + name + " "), std::string::npos) << "no README row";
        const auto entry = entries.find(name);
        if (entry == entries.end()) continue;
        const std::string help = helpOf(SW_CLI, {"help", name});
        helps += help;
        EXPECT_EQ(listed(optionsOf(help)), listed(optionsOf(plain(entry->second))));
        EXPECT_EQ(joined(helpForms(help)), joined(manualForms(terms.at(name))));
        EXPECT_FALSE(statusesOf(help).empty()) << help;
        EXPECT_EQ(statusesOf(help), statusesOf(plain(entry->second)));
    }
    expectEnvironmentListed(manual, helps);
}

#ifdef SW_PROGRAM_SHELFWARDEN_AUDIT
TEST(HelpAndManual, TheAuditToolAndItsManualAgree) {
    const Manual manual = manualOf("shelfwarden-audit");
    const std::string help = helpOf(SW_PROGRAM_SHELFWARDEN_AUDIT, {"--help"});
    EXPECT_EQ(listed(optionsOf(help)), listed(optionsOf(plain(manual.section("SYNOPSIS") + manual.section("OPTIONS")))));
    EXPECT_FALSE(statusesOf(help).empty()) << help;
    EXPECT_EQ(statusesOf(help), manual.statuses());
    EXPECT_EQ(statusesOf(help), readmeStatuses("shelfwarden-audit"));
    EXPECT_EQ(joined(helpForms(help)), joined(manualForms(manual.paragraphs("SYNOPSIS"))));
    EXPECT_EQ(manual.statusesRunTogether(), std::vector<std::string>{});
    expectEnvironmentListed(manual, help);
}

TEST(HelpAndManual, EveryUsageErrorOfTheAuditToolEndsAsTheManualSays) {
    const Manual manual = manualOf("shelfwarden-audit");
    ASSERT_NE(plain(manual.section("EXIT STATUS")).find("\"Try --help.\""), std::string::npos);
    TempDir dir;
    // A wrong option, an unknown system (for a run or an import), no system in the program's name.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"list", "--colour"}, {"list", "--system", "Toaster"}, {"--import-dat", "x.dat", "--system", "Toaster"}, {"list"}}) {
        SCOPED_TRACE(args.back());
        const CliResult run = runProgram(SW_PROGRAM_SHELFWARDEN_AUDIT, args, dir.path(), {{"XDG_DATA_HOME", (dir / "data").string()}});
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.ends_with("\nTry --help.\n")) << run.err;
    }
}
#endif

TEST(HelpAndManual, TheReadmeNamesEveryFuzzTarget) {
    const std::string readme = readBytes(SW_README);
    std::size_t targets = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(SW_README).parent_path() / "fuzz")) {
        const std::string name = entry.path().stem().string();
        if (entry.path().extension() != ".cpp" || !name.ends_with("_fuzz")) continue;
        ++targets;
        EXPECT_NE(readme.find("`" + name + "`"), std::string::npos) << name;
    }
    EXPECT_GT(targets, 0u);
}

#ifdef SW_PROGRAM_SHELFWARDEN
TEST(HelpAndManual, TheDesktopProgramAndItsManualAgree) {
    const Manual manual = manualOf("shelfwarden");
    const std::string help = helpOf(SW_PROGRAM_SHELFWARDEN, {"--help"});
    EXPECT_EQ(listed(optionsOf(help)), listed(optionsOf(plain(manual.section("SYNOPSIS") + manual.section("OPTIONS")))));
    EXPECT_FALSE(statusesOf(help).empty()) << help;
    EXPECT_EQ(statusesOf(help), manual.statuses());
    EXPECT_EQ(joined(helpForms(help)), joined(manualForms(manual.paragraphs("SYNOPSIS"))));
    EXPECT_EQ(manual.statusesRunTogether(), std::vector<std::string>{});
    expectEnvironmentListed(manual, help);
}
#endif

}  // namespace
}  // namespace sw::test
