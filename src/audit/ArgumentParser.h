#pragma once

#include "Result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sw::audit {

enum class Verb { rename, renamebad, list, move, movebad, scan, scannew };

/** Which renames the Log lists: none, every file handled, or only those whose name changed. */
enum class ChangeLog { none, all, changedOnly };

/** What one run is asked to do: the verb with its options, as the front end composes them. */
struct AuditOptions {
    Verb verb = Verb::list;
    bool recursive = false;
    /** The character that replaces blanks in new names. */
    std::optional<char> separator;
    ChangeLog changes = ChangeLog::none;
    bool reverse = false;
    bool dirs = false;
    bool deep = false;
    bool dryRun = false;
    bool help = false;
    bool version = false;
    /** --system SHORT, in place of the system the program name gives. */
    std::string system;
    /** --dat FILE, in place of the DAT file looked up for the system. */
    std::filesystem::path dat;
    /** --make-demo DIR: make a demo folder for the desktop program instead of auditing. */
    std::filesystem::path makeDemo;
    /** --no-cache: read every file in full, without the digest cache. */
    bool noCache = false;
    /** --clear-cache: empty the digest cache (before the run, when a verb is given). */
    bool clearCache = false;
    /** --clear-cache without a verb: nothing else to do. */
    bool clearCacheOnly = false;
    /** --fixdat FILE: also write a DAT of the games still missing. */
    std::filesystem::path fixdat;
};

/**
 * Reads the arguments after the program name. Each argument is split at blanks, so both the
 * front end's word list ("rename", "SEP_", "changes-", "dirs") and one quoted parameter string
 * ("rename SEP_ changes- dirs") are understood. An error names the word that is wrong.
 */
Result<AuditOptions> parseArguments(const std::vector<std::string>& args);

/** The usage text for --help and for a wrong argument. */
std::string usageText(std::string_view program);

bool movesFiles(Verb verb);
bool renamesFiles(Verb verb);
/** renamebad and movebad: the verbs that handle hacked dumps. */
bool handlesHacks(Verb verb);
bool scansFiles(Verb verb);

}  // namespace sw::audit
