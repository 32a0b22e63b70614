// wright quests export|import: the records of the *.QRC quest files of a
// folder, one catalogue entry per non-empty record, in the notation the
// Questwright window shows (control bytes as tags, CR LF as line breaks).
// An import checks every entry of every quest first, then that each quest to
// change can be rewritten, and only then rewrites those quests whole.

#include "wright/import_request.h"
#include "wright/cli.h"
#include "wright/record_check.h"
#include "wright/source_tags.h"

#include "fileio/binary_file.h"
#include "fileio/file_writer.h"
#include "questwright/quest_file.h"
#include "questwright/record_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <system_error>


namespace wright::cli {
namespace {

namespace fs = std::filesystem;
using questwright::RecordTable;

const std::string kQuestsHelp =
    "Usage: wright quests export DIR -o FILE.pot [--source-letters L]\n"
    "       wright quests import DIR FILE.po [--letters L] [--source-letters L]\n"
    "                            [--typography ascii] [--dry-run]\n"
    "The records of every quest file (*.QRC, any case) directly in the folder DIR,\n"
    "taken in the byte order of their names.\n\n"
    "export writes a PO template with one entry per non-empty record; its context\n"
    "is the file's name and the record's index (\"QUEST001.QRC record 3\"), its text\n"
    "the record as the quest editor shows it: the control bytes as the tags\n"
    "<0xFB=n>, <0xFC>, <0xFD>, <0xFE> and <0xFF>. A record holding a zero byte\n"
    "cannot be carried by a PO file and is left out. A quest file that cannot be\n"
    "read or is damaged refuses the export.\n"
    "import parses every translated entry back into record bytes (at most " +
    std::to_string(questwright::kMaxRecordSize) + ")\n"
    "and shows the bytes again: an entry that would not come back exactly as\n"
    "written (a tag in lower case, text after <0xFE>, a line break that is not\n"
    "after <0xFC>, <0xFD> or <0xFF>) is refused. Its <0xFB=n> and <0xFE> tags and\n"
    "its variables (%name, _name, =name) must be those of its source, in any\n"
    "order; the line tags <0xFC>, <0xFD> and <0xFF> may differ.\n"
    "Every entry is checked first, then that every quest file to change can be\n"
    "rewritten; when anything does not fit, all problems are listed and nothing is\n"
    "written. Each changed quest file is rewritten whole; the others are left as\n"
    "they are.\n\n";

struct QuestFile {
    std::string name;  // as listed in the folder
    std::string path;
    RecordTable records;
    FileStamp read;    // what the file held: an import writes over nothing changed since
};

std::string recordContext(const std::string& fileName, std::size_t index) {
    return fileName + " record " + std::to_string(index);
}

// The names of the quest files directly in the folder, in byte order.
std::vector<std::string> questNames(const std::string& dir) {
    std::error_code error;
    fs::directory_iterator it(dir, error);
    if (error) throw Refused(dir + ": cannot read the folder: " + error.message());
    std::vector<std::string> names;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() < 4) continue;
        std::string suffix = name.substr(name.size() - 4);
        std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                       [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
        if (suffix != ".QRC") continue;
        std::error_code statusError;
        if (!it->is_regular_file(statusError)) continue;
        names.push_back(name);
    }
    if (error) throw Refused(dir + ": cannot read the folder: " + error.message());
    std::sort(names.begin(), names.end());  // char_traits<char> compares as unsigned bytes
    return names;
}

// Every quest file of the folder, read and validated; refused, naming each
// file and its reason, when one cannot be read or is damaged.
std::vector<QuestFile> readQuests(const std::string& dir, const std::string& consequence, Streams io) {
    const std::vector<std::string> names = questNames(dir);
    // What a killed import left in the folder is finished before a quest is read.
    try {
        for (const std::string& note : finishInterruptedWrites(dir)) io.err << note << "\n";
    } catch (const FileError& error) {
        throw Refused(dir + ": what an interrupted write left there cannot be finished: " + error.what());
    }
    if (names.empty()) throw Refused("no *.QRC files in " + dir);
    std::vector<QuestFile> quests;
    std::vector<std::string> damaged;
    for (const std::string& name : names) {
        QuestFile q{name, (fs::path(dir) / name).string(), {}, {}};
        try {
            q.records = questwright::ReadQuestFile(q.path, {}, &q.read);
            quests.push_back(std::move(q));
        } catch (const questwright::QuestFileError& error) {
            damaged.push_back(name + ": " + error.what());
        }
    }
    if (!damaged.empty())
        throw Refused(listing(dir + ": " + counted(damaged.size(), "quest file", "quest files") +
                                  " cannot be read or are damaged, " + consequence + ":",
                              damaged));
    return quests;
}

void exportQuests(const Options& options, Streams io) {
    expectArguments(options, 1, "DIR (the folder of the quest files)");
    const std::string& dir = options.arguments[0];
    const std::string output = outputOption(options);
    const Letters letters = sourceLettersOption(options);
    const std::string sourceLanguage = sourceLanguageOption(options);

    const std::vector<QuestFile> quests = readQuests(dir, "no template written", io);
    std::vector<po::Entry> entries;
    std::vector<std::string> leftOut;
    for (const QuestFile& q : quests) {
        for (std::size_t k = 0; k < q.records.size(); ++k) {
            const questwright::QRCRecord& record = q.records[k];
            if (record.data.empty()) continue;
            po::Entry entry;
            entry.context = recordContext(q.name, k);
            entry.source = questwright::showRecord(record.data, letters);
            if (entry.source.find('\0') != std::string::npos) {
                leftOut.push_back(entry.context);
                continue;
            }
            entry.extractedComment = "Record id " + std::to_string(record.id) + "; at most " +
                                     std::to_string(questwright::kMaxRecordSize) + " bytes.";
            entry.flags = {placeholdersFlag(TextKind::Record)};
            entry.reference = po::Reference{q.name, k};
            entries.push_back(std::move(entry));
        }
    }
    writeOutput(io, output, po::templateText("*.QRC quest records", entries, sourceLanguage));
    reportStream(io, output) << output << ": " << counted(entries.size(), "record", "records") << " of "
                             << counted(quests.size(), "quest file", "quest files") << " in " << dir << ".\n";
    for (const std::string& context : leftOut)
        io.err << "wright quests: " << context << " left out: it holds a zero byte, which a PO file cannot carry.\n";
}

// Why a quest file cannot be rewritten, or nothing: the file writer's own
// checks, made for every quest before the first is written.
std::optional<std::string> whyNotRewritable(const QuestFile& q) {
    const PathKind kind = pathKind(q.path);
    if (kind == PathKind::Folder || kind == PathKind::Other) return std::string("it is not a regular file");
    try {
        checkReplaceable(q.path);
        questwright::checkWritable(q.records);
    } catch (const ReadOnlyFileError& refusal) {
        return refusal.reason();
    } catch (const FileError& error) {
        return error.what();
    } catch (const questwright::QuestFileError& refusal) {
        return std::string(refusal.what());
    }
    return std::nullopt;
}

std::string nameList(const std::vector<std::string>& names) {
    if (names.empty()) return "none";
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
    return list;
}

// What an import does to the quests, found before anything is written.
struct QuestsPlan {
    std::vector<Problem> problems;
    std::vector<std::string> warnings;
    ImportTally tally;
    std::vector<bool> changed;  // per quest: whether a record of it takes new bytes
};

// Takes a translated entry into its record; true when the record's bytes
// change. A translation that keeps the record's bytes is counted, one that
// cannot be taken is a problem.
bool takeTranslation(const ImportRequest& request, const std::string& context, const po::Entry& entry,
                     questwright::QRCRecord& record, QuestsPlan& plan) {
    const std::string shown = questwright::showRecord(record.data, request.letters);
    const std::string original = questwright::showRecord(record.data, request.sourceLetters);
    if (entry.translation == shown) {
        // Taken as it is: the record keeps its bytes, those the notation
        // cannot show included.
        ++plan.tally.unchanged;
        return false;
    }
    if (shown.find('\0') != std::string::npos) {
        plan.problems.push_back({context, "the record holds a zero byte, which a PO file cannot carry"});
        return false;
    }
    const Encoded typed = storedRecord(entry.translation, entry.source, request.letters);
    if (!typed.ok()) {
        plan.problems.push_back({context, *typed.problem});
        return false;
    }
    if (typed.bytes == record.data) {
        ++plan.tally.unchanged;
        return false;
    }
    if (!keepsSourceTags(request, context, entry, TextKind::Record, plan.problems, plan.warnings)) return false;
    if (entry.source != original) {
        plan.problems.push_back({context, "the source text no longer matches the record as the file now holds it"});
        return false;
    }
    record.data = typed.bytes;
    ++plan.tally.written;
    return true;
}

// Every entry checked against its record, the records changed in `quests`.
QuestsPlan planImport(const ImportRequest& request, std::vector<QuestFile>& quests) {
    EntryIndex index(request.entries);
    QuestsPlan plan;
    plan.changed.assign(quests.size(), false);
    for (std::size_t f = 0; f < quests.size(); ++f) {
        QuestFile& q = quests[f];
        for (std::size_t k = 0; k < q.records.size(); ++k) {
            questwright::QRCRecord& record = q.records[k];
            if (record.data.empty()) continue;  // not in the template
            const std::string context = recordContext(q.name, k);
            const po::Entry* entry = index.claim(context);
            if (!entry) continue;
            if (!isTranslated(*entry)) {
                countNotTaken(*entry, plan.tally);
                continue;
            }
            if (takeTranslation(request, context, *entry, record, plan)) plan.changed[f] = true;
        }
    }
    index.reportLeftovers(request.target, kQuestsCatalogue, plan.problems, plan.warnings);
    return plan;
}

// Every quest to change is checked before the first is rewritten, in a dry
// run too: refused when one cannot be.
void checkRewritable(const ImportRequest& request, const std::vector<QuestFile>& quests,
                     const std::vector<bool>& changed) {
    std::vector<Problem> problems;
    for (std::size_t f = 0; f < quests.size(); ++f) {
        if (!changed[f]) continue;
        if (const std::optional<std::string> why = whyNotRewritable(quests[f]))
            problems.push_back({quests[f].name, *why});
    }
    if (!problems.empty()) refuseImport(request.catalogueName, problems);
}

// Every changed quest is written and on disk before the first is renamed
// over its file: a failure up to then leaves them all as they were.
void writeQuests(const std::string& dir, const std::vector<QuestFile>& quests, const std::vector<bool>& changed,
                 Streams io) {
    std::vector<FileContents> files;
    std::vector<std::string> names;
    for (std::size_t f = 0; f < quests.size(); ++f) {
        if (!changed[f]) continue;
        files.push_back({quests[f].path, questwright::questFileImage(quests[f].records), quests[f].read});
        names.push_back(quests[f].name);
    }
    WriteOutcome outcome;
    try {
        outcome = writeWholeFiles(files);
    } catch (const PartialWriteError& error) {
        const std::vector<std::string>& written = error.replaced();
        std::vector<std::string> notWritten(names.begin() + static_cast<std::ptrdiff_t>(written.size()), names.end());
        std::vector<std::string> writtenNames(names.begin(),
                                              names.begin() + static_cast<std::ptrdiff_t>(written.size()));
        throw NotDurable(dir + ": the import stopped: " + error.what() + "\n  written: " + nameList(writtenNames) +
                         "\n  not yet in place (written beside them; the next run over the folder puts them in "
                         "place): " +
                         nameList(notWritten));
    } catch (const FileError& error) {
        throw Refused(dir + ": nothing was written: " + error.what());
    }
    reportWrite(io, dir, outcome);
}

void importQuests(const Options& options, Streams io) {
    const ImportRequest request =
        importRequest(options, "DIR (the folder of the quest files)", kQuestsCatalogue, io.err);
    const std::string& dir = request.target;
    std::vector<QuestFile> quests = readQuests(dir, "nothing written", io);
    const QuestsPlan plan = planImport(request, quests);
    printWarnings(io.err, request.catalogueName, plan.warnings);
    if (!plan.problems.empty()) refuseImport(request.catalogueName, plan.problems);
    checkRewritable(request, quests, plan.changed);
    if (!request.dryRun) writeQuests(dir, quests, plan.changed, io);
    if (const auto line = typographyLine(request)) io.out << *line << "\n";
    io.out << tallyLine(dir, plan.tally, request.dryRun, "record", "records") << "\n";
}

}  // namespace

void questsCommand(const std::vector<std::string>& args, Streams io) {
    runTextCommand(args, io, {kQuestsHelp.c_str(), exportQuests, importQuests});
}

}  // namespace wright::cli
