#include "arcwright/region_export.h"

#include "fileio/binary_file.h"
#include "common/letter_views.h"
#include "fileio/file_writer.h"

#include <optional>
#include <vector>

namespace wright::arcwright {
namespace {

using wright::FileWriter;

// Copies of at most this many bytes at a time, so a large record is never
// held whole.
constexpr std::size_t kCopyChunk = 64 * 1024;

std::string inFolder(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

// The file a record is exported to takes the record's name. A Linux file
// name is bytes and keeps the record's. A Windows file name is UTF-16: the
// name's bytes are read in the code page the lists show them in
// (Windows-1252), as a Windows program of the game's own time would.
std::string recordFileName(const std::string& name) {
#ifdef _WIN32
    return toUtf8(name, CodePage::Windows1252);
#else
    return name;
#endif
}

}  // namespace

std::string regionMapFileName(int region) {
    return "Region" + std::to_string(region) + ".map";
}

std::optional<std::string> unusableFileName(const std::string& name) {
    if (name.empty()) return "the record has no name";
    if (name == "." || name == "..") return "\"" + name + "\" names a folder";
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
        return "the name holds a path separator";
    return std::nullopt;
}

void exportRegionRecords(MapsArchive& archive, int region, const std::string& folder,
                         const Progress<const std::string&>& log, const LetterView& view) {
    std::vector<char> chunk(kCopyChunk);
    for (int slot = 0; slot < kSlotsPerRegion; ++slot) {
        const DirectoryEntry& entry = archive.entry(region, slot);
        const std::string file = "Export Region Data File " + view(entry.name);
        log(file + "...");
        if (const auto why = unusableFileName(entry.name)) {
            log(file + " skipped: " + *why + ".");
            continue;
        }
        const std::int64_t size = entry.size > 0 ? entry.size : 0;
        std::int64_t copied = 0;
        std::optional<std::string> notDurable;
        try {
            FileWriter out(inFolder(folder, recordFileName(entry.name)));
            while (copied < size) {
                const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(size - copied, kCopyChunk));
                const std::size_t got = archive.file().readSomeAt(entry.offset + copied, chunk.data(), want);
                out.write(std::string_view(chunk.data(), got));
                copied += static_cast<std::int64_t>(got);
                if (got < want) break;
            }
            out.commit();
            notDurable = wright::notDurableLine(file, out.folderSyncFailure());
        } catch (const wright::FileError& error) {
            // The file's path is the record's name, shown already: only
            // the failing step and the system's reason follow it.
            log(file + " failed: " + wright::stepName(error.step()) + " failed: " + error.reason());
            continue;
        }
        // A record cut short by the end of the archive is written as far as
        // it goes, and not called complete.
        if (copied < size)
            log(file + " incomplete: the archive holds only " + std::to_string(copied) + " of its " +
                std::to_string(size) + " bytes, which were written.");
        else
            log(file + " completed. (" + std::to_string(copied) + " bytes)");
        if (notDurable) log(*notDurable);
    }
}

}  // namespace wright::arcwright
