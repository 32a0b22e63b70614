/*
 * Runs `wright COMMAND ...` by finding the command in a fixed table, and turns what it throws into
 * an exit status. It also holds the option readers, the output writer and the problem listings
 * that the text commands share. run answers help, version and an empty line itself. Otherwise it
 * hands the arguments after the name to the command's runner. runTextCommand parses the shared
 * option set and checks both letter views. It then takes the first argument as the action and
 * refuses options that belong to the other action, before calling exportAction or importAction.
 * writeOutput sends "-" to standard output and any other path through the file writer.
 */
#include "wright/cli.h"

#include "fileio/file_writer.h"
#include "po/po_file.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <ostream>
#include <regex>

namespace wright::cli {
namespace {

const std::vector<Command>& commands() {
    // The list is built on the first call and kept. Its order is both the order of the overview's
    // lines and the order run searches by name.
    static const std::vector<Command> list{
        {"maps", "location names of MAPS.BSA", mapsCommand},
        {"monsters", "monster names of MONSTER.BSA", monstersCommand},
        {"quests", "records of the *.QRC quest files of a folder", questsCommand},
        {"img", "pictures (*.img) as indexed PNG, and back", imgCommand},
    };
    return list;
}

void overview(std::ostream& out) {
    out << "Usage: wright COMMAND ACTION [OPTION]... FILE...\n"
           "Dumps the game's text to gettext PO templates and writes translated PO files\n"
           "back into the game's files; shows pictures as PNG and takes them back.\n\n"
           "Commands:\n";
    for (const Command& command : commands()) {
        std::string name = command.name;
        // Pads each name with spaces to ten characters so the summaries line up. "monsters", the
        // longest name, still gets two spaces before its summary.
        name.resize(10, ' ');
        out << "  " << name << command.summary << "\n";
    }
    out << "\nWorkflow: keep the game's original files as they came, and export the\n"
           "templates from them; copy them to a working copy, and import the translated\n"
           "catalogues there, as often as you like. When the originals change, export\n"
           "again, bring the catalogues up to date with 'msgmerge --previous', and import\n"
           "into a fresh copy of the new originals.\n"
           "\nRun 'wright COMMAND --help' for a command's actions and options,\n"
           "'wright --version' for the version.\n"
           "Exit status: 0 done; 1 input refused, nothing written; 2 usage error;\n"
           "3 written, but not settled: a sync failed after the files were in place\n"
           "(check the disk, and run again), or a set of quest files stopped part way\n"
           "(the next run over the folder puts the rest in place).\n";
}

}  // namespace

namespace {

Letters viewOption(const Options& options, const std::string& option) {
    const std::optional<std::string> name = options.value(option);
    // When the option is absent, French is the view. A value that is given must parse, or the run
    // stops with a usage error that names the option.
    if (!name) return Letters::French;
    const std::optional<Letters> letters = parseLetters(*name);
    if (!letters) throw UsageError("--" + option + " takes french, russian or none, not '" + *name + "'");
    return *letters;
}

}  // namespace

Letters lettersOption(const Options& options) {
    return viewOption(options, "letters");
}

Letters sourceLettersOption(const Options& options) {
    return viewOption(options, "source-letters");
}

bool typographyOption(const Options& options) {
    const std::optional<std::string> name = options.value("typography");
    if (!name) return false;
    // The comparison is exact, so "ASCII" is a usage error. When the option is absent, the
    // typography is refused rather than folded.
    if (*name != "ascii") throw UsageError("--typography takes ascii, not '" + *name + "'");
    return true;
}

std::string sourceLanguageOption(const Options& options) {
    const std::optional<std::string> language = options.value("source-language");
    if (!language) return po::kDefaultSourceLanguage;
    // ll, lll, ll_CC, ll@variant: the forms of a header's Language field.
    static const std::regex form("[a-z]{2,3}([_-][A-Za-z0-9]{2,8})?(@[a-z]+)?");
    // regex_match needs the whole value to fit. "pt_BR" and "en@quot" pass. "EN" fails, because
    // the language part must be lower case.
    if (!std::regex_match(*language, form))
        throw UsageError("--source-language takes a language code such as en, fr or pt_BR, not '" + *language + "'");
    return *language;
}

std::string outputOption(const Options& options) {
    const std::optional<std::string> path = options.value("output");
    // An empty value counts as a missing one, so `-o ""` is a usage error.
    if (!path || path->empty()) throw UsageError("missing -o FILE: where to write");
    return *path;
}

void refuseFolder(const std::string& path) {
    std::error_code error;
    // With the error_code overload, a path that does not exist or cannot be examined gives false
    // without throwing. Only an existing folder is refused here.
    if (std::filesystem::is_directory(path, error)) throw Refused(path + ": is a folder, not a file");
}

void reportWrite(Streams io, const std::string& path, const WriteOutcome& outcome) {
    // The notes are printed before NotDurable is thrown, so they reach the user even when the
    // status says the write is not settled.
    for (const std::string& note : outcome.notes) io.err << note << "\n";
    if (outcome.folderSyncFailure)
        throw NotDurable(path + ": written, but whether it lasts is not known: " + outcome.folderSyncFailure->what());
}

void writeOutput(Streams io, const std::string& path, std::string_view bytes) {
    if (path != "-") {
        refuseFolder(path);
        reportWrite(io, path, writeWholeFile(path, bytes));
        return;
    }
    // errno is cleared so a stale value from earlier is not reported. If the stream fails without
    // setting errno, EIO stands in.
    errno = 0;
    io.out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    io.out.flush();
    if (!io.out) throw FileError("standard output", FileStep::Write, errno ? errno : EIO);
}

std::ostream& reportStream(Streams io, const std::string& output) {
    // When the data itself goes to standard output, the report moves to err so it cannot mix into
    // the data.
    return output == "-" ? io.err : io.out;
}

std::string listing(const std::string& heading, const std::vector<std::string>& lines) {
    std::string text = heading;
    // With 25 lines, 20 are shown and then "... and 5 more". With exactly 20 lines there is no
    // tail line.
    const std::size_t shown = std::min(lines.size(), kListedProblems);
    for (std::size_t k = 0; k < shown; ++k) text += "\n  " + lines[k];
    if (lines.size() > shown) text += "\n  ... and " + std::to_string(lines.size() - shown) + " more";
    return text;
}

std::string refusal(const std::string& heading, const std::vector<std::string>& problems) {
    return listing(heading + " (" + counted(problems.size(), "problem", "problems") + "):", problems);
}

void runTextCommand(const std::vector<std::string>& args, Streams io, const TextCommand& command) {
    // The import-only and export-only options are all accepted here. The checks after the action
    // is read decide which ones the chosen action may take.
    Options options = parseOptions(args, {{"output", 'o', true},
                                          {"letters", 0, true},
                                          {"source-letters", 0, true},
                                          {"source-language", 0, true},
                                          {"typography", 0, true},
                                          {"allow-tag-changes", 0, false},
                                          {"dry-run", 0, false}});
    // Help is checked before the action, so `wright maps --help` works with no action given.
    if (options.has("help")) {
        io.out << command.help
               << "Options:\n"
                  "  -o, --output FILE   the template to write (export)\n"
                  "  --source-language LANG\n"
                  "                      the language of the text the game's files hold now,\n"
                  "                      written in the template as X-Source-Language for\n"
                  "                      translation tools (export); en by default\n"
                  "  --source-letters L  the view of the text the game's files hold now, the\n"
                  "                      templates' source text: french (default): accented\n"
                  "                      letters for the game's codes; russian: Cyrillic for\n"
                  "                      the codes of Russian letters; none: the bytes as\n"
                  "                      Windows-1252\n"
                  "  --letters L         the view of the translations (import), french, russian\n"
                  "                      or none; each view takes only the letters the game's\n"
                  "                      font holds (and those the entry's source shows), none\n"
                  "                      takes every byte. Without it, the catalogue's Language\n"
                  "                      chooses: russian for ru (and bg), french otherwise\n"
                  "  --typography ascii  write the quotes, dashes, ellipses, no-break spaces and\n"
                  "                      Ё that editors put in as the game's ' \" - ... space and\n"
                  "                      Е, and drop the no-break spaces of French typography\n"
                  "                      inside guillemets and before ; : ! ? (import); without\n"
                  "                      it they are refused\n"
                  "  --allow-tag-changes take translations whose <0xFB=n>, <0xFE> or variables\n"
                  "                      (%name, and in quests _name and =name) are not those of\n"
                  "                      their source, with a warning for each (import)\n"
                  "  --dry-run           check and report, write nothing (import)\n"
                  "  -h, --help          this text\n\n"
                  "Workflow: export the template from the game's original files, kept as they\n"
                  "came; make a catalogue of it (msginit, or a translation tool); import it into\n"
                  "a working copy of the files, as often as you like. An entry is taken when its\n"
                  "field holds the source or already the translation; untranslated and fuzzy\n"
                  "entries leave their fields as they are. An untranslated entry that matches\n"
                  "nothing in the files (a quest the copy lacks) is a warning; a translated one\n"
                  "refuses the import. When the originals change, export again, run\n"
                  "'msgmerge --previous -U CATALOGUE.po NEW.pot', and import into a fresh copy.\n"
                  "Each template entry has a \"#:\" reference (file, and region or record), so\n"
                  "'msggrep -N' splits a catalogue; names carry Weblate's max-length flag, quest\n"
                  "records (and names with variables) a placeholders flag for the tags and the\n"
                  "variables. msginit, msgmerge and Poedit drop such flags; translate-toolkit's\n"
                  "pot2po keeps them. Whatever the tool did, the import checks the lengths, the\n"
                  "tags and the variables itself. A catalogue in another charset than UTF-8 is\n"
                  "converted from the one its header declares.\n";
        return;
    }
    if (options.arguments.empty()) throw UsageError("missing action: export or import");
    // Both views are checked whatever the action uses, so a misspelt one is never passed over.
    lettersOption(options);
    sourceLettersOption(options);
    const std::string action = options.arguments.front();
    // What remains after the action is the list of files for the action.
    options.arguments.erase(options.arguments.begin());
    if (action == "export") {
        // Each option of the other action is refused rather than silently ignored.
        if (options.has("dry-run")) throw UsageError("--dry-run is an option of import");
        if (options.value("typography")) throw UsageError("--typography is an option of import");
        if (options.has("allow-tag-changes")) throw UsageError("--allow-tag-changes is an option of import");
        // The result is discarded. It is called so that a malformed language code fails before any
        // export work begins.
        sourceLanguageOption(options);
        command.exportAction(options, io);
    } else if (action == "import") {
        // -o and --source-language belong to export, so import refuses them before it reads
        // anything.
        if (options.value("output")) throw UsageError("-o is an option of export");
        if (options.value("source-language")) throw UsageError("--source-language is an option of export");
        command.importAction(options, io);
    } else {
        throw UsageError("unknown action '" + action + "': export or import");
    }
}

int run(const std::vector<std::string>& args, Streams io) {
    // With no arguments, the overview goes to err and the status is a usage error. An explicit
    // --help prints it to out and counts as success.
    if (args.empty()) {
        overview(io.err);
        return kExitUsage;
    }
    if (args[0] == "--help" || args[0] == "-h") {
        overview(io.out);
        return kExitSuccess;
    }
    if (args[0] == "--version") {
        io.out << "wright " << WRIGHT_VERSION << "\n";
        return kExitSuccess;
    }
    // A linear search where the first matching name wins. Only args[0] picks the command.
    for (const Command& command : commands()) {
        if (args[0] != command.name) continue;
        try {
            // The runner gets everything after the command name, which may be nothing. Only a
            // normal return counts as success.
            command.run({args.begin() + 1, args.end()}, io);
            return kExitSuccess;
        } catch (const UsageError& error) {
            io.err << "wright " << command.name << ": " << error.what() << "\n"
                   << "Try 'wright " << command.name << " --help'.\n";
            // Only a usage error adds the hint to run the command's --help.
            return kExitUsage;
        } catch (const Refused& error) {
            io.err << "wright " << command.name << ": " << error.what() << "\n";
            return kExitRefused;
        } catch (const NotDurable& error) {
            io.err << "wright " << command.name << ": " << error.what() << "\n";
            return kExitNotDurable;
        } catch (const std::exception& error) {
            // A catalogue that cannot be read or written, a file error a
            // command did not word itself: the message names the file.
            io.err << "wright " << command.name << ": " << error.what() << "\n";
            // Any other std::exception is reported with the same status as a refusal.
            return kExitRefused;
        }
    }
    // No command matched the first argument, so it is named back with a hint to run the general
    // --help.
    io.err << "wright: unknown command '" << args[0] << "'\nTry 'wright --help'.\n";
    return kExitUsage;
}

}  // namespace wright::cli
