#pragma once
// Translation catalogues as gettext PO files. A template (POT) is written
// in UTF-8 with one entry per translatable string; a translated PO is read
// back entry by entry, its text converted to UTF-8 from the charset its
// header declares, as gettext's own tools do. Reading and writing go through
// libgettextpo, so what Poedit, OmegaT or Weblate write is read as they meant it.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace wright::po {

// A "#:" reference: the game file, and the record or location in it.
struct Reference {
    std::string file;
    std::size_t line = 0;
};

struct Entry {
    std::string context;           // msgctxt: where the string lives in the game's files
    std::string source;            // msgid
    std::string translation;       // msgstr; empty when untranslated
    std::string extractedComment;  // "#." lines: what the translator should know
    bool fuzzy = false;
    bool obsolete = false;
    // Written only, for translation tools: "#," flags beside fuzzy (such as
    // Weblate's "max-length:31"; none may hold a comma or a line break), and
    // the "#:" reference.
    std::vector<std::string> flags = {};
    std::optional<Reference> reference = {};
};

// A catalogue that could not be read or written. The message is a heading
// and every problem under it, each with its file and line; the two are also
// apart, for a caller that lists the problems its own way.
class PoError : public std::runtime_error {
public:
    explicit PoError(const std::string& message) : PoError(message, {}) {}
    PoError(const std::string& heading, std::vector<std::string> problems);

    const std::string& heading() const { return heading_; }
    const std::vector<std::string>& problems() const { return problems_; }

private:
    std::string heading_;
    std::vector<std::string> problems_;
};

// A file that is not a catalogue at all, damaged or not: a game file or a
// picture (it holds zero bytes), or text with no "msgid" line that the
// library cannot read. The message says which, after the file's name.
class NotACatalogue : public PoError {
public:
    using PoError::PoError;
};

// Every entry but the header, in file order, in UTF-8. A header that
// declares another charset has the entries converted from it through iconv;
// a charset the system does not know, or text not valid in it, is a PoError.
std::vector<Entry> readCatalogue(const std::string& path);

// A catalogue with what its header says of it.
struct Catalogue {
    std::vector<Entry> entries;
    std::string language;  // the header's "Language" field; empty when it has none
};
Catalogue readCatalogueFile(const std::string& path);

// Whether a file reads as the text of a catalogue: no zero byte, and a line
// that starts with "msgid". Damaged or not; false for what cannot be read.
bool looksLikeCatalogue(const std::string& path);

// The source language a template declares when none is given.
inline constexpr const char* kDefaultSourceLanguage = "en";

// A template's bytes: a header naming the project, the time it was made and
// the language of the source text ("X-Source-Language", which translation
// tools read; "Language" stays empty for the translator's tool to fill in),
// then the entries with empty translations. Throws PoError.
std::string templateText(const std::string& projectId, const std::vector<Entry>& entries,
                         const std::string& sourceLanguage = kDefaultSourceLanguage);

}  // namespace wright::po
